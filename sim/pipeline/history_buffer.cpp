// The history buffer: adding, retiring, the verdicts of writeback, and the undo of register
// writes during recovery.
#include "sim/pipeline/history_buffer.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {
namespace {

// The instruction's entry while it still waits for writeback's verdict: an entry that already
// has its verdict is never marked again.
HistoryEntry* awaiting(HistoryBuffer& h, SeqNum seq) {
  const int i = h.find(seq);
  return i >= 0 && h[i].awaits_verdict() ? &h[i] : nullptr;
}

// Once the program has ended, only the end marker itself leaves: whatever issued after it (code
// placed after the end, such as subroutines) stays, to be taken back when the run stops.
void remove_executed_heads(Machine& m) {
  HistoryBuffer& h = m.history;
  while (!h.empty() && h[0].retirable()) {
    if (m.control.run_state == RunState::ended && h[0].kind != HistoryKind::end) return;
    history_remove_head(m);
  }
}

void restore(Machine& m, const HistoryEntry& e) {
  m.cpu.write_register(e.return_address ? 1 : e.reg, e.count, e.old);
}

// Its instruction has run, so its result is in its register(s): a failed one too, since a
// floating-point result travels with its exception and is written (an integer one went to r0,
// and giving the register its old value back changes nothing).
bool has_run(const HistoryEntry& e) { return e.executed() || e.failed(); }

// Takes back the entries from the newest down to entry `keep` (excluded), undoing two register
// writes per call; the entries below `keep` then just go. 0 when the buffer is empty.
int restore_newest_first(Machine& m, unsigned keep) {
  HistoryBuffer& h = m.history;
  for (int turn = 0; turn < 2; ++turn) {
    while (h.size() > keep && !has_run(h[h.size() - 1])) history_take_back(m, h.size() - 1);
    if (h.size() <= keep) {
      h.clear();
      return 0;
    }
    restore(m, h[h.size() - 1]);
    history_take_back(m, h.size() - 1);
  }
  return 1;
}

// The wrong path goes: the mispredicted branch, wrong-path instructions that have not executed
// (withdrawn from wherever they are, so no late result lands), and the results of those that
// have are undone, two per cycle. Undoing runs from the newest, so that a register the wrong
// path wrote twice gets back the value it had before the first write. A wrong-path instruction
// that failed is undone too: a floating-point result travels with its exception and was
// written. The instructions that were not conditional stay and retire in the normal cycles that
// go on; failed ones among them too (the delay slot, or one issued after the resolution): their
// exception is reported when they reach the head, as in serial mode.
int restore_parallel(Machine& m) {
  HistoryBuffer& h = m.history;
  for (unsigned i = h.size(); i-- > 0;) {
    if (h[i].verdict == Verdict::mispredicted) {
      h.remove(i);  // it has executed: the flags after it stay those of the next instruction
    } else if (h[i].conditional && h[i].awaits_verdict()) {
      withdraw(m, h[i].seq);
      history_take_back(m, i);
    }
  }
  int undone = 0;
  for (unsigned i = h.size(); i-- > 0 && undone < 2;) {
    if (!h[i].conditional) continue;
    restore(m, h[i]);
    history_take_back(m, i);
    ++undone;
  }
  return h.empty() ? 0 : 1;
}

}  // namespace

void HistoryBuffer::push(const HistoryEntry& entry) {
  ring_[(first_ + count_) % kRing] = entry;
  ++count_;
}

void HistoryBuffer::remove(unsigned i) {
  for (unsigned j = i; j + 1 < count_; ++j) (*this)[j] = (*this)[j + 1];
  --count_;
}

void HistoryBuffer::remove_head() {
  first_ = (first_ + 1) % kRing;
  --count_;
}

std::uint8_t history_state(const HistoryEntry& e) {
  switch (e.verdict) {
    case Verdict::exception:
      return e.exception_code;
    case Verdict::mispredicted:
      return 4;
    case Verdict::done:
      return e.conditional ? 3 : 1;
    case Verdict::pending:
      break;
  }
  return e.conditional ? 2 : 0;
}

bool HistoryBuffer::has_mispredicted() const {
  for (unsigned i = 0; i < count_; ++i) {
    if ((*this)[i].verdict == Verdict::mispredicted) return true;
  }
  return false;
}

int HistoryBuffer::find(SeqNum seq) const {
  for (unsigned i = 0; i < count_; ++i) {
    if ((*this)[i].seq == seq) return static_cast<int>(i);
  }
  return -1;
}

bool HistoryBuffer::has_conditional() const {
  // Whatever the verdict: a conditional instruction that failed is still to be undone; an
  // instruction issued before that would find the carry and overflow flags it left, and would
  // take them over when it is undone.
  for (unsigned i = 0; i < count_; ++i) {
    if ((*this)[i].conditional) return true;
  }
  return false;
}

