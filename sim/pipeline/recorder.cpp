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

constexpr std::uint32_t kNever = InstructionRecord::kNever;

// A step on its way in this cycle shows instead of a wait recorded earlier in the same cycle.
inline void clear_wait_at(InstructionRecord& r, std::uint32_t cycle, StallTotals& totals) {
  if (r.waits == 0) return;
  WaitRun& last = r.wait[r.waits - 1];
  if (last.to < cycle) return;
  --totals[cause_index(last.mark)];
  if (last.from == cycle) {
    --r.waits;
  } else {
    last.to = cycle - 1;
  }
}

// It waits in this cycle, for that cause; a wait recorded earlier in the same cycle gives way.
// The totals count each wait cell as it is recorded, and take it back when it gives way.
[[gnu::always_inline]] inline void add_wait(InstructionRecord& r, std::uint32_t cycle, Mark mark,
                                            std::uint8_t detail, StallTotals& totals) {
  if (r.finished) return;
  unsigned n = r.waits;
  if (n > 0 && r.wait[n - 1].to == cycle) {
    clear_wait_at(r, cycle, totals);
    n = r.waits;
  }
  if (n > 0) {
    WaitRun& last = r.wait[n - 1];
    if (last.to + 1 == cycle && last.mark == mark && last.detail == detail) {
      last.to = cycle;
      ++totals[cause_index(mark)];
      return;
    }
  }
  if (n == InstructionRecord::kMaxWaits) {
    WaitRun& last = r.wait[n - 1];
    r.waits_overflowed = true;
    totals[cause_index(last.mark)] -= last.to - last.from + 1;
    last.to = cycle;
    last.mark = mark;
    last.detail = detail;
    totals[cause_index(mark)] += last.to - last.from + 1;
    return;
  }
  ++totals[cause_index(mark)];
  r.wait[n] = WaitRun{cycle, cycle, mark, detail};
  r.waits = static_cast<std::uint8_t>(n + 1);
}

}  // namespace

Mark InstructionRecord::at(std::uint32_t c, std::uint8_t* detail_out) const {
  if (detail_out != nullptr) *detail_out = 0;
  if (c < started) return Mark::none;
  if (finished && c >= ended) return c == ended ? end : Mark::none;
  for (unsigned i = waits; i > 0; --i) {
    const WaitRun& w = wait[i - 1];
    if (w.from > c) continue;
    if (w.to < c) break;
    if (detail_out != nullptr) *detail_out = w.detail;
    return w.mark;
  }
  if (written <= c) return Mark::completed;
  if (ready <= c) return Mark::writeback;
  if (issued <= c) return unit;
  if (word_known && arrived <= c) return c == arrived ? Mark::fetch : Mark::decode;
  return c == started ? Mark::fetch : Mark::wait_fetch;
}

Recorder::Recorder(std::size_t capacity)
    : ring_(capacity == 0 ? 1 : capacity), capacity_(ring_.size()) {}

InstructionRecord* Recorder::record(SeqNum seq) {
  InstructionRecord& r = ring_[seq % capacity_];
  return r.seq == seq && seq != kNoSeq ? &r : nullptr;
}

const InstructionRecord* Recorder::find(SeqNum seq) const {
  const InstructionRecord& r = ring_[seq % capacity_];
  return r.seq == seq && seq != kNoSeq ? &r : nullptr;
}

inline InstructionRecord& Recorder::start(SeqNum seq, Address address, std::uint32_t cycle) {
  InstructionRecord& r = ring_[seq % capacity_];
  if (r.seq != kNoSeq && r.seq != seq) {
    // The slot's instance leaves the ring; its waits so far stay in the totals, a fetch still
    // waiting included.
    if (!r.finished && !r.word_known) count_fetch_waits(r, cycle + 1);
    ++dropped_;
  } else if (r.seq == seq) {
    // Fetched again from another address: what it showed so far is gone.
    for (unsigned i = 0; i < r.waits; ++i) {
      counted_[cause_index(r.wait[i].mark)] -= r.wait[i].to - r.wait[i].from + 1;
    }
    counted_[cause_index(Mark::wait_fetch)] -= r.fetch_waits;
  }
  r.seq = seq;
  r.address = address;
  r.word = 0;
  r.word_known = false;
  r.finished = false;
  r.waits_overflowed = false;
  r.unit = Mark::none;
  r.end = Mark::none;
  r.waits = 0;
  r.started = cycle;
  r.arrived = 0;
  r.issued = kNever;
  r.ready = kNever;
  r.written = kNever;
  r.ended = kNever;
  r.fetch_waits = 0;
  if (seq > newest_) newest_ = seq;
  return r;
}

