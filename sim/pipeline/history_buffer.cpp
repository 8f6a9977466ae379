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

// A wrong-path write undone: each register gets the value it held before the first wrong-path
// write to it, the one noted when it was first given back.
void restore_first_value(Machine& m, const HistoryEntry& e, UndoState& u) {
  const unsigned reg = e.return_address ? 1 : e.reg;
  Word values[2] = {e.old[0], e.old[1]};
  if (reg == kControlRegister && u.flags_given_back) {
    // A wrong-path stcr found the flags an older wrong-path word set: the control register gets
    // its other fields back, and keeps the flags from before the wrong path, given back already.
    const Word flags = m.cpu.control() & (kFlagFC | kFlagFV);
    const Word mended = (values[0] & ~(kFlagFC | kFlagFV)) | flags;
    if (mended != values[0]) ++m.control.guards.control_flags_kept;
    values[0] = mended;
  }
  for (unsigned k = 0; k < e.count; ++k) {
    const unsigned r = reg == kControlRegister ? reg : (reg + k) % 32;
    if (r == 0) continue;
    const std::uint32_t bit = 1u << (r - 1);
    if ((u.restored & bit) != 0) {
      if (values[k] != u.value[r]) ++m.control.guards.first_values_restored;
      values[k] = u.value[r];
    } else {
      u.restored |= bit;
      u.value[r] = values[k];
    }
  }
  m.cpu.write_register(reg, e.count, values);
}

// The flags from before a wrong path go back into the control register, and the entries left
// behind it (younger, not on it) take them over as those they found.
template <typename OnWrongPath>
void give_back_flags(Machine& m, unsigned first, OnWrongPath on_wrong_path) {
  HistoryBuffer& h = m.history;
  const Word flags = h[first].flags;
  m.cpu.set_carry_flag((flags & kFlagFC) != 0);
  m.cpu.set_overflow_flag((flags & kFlagFV) != 0);
  for (unsigned j = first + 1; j < h.size(); ++j) {
    if (!on_wrong_path(h[j])) h[j].flags = flags;
  }
}

// The recovery takes an entry out: a conditional one is undone, the mispredicted branch (or an
// instruction that failed with exceptions inhibited) leaves as retired.
[[gnu::noinline]] void record_taken_out(Machine& m, const HistoryEntry& e) {
  if (e.conditional && e.verdict != Verdict::mispredicted) {
    m.recorder->squashed(m, e.seq);
  } else {
    m.recorder->retired(m, e.seq);
  }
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
      if (m.recorder) m.recorder->history_cleared(m);
      h.clear();
      return 0;
    }
    restore(m, h[h.size() - 1]);
    history_take_back(m, h.size() - 1);
  }
  return 1;
}

// One cycle of the misprediction recovery, oldest entry first, two turns: the entries that go
// without a turn (the mispredicted branch, wrong-path instructions that have not executed or that
// failed) are taken out, then one executed wrong-path instruction is undone, or one entry that is
// not on the wrong path is stepped over; those retire in the normal cycles that go on. A
// wrong-path instruction that has not executed leaves its unit, so that no late result lands; one
// that failed is undone like one that executed (a floating-point result travels with its
// exception and was written). Each register gets back its value from before the wrong path, even
// when the wrong path wrote it twice. A failed instruction that is not on the wrong path (the
// delay slot, or one issued after the resolution) stays when exceptions are permitted: its
// exception is reported when it reaches the head, as in serial mode.
int restore_parallel(Machine& m) {
  HistoryBuffer& h = m.history;
  const auto goes_without_turn = [&m](const HistoryEntry& e) {
    if (e.verdict == Verdict::mispredicted) return true;
    if (e.conditional) return !e.executed();
    return e.failed() && !m.cpu.exceptions_permitted();
  };
  const auto take_out = [&m, &h](unsigned i) {
    const HistoryEntry& e = h[i];
    if (e.conditional && e.verdict != Verdict::mispredicted) {
      if (!h.undo.flags_given_back) {
        h.undo.flags_given_back = true;
        bool flags = false;
        for (unsigned j = i; j < h.size(); ++j) flags |= h[j].conditional && h[j].uses_flags;
        if (flags) give_back_flags(m, i, [](const HistoryEntry& x) { return x.conditional; });
      }
      if (has_run(e)) {
        restore_first_value(m, e, h.undo);
      } else {
        withdraw(m, e.seq);
      }
    }
    if (m.recorder) record_taken_out(m, e);
    h.remove(i);
  };
  // Behind an end marker nothing retires: a failed instruction there is stepped over, still
  // without a turn, and stays for the take-back when the run stops (its floating-point result was
  // written and must be given back, newest first with the others).
  const auto kept_after_end = [&m](const HistoryEntry& e, bool past_end) {
    return past_end && !e.conditional && e.failed() && !m.cpu.exceptions_permitted();
  };
  unsigned position = 0;
  bool past_end = false;
  for (int turn = 0; turn < 2; ++turn) {
    while (position < h.size()) {
      if (kept_after_end(h[position], past_end)) {
        ++m.control.guards.failed_kept_after_end;
        ++position;
      } else if (goes_without_turn(h[position])) {
        take_out(position);
      } else {
        break;
      }
    }
    if (h.empty()) return 0;
    if (position >= h.size()) return 1;
    if (h[position].conditional) {
      take_out(position);
    } else {
      past_end |= h[position].kind == HistoryKind::end;
      ++position;
    }
  }
  return 1;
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
                       bool conditional, bool uses_flags) {
  if (m.history.full()) return false;
  // Written in place: every field is set.
  HistoryEntry& e = m.history.append();
  e.kind = kind;
  e.verdict = Verdict::pending;
  e.exception_code = 0;
  e.conditional = conditional;
  e.seq = who.seq;
  e.address = who.address;
  e.reg = static_cast<std::uint8_t>(reg);
  e.count = static_cast<std::uint8_t>(count);
  // As read_register would read it: the control register alone, a pair's partner mod 32.
  e.old[0] = m.cpu.reg(reg);
  e.old[1] = count == 2 && reg != kControlRegister ? m.cpu.reg((reg + 1u) % 32) : 0;
  e.flags = m.cpu.control() & (kFlagFC | kFlagFV);
  e.return_address = false;
  e.uses_flags = uses_flags;
  e.undo = false;
  return true;
}