void HistoryBuffer::clear_conditional(SeqNum seq) {
  const int i = find(seq);
  if (i >= 0) (*this)[i].conditional = false;
}

bool add_history_entry(Machine& m, HistoryKind kind, InFlight who, unsigned reg, unsigned count,
                       bool conditional) {
  if (m.history.full()) return false;
  HistoryEntry e;
  e.kind = kind;
  e.conditional = conditional;
  e.seq = who.seq;
  e.address = who.address;
  e.reg = static_cast<std::uint8_t>(reg);
  e.count = static_cast<std::uint8_t>(count);
  m.cpu.read_register(reg, static_cast<int>(count), e.old);
  e.flags = m.cpu.control() & (kFlagFC | kFlagFV);
  m.history.push(e);
  return true;
}

void history_take_back(Machine& m, unsigned i) {
  HistoryBuffer& h = m.history;
  const Word flags = h[i].flags;
  if (i + 1 < h.size()) {
    h[i + 1].flags = flags;
  } else {
    m.cpu.set_carry_flag((flags & kFlagFC) != 0);
    m.cpu.set_overflow_flag((flags & kFlagFV) != 0);
  }
  h.remove(i);
}

void history_remove(Machine& m, SeqNum seq) {
  const int i = m.history.find(seq);
  if (i >= 0) history_take_back(m, static_cast<unsigned>(i));
}

void history_remove_head(Machine& m) {
  if (m.history.empty()) return;
  if (m.history[0].kind == HistoryKind::end) {
    // The marker may have executed before it became the head (a slow instruction ahead of it
    // finished last), and leave together with that one without the head check that notes where
    // the program ends: the PC must read the address after it all the same.
    m.control.run_state = RunState::ended;
    m.control.end_address = m.history[0].address + 4;
  }
  m.history.remove_head();
}

void history_retire(Machine& m) {
  HistoryBuffer& h = m.history;
  remove_executed_heads(m);
  if (h.empty() || m.control.run_state == RunState::ended) return;
  // A conditional failed instruction at the head is a wrong path still being undone: it waits
  // like any unconfirmed entry.
  if (h[0].failed() && h[0].conditional) return;
  if (h[0].failed()) {
    if (m.cpu.exceptions_permitted()) {
      m.control.run_state = RunState::exception_draining;
      m.control.exception_code = h[0].exception_code;
      m.control.exception_address = h[0].address;
      return;
    }
    history_remove_head(m);
  }
  remove_executed_heads(m);
  if (h.empty()) return;
  HistoryEntry& head = h[0];
  if (head.verdict == Verdict::mispredicted) {
    m.control.run_state = RunState::mispredict_draining;
  } else if (head.kind == HistoryKind::store) {
    if (Unit* load_store = m.units.at(UnitCode::load_store)) load_store->commit(m, head.seq);
    head.kind = HistoryKind::ordinary;
  } else if (head.kind == HistoryKind::end && !head.conditional &&
             (head.verdict == Verdict::pending || head.verdict == Verdict::done)) {
    // A conditional end marker (on a wrong path, about to be undone) ends nothing.
    m.control.run_state = RunState::ended;
    m.control.end_address = head.address + 4;
    head.verdict = Verdict::done;
  }
}

void history_mark_done(Machine& m, SeqNum seq) {
  if (HistoryEntry* e = awaiting(m.history, seq)) e->verdict = Verdict::done;
  history_retire(m);
}

void history_mark_mispredicted(Machine& m, SeqNum seq) {
  if (HistoryEntry* e = awaiting(m.history, seq)) e->verdict = Verdict::mispredicted;
  history_retire(m);
}

void history_mark_exception(Machine& m, SeqNum seq, std::uint8_t code) {
  if (HistoryEntry* e = awaiting(m.history, seq)) {
    e->verdict = Verdict::exception;
    e->exception_code = code;
  }
  history_retire(m);
}

void history_clear_conditional(Machine& m) {
  HistoryBuffer& h = m.history;
  for (unsigned i = 0; i < h.size(); ++i) h[i].conditional = false;
  history_retire(m);
}

int history_restore_step(Machine& m) {
  return m.serial() ? restore_newest_first(m, 0) : restore_parallel(m);
}

void history_take_back_after_end(Machine& m) {
  HistoryBuffer& h = m.history;
  while (!h.empty() && h[h.size() - 1].kind != HistoryKind::end) {
    const HistoryEntry& e = h[h.size() - 1];
    if (has_run(e)) {
      restore(m, e);
    } else {
      withdraw(m, e.seq);
    }
    if (e.verdict == Verdict::done || e.verdict == Verdict::mispredicted) {
      m.cpu.uncount_completed_instruction();
    }
    history_take_back(m, h.size() - 1);
  }
  h.clear();
}

// The head is the instruction that raised the exception: it stays done, its result and flags
// included, as in serial mode.
int history_exception_restore_step(Machine& m) { return restore_newest_first(m, 1); }

}  // namespace sim
