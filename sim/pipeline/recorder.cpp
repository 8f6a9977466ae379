// The pipeline recorder: the runs of each instruction's cells, and why a refused instruction
// waits.
#include "sim/pipeline/recorder.hpp"

#include <bit>

#include "isa/opcode_table.hpp"
#include "sim/core/memory_access.hpp"
#include "sim/pipeline/admission.hpp"
#include "sim/pipeline/machine.hpp"

namespace sim {
namespace {

std::uint32_t now(const Machine& m) { return m.cpu.cycle; }

// The register of the lowest scoreboard bit set (bit n-1 stands for register n).
std::uint8_t lowest_register(std::uint32_t bits) {
  return static_cast<std::uint8_t>(std::countr_zero(bits) + 1);
}

// Why a unit refused the word in that decode slot. The refusal changed nothing, so the machine
// still shows why: a register still to be written comes first (the instruction would wait for it
// whatever else), then a full history, and otherwise its unit had no room.
Mark refusal_cause(Machine& m, const DecodeSlot& slot, std::uint8_t& detail) {
  const DecodedWord& d = m.decoded.decode(slot.word);
  if (isa::is_end_marker(slot.word)) {
    return !m.units.end.busy() && m.history.full() ? Mark::wait_history : Mark::wait_unit;
  }
  if (d.row == nullptr) return Mark::wait_unit;
  if (d.row->unit_class == isa::UnitClass::branch) {
    if (m.units.branch.busy() || m.history.has_mispredicted()) return Mark::wait_branch;
    const bool call = d.row->form == isa::Form::bsr || d.row->form == isa::Form::jsr;
    if (call && (!m.cpu.register_is_free(1) || read_later(m, 1))) {
      detail = 1;
      return Mark::wait_register;
    }
    return m.history.full() ? Mark::wait_history : Mark::wait_branch;
  }
  std::uint32_t must_be_free = d.must_be_free;
  core::RegisterRef destination = d.use.destination;
  if (d.row->unit_class == isa::UnitClass::load_store) {
    const core::MemoryAccess a = core::decode_memory_access(slot.word);
    if (a.kind == core::AccessKind::store) {
      // A store reads its registers in the unit: only room and the history can refuse it.
      must_be_free = 0;
      destination = {};
    } else {
      const core::RegisterUse use{
          {a.rd,  static_cast<std::uint8_t>(a.words())},
          {a.rs1, 1                                   },
          {a.rs2, 1                                   }
      };
      must_be_free = must_be_free_mask(use);
      destination = use.destination;
    }
  }
  if (const std::uint32_t reserved = m.cpu.reservations & must_be_free; reserved != 0) {
    detail = lowest_register(reserved);
    return Mark::wait_register;
  }
  for (unsigned k = 0; k < destination.width; ++k) {
    const unsigned reg = (destination.number + k) % 32;
    if (reg != 0 && read_later(m, reg)) {
      detail = static_cast<std::uint8_t>(reg);
      return Mark::wait_register;
    }
  }
  return m.history.full() ? Mark::wait_history : Mark::wait_unit;
}

// Still being fetched: its word has not arrived.
bool in_fetch(const InstructionRecord& r, std::uint32_t cycle) {
  if (r.finished || r.word_known) return false;  // the usual answer, without looking for the run
  const Mark mark = r.at(cycle);
  return mark == Mark::wait_fetch || mark == Mark::wait_order;
}

}  // namespace

Mark InstructionRecord::at(std::uint32_t c, std::uint8_t* detail_out) const {
  unsigned i = runs;
  while (i > 0 && cycle[i - 1] > c) --i;
  if (i == 0) return Mark::none;
  if (detail_out != nullptr) *detail_out = detail[i - 1];
  return mark[i - 1];
}

Recorder::Recorder(std::size_t capacity) : ring_(capacity == 0 ? 1 : capacity) {}

InstructionRecord* Recorder::record(SeqNum seq) {
  InstructionRecord& r = ring_[seq % ring_.size()];
  return r.seq == seq && seq != kNoSeq ? &r : nullptr;
}

const InstructionRecord* Recorder::find(SeqNum seq) const {
  const InstructionRecord& r = ring_[seq % ring_.size()];
  return r.seq == seq && seq != kNoSeq ? &r : nullptr;
}

InstructionRecord& Recorder::start(SeqNum seq, Address address, std::uint32_t cycle) {
  InstructionRecord& r = ring_[seq % ring_.size()];
  if (r.seq != kNoSeq && r.seq != seq) {
    // The slot's instance leaves the ring: its waits so far stay in the totals.
    count(r, cycle + 1, evicted_);
    ++dropped_;
  }
  r.seq = seq;
  r.address = address;
  r.word = 0;
  r.word_known = false;
  r.arrived = 0;
  r.finished = false;
  r.runs_overflowed = false;
  r.runs = 0;
  if (seq > newest_) newest_ = seq;
  return r;
}

// From cycle `from` on the instance shows `mark`. A run already set for a later cycle (what was
// expected to follow) gives way; a run starting in the same cycle is replaced.
inline void Recorder::set(InstructionRecord& r, std::uint32_t from, Mark mark,
                          std::uint8_t detail) {
  if (r.finished) return;
  unsigned n = r.runs;
  while (n > 0 && r.cycle[n - 1] > from) --n;
  if (n > 0 && r.cycle[n - 1] == from) {
    r.mark[n - 1] = mark;
    r.detail[n - 1] = detail;
    if (n > 1 && r.mark[n - 2] == mark && r.detail[n - 2] == detail) --n;
  } else if (n == 0 || r.mark[n - 1] != mark || r.detail[n - 1] != detail) {
    if (n == InstructionRecord::kMaxRuns) {
      r.runs_overflowed = true;
      --n;
    }
    r.cycle[n] = from;
    r.mark[n] = mark;
    r.detail[n] = detail;
    ++n;
  }
  r.runs = static_cast<std::uint8_t>(n);
}

void Recorder::finish(InstructionRecord& r, std::uint32_t cycle, Mark mark) {
  set(r, cycle, mark);
  set(r, cycle + 1, Mark::none);
  r.finished = true;
}

void Recorder::wait(const Machine& m, SeqNum seq, Mark cause, std::uint8_t detail) {
  InstructionRecord* r = record(seq);
  if (r == nullptr) return;
  set(*r, now(m), cause, detail);
}

void Recorder::fetch_started(const Machine& m, SeqNum seq, Address address) {
  InstructionRecord* r = record(seq);
  if (r != nullptr && r->address == address) return;
  InstructionRecord& fresh = start(seq, address, now(m));
  set(fresh, now(m), Mark::fetch);
  set(fresh, now(m) + 1, Mark::wait_fetch);
}

void Recorder::group_started(const Machine& m, SeqNum seq, Address address) {
  fetch_started(m, seq, address);
  fetch_started(m, seq + 1, address + 4);
}

void Recorder::group_held(const Machine& m, SeqNum seq) {
  for (SeqNum s = seq; s < seq + 2; ++s) {
    InstructionRecord* r = record(s);
    if (r == nullptr || !in_fetch(*r, now(m)) || r->first_cycle() == now(m)) continue;
    set(*r, now(m), Mark::wait_order);
    set(*r, now(m) + 1, Mark::wait_fetch);
  }
}

void Recorder::fetched(const Machine& m, SeqNum seq, Address address, InstructionWord word) {
  InstructionRecord* r = record(seq);
  if (r == nullptr || r->address != address) r = &start(seq, address, now(m));
  r->word = word;
  r->word_known = true;
  r->arrived = now(m);
  set(*r, now(m), Mark::fetch);
  set(*r, now(m) + 1, Mark::decode);
}

void Recorder::decode_waits(Machine& m, unsigned slot, Mark cause) {
  const auto& slots = m.fetch.slots;
  if (!slots[slot].valid) return;
  std::uint8_t detail = 0;
  if (cause == Mark::wait_unit) cause = refusal_cause(m, slots[slot], detail);
  for (unsigned i = slot; i < slots.size(); ++i) {
    if (!slots[i].valid) continue;
    InstructionRecord* r = record(slots[i].seq);
    if (r == nullptr) continue;
    set(*r, now(m), i == slot ? cause : Mark::wait_order, i == slot ? detail : 0);
    set(*r, now(m) + 1, Mark::decode);
  }
}

void Recorder::issued(const Machine& m, SeqNum seq, UnitCode unit) {
  if (InstructionRecord* r = record(seq)) set(*r, now(m), unit_mark(unit));
}

void Recorder::data_access_waits(const Machine& m, SeqNum seq) {
  Mark cause;
  if (!m.dcache.present) {
    cause = Mark::wait_memory;
  } else if (m.dcache.dcache_busy()) {
    cause = Mark::wait_cache;
  } else if (m.memory.memory_busy() || m.memory.memory_mailboxes_busy()) {
    cause = Mark::wait_memory;
  } else {
    return;  // the data cache's own access time: work in the unit
  }
  InstructionRecord* r = record(seq);
  if (r == nullptr) return;
  set(*r, now(m), cause);
  set(*r, now(m) + 1, unit_mark(UnitCode::load_store));
}

void Recorder::result_ready(const Machine& m, SeqNum seq) {
  if (InstructionRecord* r = record(seq)) set(*r, now(m), Mark::writeback);
}

void Recorder::written_back(const Machine& m, SeqNum seq) {
  if (InstructionRecord* r = record(seq)) set(*r, now(m), Mark::completed);
}

void Recorder::retired(const Machine& m, SeqNum seq) {
  if (InstructionRecord* r = record(seq)) finish(*r, now(m), Mark::retired);
}

void Recorder::squashed(const Machine& m, SeqNum seq) {
  if (InstructionRecord* r = record(seq)) finish(*r, now(m), Mark::squashed);
}

void Recorder::purged(const Machine& m) {
  for (const DecodeSlot& slot : m.fetch.slots) {
    if (slot.valid) squashed(m, slot.seq);
  }
  for (const StageEntry& e : m.stages.list(kFetchList).entries) {
    if (e.valid) squashed(m, e.seq);
  }
}

void Recorder::conditional_fetches_purged(const Machine& m) {
  for (const StageEntry& e : m.stages.list(kFetchList).entries) {
    if (e.valid && e.conditional()) squashed(m, e.seq);
  }
}

void Recorder::history_cleared(const Machine& m) {
  for (unsigned i = 0; i < m.history.size(); ++i) retired(m, m.history[i].seq);
}

std::vector<const InstructionRecord*> Recorder::last(std::size_t count) const {
  std::vector<const InstructionRecord*> rows;
  for (SeqNum s = newest_; s != kNoSeq && rows.size() < count; --s) {
    if (newest_ - s >= ring_.size()) break;
    if (const InstructionRecord* r = find(s)) rows.push_back(r);
  }
  return {rows.rbegin(), rows.rend()};
}

void Recorder::count(const InstructionRecord& r, std::uint32_t until, StallTotals& totals) const {
  for (unsigned i = 0; i < r.runs; ++i) {
    if (!is_wait(r.mark[i]) || r.cycle[i] >= until) continue;
    const std::uint32_t end = i + 1 < r.runs ? std::min(r.cycle[i + 1], until) : until;
    totals[cause_index(r.mark[i])] += end - r.cycle[i];
  }
}

StallTotals Recorder::stall_totals(std::uint32_t now) const {
  StallTotals totals = evicted_;
  for (const InstructionRecord& r : ring_) {
    if (r.seq != kNoSeq) count(r, now, totals);
  }
  return totals;
}

}  // namespace sim
