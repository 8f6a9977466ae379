// The admission sequence shared by every execution unit, and the hand-over of a unit's result.
#include "sim/pipeline/admission.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {
namespace {

// A width-2 destination also reserves its partner (number+1) mod 32, so a pair at r31 reserves r31
// and r0.
void reserve(Machine& m, const core::RegisterRef& r) {
  m.cpu.reserve_register(r.number);
  if (r.width == 2) m.cpu.reserve_register((r.number + 1u) % 32);
}

// A decoded source names a register 0..32 and a width of 1 or 2; the control register is read
// alone whatever the width.
std::uint64_t read(const Machine& m, const core::RegisterRef& r) {
  // A pair source combines the register and its partner, for example r4 with r5 or r31 with r0;
  // every other source is a single 32-bit read.
  if (r.width == 2 && r.number != kControlRegister) {
    return core::pair_value(m.cpu.reg(r.number), m.cpu.reg((r.number + 1u) % 32));
  }
  return m.cpu.reg(r.number);
}

}  // namespace

const DecodedWord& decoded_word(Machine& m, const IssueRequest& request) {
  // When decode handed over its entry, that one is used; otherwise the word is decoded again.
  return request.decoded != nullptr ? *request.decoded : m.decoded.decode(request.word);
}

bool read_later(const Machine& m, unsigned reg) {
  return m.units.branch.will_read(reg) || m.units.load_store.will_read(reg);
}

bool admit(Machine& m, InFlight who, const core::RegisterUse& use, HistoryKind kind) {
  return admit(m, who, use, must_be_free_mask(use), kind);
}

bool admit(Machine& m, InFlight who, const core::RegisterUse& use, std::uint32_t must_be_free,
           HistoryKind kind) {
  // Admission checks three things in order: scoreboard bits, registers that a branch or a queued
  // store still has to read, and room in the history. Reserving comes last, so a refusal at any
  // check leaves no reservation behind.
  if ((m.cpu.reservations & must_be_free) != 0) return false;
  const core::RegisterRef& rd = use.destination;
  if (read_later(m, rd.number) || (rd.width == 2 && read_later(m, (rd.number + 1u) % 32))) {
    return false;
  }
  // The last argument tells the history entry whether the control register was among the registers
  // that had to be free.
  if (!add_history_entry(m, kind, who, rd.number, rd.width, instruction_is_speculative(m, who),
                         (must_be_free & kControlRegisterBit) != 0)) {
    return false;
  }
  reserve(m, rd);
  return true;
}

core::SourceValues read_sources(const Machine& m, const core::RegisterUse& use) {
  return {read(m, use.first), read(m, use.second)};
}

core::Computed compute_at_admission(Machine& m, core::ComputeFunction compute, InstructionWord word,
                                    const isa::OpcodeRow* row, const core::SourceValues& in) {
  // The computation works on a copy of the control register, and only its carry and overflow are
  // copied back into the CPU.
  Word control = m.cpu.control();
  const core::Computed computed = compute(word, in, control, row);
  m.cpu.take_carry_and_overflow(control);
  return computed;
}

void release_destination(Machine& m, const UnitRecord& record) {
  m.cpu.release_register(record.destination);
  if (record.width == 2) m.cpu.release_register((record.destination + 1u) % 32);
}

bool offer_result(Machine& m, const UnitRecord& record) {
  Word value[2];
  // For width 2, the 64-bit result is split with the high half going to the destination. For
  // example, 0x0000000500000007 gives 5 for the destination and 7 for its partner.
  if (record.width == 2) {
    value[0] = static_cast<Word>(record.result >> 32);
    value[1] = static_cast<Word>(record.result);
  } else {
    value[0] = static_cast<Word>(record.result);
    value[1] = 0;
  }
  // Statuses 0 and 1 both travel as kCompleted, and any exception code of 2 or more passes through
  // unchanged.
  const std::uint8_t status = record.status >= 2 ? record.status : std::uint8_t{kCompleted};
  return request_writeback(m, {record.seq, record.address}, status, record.destination, value,
                           record.width);
}

void discard_result(Machine& m, UnitRecord& record) {
  release_destination(m, record);
  // Once the destination is 0, pending_destinations reports no register for this record while it
  // waits to be accepted.
  record.destination = 0;
  record.width = 1;
}

std::uint32_t pending_destinations(const UnitRecord& record) {
  if (!record.busy || record.destination == 0) return 0;
  // Bit n-1 stands for register n, so r0 has no bit. For example, destination 3 with width 2 gives
  // 0xC. A pair at r31 adds nothing for r0, and the control register is counted alone.
  std::uint32_t mask = 1u << (record.destination - 1);
  if (record.width == 2 && record.destination != kControlRegister) {
    const unsigned partner = (record.destination + 1u) % 32;
    if (partner != 0) mask |= 1u << (partner - 1);
  }
  return mask;
}

bool cancel_record(Machine& m, UnitRecord& record, SeqNum seq) {
  // Only a busy record holding exactly this sequence number is freed. Any other record is left
  // untouched and returns false.
  if (!record.busy || record.seq != seq) return false;
  release_destination(m, record);
  record.busy = false;
  return true;
}

bool admit_and_compute(Machine& m, const IssueRequest& request, core::ComputeFunction compute,
                       UnitCode code, UnitRecord& record) {
  const DecodedWord& decoded = decoded_word(m, request);
  const core::RegisterUse& use = decoded.use;
  // Admission runs before the sources are read, so a refused request neither computes nor touches
  // the flags.
  if (!admit(m, request.id(), use, decoded.must_be_free, HistoryKind::ordinary)) return false;
  const core::Computed computed =
      compute_at_admission(m, compute, request.word, decoded.row, read_sources(m, use));
  // The width comes from the computation rather than from the decoded use. Release and writeback
  // then follow what compute reported.
  record = UnitRecord{.busy = true,
                      .status = computed.status,
                      .seq = request.seq,
                      .address = request.address,
                      .destination = use.destination.number,
                      .width = computed.width,
                      .result = computed.result};
  m.stages.record_execute_unit(code);
  m.units.wake(code);
  if (m.recorder) m.recorder->issued(m, request.seq, code);
  return true;
}

void trace_record(Machine& m, const char* line, const UnitRecord& record) {
  if (line != nullptr) {
    m.trace.line(line, static_cast<int>(record.address), static_cast<int>(record.destination),
                 static_cast<int>(m.cpu.cycle));
  }
}

bool hand_in(Machine& m, UnitRecord& record, const char* exception_line, bool discards) {
  if (is_integer_exception(record.status)) {
    trace_record(m, exception_line, record);
    if (discards) discard_result(m, record);
  }
  // The record stays busy while writeback refuses it, so the return value is true only once it is
  // free.
  if (offer_result(m, record)) record.busy = false;
  return !record.busy;
}

}  // namespace sim
