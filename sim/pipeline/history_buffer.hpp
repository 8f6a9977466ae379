// The history buffer: every issued instruction in issue order with the value its destination
// held before, so that retirement is in order and an exception or a misprediction can undo
// register writes.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/processor_state.hpp"
#include "sim/pipeline/in_flight.hpp"

namespace sim {

struct Machine;

enum class HistoryKind : std::uint8_t {
  ordinary = 0,  // loads included
  store = 1,     // a store or exchange: its memory access waits until the entry is the head
  end = 5,       // the end marker
};

// What writeback has said of the instruction so far.
enum class Verdict : std::uint8_t {
  pending = 0,  // not executed yet
  done = 1,
  mispredicted = 2,  // a branch handed in with the misprediction status
  exception = 3,     // exception_code says which
};

// The state number the B listing shows for an entry (and the history's own words for it):
// 0 not executed, 1 executed, 2 and 3 the same while conditional, 4 a mispredicted branch, 5 and
// above the exception code.
inline constexpr std::uint8_t kFirstException = 5;

struct HistoryEntry {
  HistoryKind kind = HistoryKind::ordinary;
  Verdict verdict = Verdict::pending;
  std::uint8_t exception_code = 0;
  // Fetched under an unresolved bb0 or bb1: it retires only once the branch is confirmed, and a
  // misprediction takes it back. Kept whatever the verdict (a failed wrong-path instruction is
  // still taken back).
  bool conditional = false;
  SeqNum seq = kNoSeq;
  Address address = 0;
  std::uint8_t reg = 0;    // destination; 0 when the instruction writes none
  std::uint8_t count = 1;  // 2: the pair reg, reg+1 mod 32
  Word old[2] = {};        // what the destination held when the entry was added
  // The carry and overflow flags when the entry was added. Units change them at admission, so an
  // instruction taken back (a wrong path, or behind an exception) gives them back too.
  Word flags = 0;
  // bsr and jsr: the entry shows no register, yet the call writes r1, whose value before is in
  // old[0], so that a call taken back behind an exception gives it back.
  bool return_address = false;
  // It reads or changes the flags of the control register at admission (or has taken over an
  // entry taken back from before it that did).
  bool uses_flags = false;
  // Marked for history_undo_marked.
  bool undo = false;

  bool executed() const { return verdict == Verdict::done; }
  // Executed and no longer conditional: it may leave at the head.
  bool retirable() const { return verdict == Verdict::done && !conditional; }
  bool awaits_verdict() const { return verdict == Verdict::pending; }
  bool failed() const { return verdict == Verdict::exception; }
};

// The number B shows for the entry.
std::uint8_t history_state(const HistoryEntry& e);

// The scoreboard bit of the control register: it stands for the flags too.
inline constexpr std::uint32_t kControlRegisterBit = 1u << 31;
// The scoreboard bits of everything the entry's instruction writes: its destination(s), r1 for a
// call, and the control register when it uses the flags.
std::uint32_t written_mask(const HistoryEntry& e);

// Undoing wrong-path register writes: each register gets back the value it held before the first
// of them, however many wrong-path instructions wrote it, even when they are undone oldest first.
struct UndoState {
  std::uint32_t restored = 0;  // scoreboard bits of the registers already given back
  std::array<Word, 33> value{};  // a register's value counts only while its bit is set
  bool flags_given_back = false;
  // A new recovery: nothing given back yet.
  void start() {
    restored = 0;
    flags_given_back = false;
  }
};

// Up to 15 entries, oldest first.
class HistoryBuffer {
 public:
  static constexpr unsigned kCapacity = 15;

  unsigned size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == kCapacity; }
  // i = 0 is the oldest.
  HistoryEntry& operator[](unsigned i) { return ring_[(first_ + i) % kRing]; }
  const HistoryEntry& operator[](unsigned i) const { return ring_[(first_ + i) % kRing]; }

