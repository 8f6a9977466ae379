// The history buffer: adding, retiring, the verdicts of writeback, and the undo of register
// writes during recovery.
#include "sim/pipeline/history_buffer.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {
namespace {

// An entry that has had no verdict from writeback yet.
bool awaits_verdict(const HistoryEntry& e) {
  return e.state == kNotExecuted || e.state == kNotExecutedConditional;
}

// The oldest entry of that address still waiting for writeback's verdict. When a short loop has
// the same instruction in flight twice, this is the older instance, whose result arrives first;
// an entry that already has its verdict is never marked again.
HistoryEntry* awaiting(HistoryBuffer& h, Address address) {
  for (unsigned i = 0; i < h.size(); ++i) {
    if (h[i].address == address && awaits_verdict(h[i])) return &h[i];
  }
  return nullptr;
}

void remove_executed_heads(Machine& m) {
  while (!m.history.empty() && m.history[0].state == kExecuted) history_remove_head(m);
}

void restore(Machine& m, const HistoryEntry& e) { m.cpu.write_register(e.reg, e.count, e.old); }

int restore_serial(Machine& m) {
  HistoryBuffer& h = m.history;
  for (int turn = 0; turn < 2; ++turn) {
    while (!h.empty() && h[h.size() - 1].state != kExecuted &&
           h[h.size() - 1].state != kExecutedConditional) {
      h.remove_newest();
    }
    if (h.empty()) return 0;
    restore(m, h[h.size() - 1]);
    h.remove_newest();
  }
  return 1;
}

// The wrong path goes: the mispredicted branch, failed instructions and wrong-path instructions
// that have not executed (withdrawn from wherever they are, so no late result lands), and the
// results of those that have are undone, two per cycle. Undoing runs from the newest, so that a
// register the wrong path wrote twice gets back the value it had before the first write. The
// instructions that were not conditional stay and retire in the normal cycles that go on.
int restore_parallel(Machine& m) {
  HistoryBuffer& h = m.history;
  for (unsigned i = h.size(); i-- > 0;) {
    const std::uint8_t state = h[i].state;
    if (state == kNotExecutedConditional) withdraw(m, h[i].address);
    if (state == kNotExecutedConditional || state >= kMispredicted) h.remove(i);
  }
  int undone = 0;
  for (unsigned i = h.size(); i-- > 0 && undone < 2;) {
    if (h[i].state != kExecutedConditional) continue;
    restore(m, h[i]);
    h.remove(i);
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

bool HistoryBuffer::has_mispredicted() const {
  for (unsigned i = 0; i < count_; ++i) {
    if ((*this)[i].state == kMispredicted) return true;
  }
  return false;
}

bool HistoryBuffer::has_conditional() const {
  for (unsigned i = 0; i < count_; ++i) {
    const std::uint8_t state = (*this)[i].state;
    if (state == kNotExecutedConditional || state == kExecutedConditional) return true;
  }
  return false;
}

void HistoryBuffer::clear_conditional(Address address) {
  for (unsigned i = 0; i < count_; ++i) {
    HistoryEntry& e = (*this)[i];
    if (e.address != address) continue;
    if (e.state == kNotExecutedConditional) e.state = kNotExecuted;
    if (e.state == kExecutedConditional) e.state = kExecuted;
  }
}

void HistoryBuffer::remove_address(Address address) {
  for (unsigned i = count_; i-- > 0;) {
    if ((*this)[i].address == address) return remove(i);
  }
}

bool add_history_entry(Machine& m, HistoryKind kind, Address address, unsigned reg, unsigned count,
                       bool conditional) {
  if (m.history.full()) return false;
  HistoryEntry e;
  e.kind = kind;
  e.state = conditional ? kNotExecutedConditional : kNotExecuted;
  e.address = address;
  e.reg = static_cast<std::uint8_t>(reg);
  e.count = static_cast<std::uint8_t>(count);
  m.cpu.read_register(reg, static_cast<int>(count), e.old);
  m.history.push(e);
  return true;
}

void history_remove_head(Machine& m) {
  if (m.history.empty()) return;
  if (m.history[0].kind == HistoryKind::end) m.control.run_state = RunState::ended;
  m.history.remove_head();
}

void history_retire(Machine& m) {
  HistoryBuffer& h = m.history;
  remove_executed_heads(m);
  if (h.empty()) return;
  if (h[0].state >= kFirstException) {
    if (m.cpu.exceptions_permitted()) {
      m.control.run_state = RunState::exception_draining;
      m.control.exception_code = h[0].state;
      m.control.exception_address = h[0].address;
      return;
    }
    history_remove_head(m);
  }
  remove_executed_heads(m);
  if (h.empty()) return;
  HistoryEntry& head = h[0];
  if (head.state == kMispredicted) {
    m.control.run_state = RunState::mispredict_draining;
  } else if (head.kind == HistoryKind::store) {
    if (Unit* load_store = m.units.at(UnitCode::load_store)) load_store->commit(m, head.address);
    head.kind = HistoryKind::ordinary;
  } else if (head.kind == HistoryKind::end &&
             (head.state == kNotExecuted || head.state == kExecuted)) {
    // A conditional end marker (on a wrong path, about to be undone) ends nothing.
    m.control.run_state = RunState::ended;
    m.control.end_address = head.address + 4;
    head.state = kExecuted;
  }
}

void history_mark_done(Machine& m, Address address) {
  if (HistoryEntry* e = awaiting(m.history, address)) {
    e->state = e->state == kNotExecuted ? kExecuted : kExecutedConditional;
  }
  history_retire(m);
}

void history_mark_mispredicted(Machine& m, Address address) {
  if (HistoryEntry* e = awaiting(m.history, address)) e->state = kMispredicted;
  history_retire(m);
}

void history_mark_exception(Machine& m, Address address, std::uint8_t code) {
  if (HistoryEntry* e = awaiting(m.history, address)) e->state = code;
  history_retire(m);
}

void history_clear_conditional(Machine& m) {
  HistoryBuffer& h = m.history;
  for (unsigned i = 0; i < h.size(); ++i) {
    if (h[i].state == kNotExecutedConditional) h[i].state = kNotExecuted;
    if (h[i].state == kExecutedConditional) h[i].state = kExecuted;
  }
  history_retire(m);
}

int history_restore_step(Machine& m) {
  return m.serial() ? restore_serial(m) : restore_parallel(m);
}

}  // namespace sim