void Recorder::fetch_started(const Machine& m, SeqNum seq, Address address) {
  InstructionRecord* r = record(seq);
  if (r != nullptr && r->address == address) return;
  start(seq, address, now(m));
}

void Recorder::group_started(const Machine& m, SeqNum seq, Address address) {
  for (unsigned k = 0; k < 2; ++k) {
    const InstructionRecord& r = ring_[(seq + k) % capacity_];
    if (r.seq != seq + k || r.address != address + 4 * k) start(seq + k, address + 4 * k, now(m));
  }
}

void Recorder::group_arrived(const Machine& m, SeqNum seq, Address address,
                             const DecodeSlot* slots) {
  for (unsigned k = 0; k < 2; ++k) {
    const DecodeSlot& slot = slots[k];
    if (slot.valid && slot.seq == seq + k) {
      arrive(seq + k, address + 4 * k, slot.word, now(m));
    } else {
      squashed(m, seq + k);
    }
  }
}

inline void Recorder::arrive(SeqNum seq, Address address, InstructionWord word,
                             std::uint32_t cycle) {
  InstructionRecord* r = record(seq);
  if (r == nullptr || r->address != address) r = &start(seq, address, cycle);
  r->word = word;
  r->word_known = true;
  r->arrived = cycle;
  if (r->finished) return;
  count_fetch_waits(*r, cycle);
  r->issued = r->ready = r->written = kNever;
  clear_wait_at(*r, cycle, counted_);
}

void Recorder::fetched(const Machine& m, SeqNum seq, Address address, InstructionWord word) {
  arrive(seq, address, word, now(m));
}

void Recorder::decode_waits(Machine& m, unsigned slot, Mark cause) {
  const auto& slots = m.fetch.slots;
  if (!slots[slot].valid) return;
  std::uint8_t detail = 0;
  if (cause == Mark::wait_unit) cause = refusal_cause(m, slots[slot], detail);
  if (InstructionRecord* r = record(slots[slot].seq)) add_wait(*r, now(m), cause, detail, counted_);
  // The younger slot behind it (there are two) waits in order.
  if (slot == 0 && slots[1].valid) {
    InstructionRecord* r = record(slots[1].seq);
    if (r != nullptr) add_wait(*r, now(m), Mark::wait_order, 0, counted_);
  }
}

void Recorder::issued(const Machine& m, SeqNum seq, UnitCode unit) {
  InstructionRecord* r = record(seq);
  if (r == nullptr || r->finished) return;
  r->issued = now(m);
  r->unit = unit_mark(unit);
  r->ready = r->written = kNever;
  clear_wait_at(*r, now(m), counted_);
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
  if (InstructionRecord* r = record(seq)) add_wait(*r, now(m), cause, 0, counted_);
}

void Recorder::result_ready(const Machine& m, SeqNum seq) {
  InstructionRecord* r = record(seq);
  if (r == nullptr || r->finished) return;
  r->ready = now(m);
  r->written = kNever;
  clear_wait_at(*r, now(m), counted_);
}

void Recorder::written_back(const Machine& m, SeqNum seq) {
  InstructionRecord* r = record(seq);
  if (r == nullptr || r->finished) return;
  r->written = now(m);
  clear_wait_at(*r, now(m), counted_);
}

void Recorder::finish(SeqNum seq, std::uint32_t cycle, Mark end) {
  InstructionRecord* found = record(seq);
  if (found == nullptr || found->finished) return;
  InstructionRecord& r = *found;
  r.finished = true;
  r.ended = cycle;
  r.end = end;
  // Leaving shows in this cycle, over a wait recorded earlier in it; a fetch still waiting has
  // waited up to here.
  clear_wait_at(r, cycle, counted_);
  if (!r.word_known) count_fetch_waits(r, cycle);
}

void Recorder::retired(const Machine& m, SeqNum seq) { finish(seq, now(m), Mark::retired); }

void Recorder::squashed(const Machine& m, SeqNum seq) { finish(seq, now(m), Mark::squashed); }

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

inline void Recorder::count_fetch_waits(InstructionRecord& r, std::uint32_t until) {
  const std::uint32_t waits = until > r.started + 1 ? until - r.started - 1 : 0;
  counted_[cause_index(Mark::wait_fetch)] += waits - r.fetch_waits;
  r.fetch_waits = waits;
}

StallTotals Recorder::stall_totals(std::uint32_t now) const {
  // Every wait recorded is counted; a fetch still waiting has not been yet.
  StallTotals totals = counted_;
  for (const InstructionRecord& r : ring_) {
    if (r.seq != kNoSeq && !r.finished && !r.word_known && now > r.started + 1) {
      totals[cause_index(Mark::wait_fetch)] += now - r.started - 1 - r.fetch_waits;
    }
  }
  return totals;
}

}  // namespace sim