  void push(const HistoryEntry& entry);
  // The place of a new newest entry, its fields still those of an earlier one: the caller sets
  // every field.
  HistoryEntry& append() {
    HistoryEntry& e = ring_[(first_ + count_) % kRing];
    ++count_;
    return e;
  }
  // Removes entry i; the younger ones move up.
  void remove(unsigned i);
  void remove_head();
  void remove_newest() { --count_; }
  void clear() { count_ = 0; }

  bool has_mispredicted() const;
  // What the conditional entries write (written_mask), together.
  std::uint32_t conditional_written() const;
  UndoState undo;  // of the misprediction recovery under way
  // Some entry is still conditional (fetched under an unresolved branch), whatever its state.
  bool has_conditional() const;
  // The entry of that instruction loses its conditional mark: it is on the right path after
  // all. (history_clear_conditional does it for every entry.)
  void clear_conditional(SeqNum seq);
  // The index of the instruction's entry, or -1.
  int find(SeqNum seq) const;

 private:
  static constexpr unsigned kRing = 16;
  std::array<HistoryEntry, kRing> ring_{};
  unsigned first_ = 0;
  unsigned count_ = 0;
};

// false when the buffer is full. The old value is read from the register file now.
bool add_history_entry(Machine& m, HistoryKind kind, InFlight who, unsigned reg, unsigned count,
                       bool conditional, bool uses_flags = false);
// Removes entry i of an instruction taken back (a wrong path, or behind an exception), as if it
// had never been issued: the carry and overflow flags it found pass to the next younger entry,
// or, when it is the newest, go back into the control register. Everything younger than a wrong
// path is wrong path too (nothing issues once a wrong path is known until it is undone), so the
// flags end as the oldest instruction taken back found them.
void history_take_back(Machine& m, unsigned i);
// A squashed instruction: takes back its entry, if it has one.
void history_remove(Machine& m, SeqNum seq);
// Removes the head; an end marker there ends the program (run state 7).
void history_remove_head(Machine& m);
// Removes the head while it has executed and is no longer conditional; starts an exception or a
// misprediction recovery, lets a store at the head go ahead, and ends the program at its end
// marker.
void history_retire(Machine& m);
// Nothing for history_retire to do: the buffer is empty, or its head is an ordinary instruction
// still waiting for its verdict (it neither retires nor starts anything). The engine asks this
// every cycle before calling history_retire.
inline bool history_head_waits(const HistoryBuffer& h) {
  return h.empty() || (h[0].awaits_verdict() && h[0].kind == HistoryKind::ordinary);
}
// Writeback's verdicts on the instruction's entry; each then retires what it can.
void history_mark_done(Machine& m, SeqNum seq);
void history_mark_mispredicted(Machine& m, SeqNum seq);
void history_mark_exception(Machine& m, SeqNum seq, std::uint8_t code);
// A branch resolved as predicted: no entry is conditional any more; then retires.
void history_clear_conditional(Machine& m);
// One cycle of undoing register writes after a misprediction, from the newest entry: serial
// mode takes back everything, parallel mode only the wrong path (the others retire as usual).
// 0 when the buffer is empty, 1 while there is more to do.
int history_restore_step(Machine& m);
// Takes back every entry marked undo, oldest first, as if its instruction had never issued: a
// register it wrote gets back its value from before the first of them, one still in flight leaves
// its unit, and when any of them used the flags the control register gets back the flags from
// before the first (the entries left behind it take them over as theirs). The marked entries must
// be a wrong path that nothing left behind has read.
void history_undo_marked(Machine& m);
// The end of the program: every instruction that issued after the end marker is taken back,
// newest first, as after an exception: its register writes are undone, it leaves its unit, and it
// no longer counts as completed. The buffer is then empty.
void history_take_back_after_end(Machine& m);
// One cycle of undoing register writes after an exception, in both modes from the newest entry:
// everything behind the faulting instruction at the head is taken back, since the run resumes
// right after it and issues them again. 0 when the buffer is empty, 1 while there is more to do.
int history_exception_restore_step(Machine& m);

}  // namespace sim