std::uint32_t written_mask(const HistoryEntry& e) {
  std::uint32_t mask = e.uses_flags ? kControlRegisterBit : 0;
  const auto add = [&mask](unsigned r) {
    if (r != 0) mask |= 1u << (r - 1);
  };
  if (e.return_address) add(1);
  add(e.reg);
  if (e.count == 2 && e.reg != kControlRegister) add((e.reg + 1u) % 32);
  return mask;
}

std::uint32_t HistoryBuffer::conditional_written() const {
  std::uint32_t mask = 0;
  for (unsigned i = 0; i < count_; ++i) {
    if ((*this)[i].conditional) mask |= written_mask((*this)[i]);
  }
  return mask;
}

void history_undo_marked(Machine& m) {
  HistoryBuffer& h = m.history;
  const auto marked = [](const HistoryEntry& e) { return e.undo; };
  bool flags = false;
  unsigned first = h.size();
  for (unsigned i = 0; i < h.size(); ++i) {
    if (!h[i].undo) continue;
    if (first == h.size()) first = i;
    flags |= h[i].uses_flags;
  }
  if (first == h.size()) return;
  if (flags) give_back_flags(m, first, marked);
  UndoState undo;
  undo.flags_given_back = flags;
  for (unsigned i = first; i < h.size();) {
    if (!h[i].undo) {
      ++i;
      continue;
    }
    if (has_run(h[i])) {
      // An undone write to r0 changes nothing: only one to a register counts as mending.
      if (written_mask(h[i]) != 0) ++m.control.guards.finished_words_undone;
      restore_first_value(m, h[i], undo);
    } else {
      withdraw(m, h[i].seq);
    }
    if (m.recorder) m.recorder->squashed(m, h[i].seq);
    h.remove(i);
  }
}

void history_take_back(Machine& m, unsigned i) {
  HistoryBuffer& h = m.history;
  const Word flags = h[i].flags;
  if (i + 1 < h.size()) {
    // The younger entries found the flags this one set at its admission. When none of them set
    // the flags again, the flags this one found are the machine's again, now and for each of
    // them; otherwise the next one takes them over, to give them back if it goes too.
    bool set_again = false;
    for (unsigned j = i + 1; j < h.size(); ++j) {
      set_again |= h[j].uses_flags || h[j].reg == kControlRegister;
    }
    if (h[i].uses_flags && !set_again) {
      if ((m.cpu.control() & (kFlagFC | kFlagFV)) != flags) ++m.control.guards.flags_given_back;
      m.cpu.set_carry_flag((flags & kFlagFC) != 0);
      m.cpu.set_overflow_flag((flags & kFlagFV) != 0);
      for (unsigned j = i + 1; j < h.size(); ++j) h[j].flags = flags;
    }
    h[i + 1].flags = flags;
    h[i + 1].uses_flags |= h[i].uses_flags;
  } else if (h[i].uses_flags) {
    // Only a word that set the flags gives them back: one that did not may have found them
    // before an older stcr wrote the control register, and must leave what stcr wrote.
    m.cpu.set_carry_flag((flags & kFlagFC) != 0);
    m.cpu.set_overflow_flag((flags & kFlagFV) != 0);
  } else if ((m.cpu.control() & (kFlagFC | kFlagFV)) != flags) {
    ++m.control.guards.stale_flags_kept;
  }
  if (m.recorder) m.recorder->squashed(m, h[i].seq);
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
  if (m.recorder) m.recorder->retired(m, m.history[0].seq);
  m.history.remove_head();
}

void history_retire(Machine& m) {
  HistoryBuffer& h = m.history;
  if (history_head_waits(h)) return;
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
    // With exceptions masked the failed instruction leaves like an executed one, and those behind
    // it may follow.
    history_remove_head(m);
    remove_executed_heads(m);
    if (h.empty() || m.control.run_state == RunState::ended) return;
  }
  HistoryEntry& head = h[0];
  if (head.verdict == Verdict::mispredicted) {
    m.control.run_state = RunState::mispredict_draining;
    h.undo.start();
  } else if (head.kind == HistoryKind::store && head.conditional) {
    // A conditional store at the head is on a wrong path the recovery has yet to take out: it
    // never goes ahead.
    ++m.control.guards.conditional_stores_held;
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
    ++m.control.guards.taken_back_after_end;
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
  if (m.recorder) m.recorder->history_cleared(m);
  h.clear();
}

// The head is the instruction that raised the exception: it stays done, its result and flags
// included, as in serial mode.
int history_exception_restore_step(Machine& m) { return restore_newest_first(m, 1); }

}  // namespace sim
