// The pipeline recorder: for the last instructions fetched, where each one was in every cycle and
// why it waited, kept for the pipeline diagram.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "isa/fields.hpp"
#include "sim/pipeline/in_flight.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

struct Machine;
struct DecodeSlot;
using isa::InstructionWord;

// What one cell of the diagram says of an instruction in one cycle: where it is, or why it waits.
// The diagram gives each one letter (sim/timeline); the order here is the order of its legend.
enum class Mark : std::uint8_t {
  none = 0,    // not in the pipeline yet, or gone
  fetch,       // its fetch starts, or its word arrives
  decode,      // in a decode slot
  unit_first,  // unit_first + UnitCode: held by that unit
  unit_last = unit_first + kUnitCodes - 1,
  writeback,  // its result is in the writeback buffer
  completed,  // written back; waits in the history for the older ones to retire
  retired,    // left the history at its head
  squashed,   // squashed or undone: it leaves without effect
  // Why it waits: in decode,
  wait_register,    // a register it reads or writes is still to be written (detail: which)
  wait_unit,        // its unit has no room
  wait_history,     // the history buffer is full
  wait_branch,      // the branch unit holds a branch, or a mispredicted one awaits recovery
  wait_exec,        // the EXEC list is full while a branch is held
  wait_undo,        // a wrong path still to be undone writes what it touches
  wait_order,       // an older instruction in decode waits ahead of it
  wait_delay_slot,  // a ".n" branch waits for its delay slot
  // in memory,
  wait_fetch,   // its fetch waits for the instruction cache or main memory
  wait_cache,   // its data access waits for a data cache miss
  wait_memory,  // its data access waits for main memory or the memory port
};
inline constexpr unsigned kMarks = static_cast<unsigned>(Mark::wait_memory) + 1;
inline constexpr Mark kFirstWait = Mark::wait_register;
inline constexpr unsigned kWaitCauses = kMarks - static_cast<unsigned>(kFirstWait);

constexpr bool is_wait(Mark mark) { return mark >= kFirstWait; }
constexpr Mark unit_mark(UnitCode unit) {
  return static_cast<Mark>(static_cast<unsigned>(Mark::unit_first) + static_cast<unsigned>(unit));
}
constexpr unsigned cause_index(Mark wait) {
  return static_cast<unsigned>(wait) - static_cast<unsigned>(kFirstWait);
}

// A wait of one instruction: the same cause (and register) from one cycle to another.
struct WaitRun {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  Mark mark = Mark::none;
  std::uint8_t detail = 0;  // wait_register: the register (32: the control)
};

// One instruction instance. Its way through the pipeline is a few cycles (each kept once, so an
// event costs a store); every other cell follows from them: F where its fetch starts, waiting
// for memory up to its word's arrival (F again), in decode up to its unit, in the unit up to its
// result, in the writeback buffer up to the write, then written until it leaves. A wait covers
// whatever that order would show in its cycles; leaving comes before all.
struct InstructionRecord {
  static constexpr unsigned kMaxWaits = 16;
  static constexpr std::uint32_t kNever = ~std::uint32_t{0};

  SeqNum seq = kNoSeq;  // kNoSeq: the slot is empty
  Address address = 0;
  InstructionWord word = 0;
  bool word_known = false;  // false: it never arrived, the diagram reads it from memory
  bool finished = false;    // retired or squashed: nothing more is recorded
  // A further wait found every run taken: the last run took it over from its own cycle.
  bool waits_overflowed = false;
  Mark unit = Mark::none;   // the unit that took it
  Mark end = Mark::none;    // retired or squashed
  std::uint8_t waits = 0;
  std::uint32_t started = 0;        // its fetch started
  std::uint32_t arrived = 0;        // the cycle its word reached decode (when word_known)
  std::uint32_t issued = kNever;    // its unit took it
  std::uint32_t ready = kNever;     // its result went into the writeback buffer
  std::uint32_t written = kNever;   // its result was written
  std::uint32_t ended = kNever;     // it left (when finished)
  std::uint32_t fetch_waits = 0;    // its fetch's waits the totals count so far
  std::array<WaitRun, kMaxWaits> wait{};

  // The mark in that cycle, and its detail.
  Mark at(std::uint32_t c, std::uint8_t* detail_out = nullptr) const;
  // The first cycle it shows.
  std::uint32_t first_cycle() const { return started; }
};

// The stall totals: for each cause, the cells (one instruction in one cycle) that show it.
using StallTotals = std::array<std::uint64_t, kWaitCauses>;

class Recorder {
 public:
  // The diagram of the whole run keeps this many instructions; the console's G shows at most 256.
  static constexpr std::size_t kRunCapacity = 100000;
  static constexpr std::size_t kConsoleCapacity = 256;

  // All the memory it will ever use is taken here: recording allocates nothing.
  explicit Recorder(std::size_t capacity);

  // Events, each in the machine's current cycle. An event for an instruction already retired or
  // squashed changes nothing. None is inlined: the pipeline's functions stay as small as they
  // are without a recorder, and one that is not recording pays only the test of its pointer.
  // Its fetch has started (or goes on, in serial mode, while it waits): F now, then it waits for
  // memory until it arrives.
  [[gnu::noinline]] void fetch_started(const Machine& m, SeqNum seq, Address address);
  // Parallel mode: the two words of a group, from seq on.
  [[gnu::noinline]] void group_started(const Machine& m, SeqNum seq, Address address);
  // Parallel mode: the group from seq on arrived; each word in its decode slot (slots[0] and
  // slots[1]) goes on, one that has none was dropped on arrival.
  [[gnu::noinline]] void group_arrived(const Machine& m, SeqNum seq, Address address,
                                       const DecodeSlot* slots);
  // Its word is in a decode slot: F now, in decode from the next cycle.
  [[gnu::noinline]] void fetched(const Machine& m, SeqNum seq, Address address,
                                 InstructionWord word);
  // Decode slot `slot` stays for the next cycle, for that cause; wait_unit stands for any refusal
  // by a unit, whose cause is found here. A younger slot behind it waits in order.
  [[gnu::noinline]] void decode_waits(Machine& m, unsigned slot, Mark cause);
  [[gnu::noinline]] void issued(const Machine& m, SeqNum seq, UnitCode unit);
  // The load/store unit's access in progress did not finish in this cycle.
  [[gnu::noinline]] void data_access_waits(const Machine& m, SeqNum seq);
  [[gnu::noinline]] void result_ready(const Machine& m, SeqNum seq);
  [[gnu::noinline]] void written_back(const Machine& m, SeqNum seq);
  [[gnu::noinline]] void retired(const Machine& m, SeqNum seq);
  [[gnu::noinline]] void squashed(const Machine& m, SeqNum seq);
  // purge_all: what is in fetch and decode goes (issued instructions go with their history).
  [[gnu::noinline]] void purged(const Machine& m);
  // The end of a misprediction recovery: the conditional words still being fetched go.
  [[gnu::noinline]] void conditional_fetches_purged(const Machine& m);
  // The history is emptied at once: what it still holds leaves as retired.
  [[gnu::noinline]] void history_cleared(const Machine& m);

  // Reading, between runs; `now` is the first cycle not simulated yet.
  std::size_t capacity() const { return ring_.size(); }
  SeqNum newest() const { return newest_; }
  // The record of that instance, or nullptr when the ring no longer (or never) held it.
  const InstructionRecord* find(SeqNum seq) const;
  // The last `count` instances recorded, oldest first.
  std::vector<const InstructionRecord*> last(std::size_t count) const;
  // Instances that left the ring before the oldest one it holds.
  std::uint64_t dropped_instances() const { return dropped_; }
  // Over the whole run, evicted instances included, up to the cycle before now.
  StallTotals stall_totals(std::uint32_t now) const;

 private:
  InstructionRecord* record(SeqNum seq);
  inline InstructionRecord& start(SeqNum seq, Address address, std::uint32_t now);
  [[gnu::always_inline]] inline void arrive(SeqNum seq, Address address, InstructionWord word,
                                            std::uint32_t cycle);
  // It leaves in that cycle, retired or squashed (nothing happens if it had left already).
  void finish(SeqNum seq, std::uint32_t cycle, Mark end);
  // Its fetch has waited for memory from the cycle after it started up to `until`.
  [[gnu::always_inline]] inline void count_fetch_waits(InstructionRecord& r, std::uint32_t until);

  std::vector<InstructionRecord> ring_;
  std::size_t capacity_;
  SeqNum newest_ = kNoSeq;
  std::uint64_t dropped_ = 0;
  StallTotals counted_{};  // every wait cell recorded, the ring's and those it has let go
};

}  // namespace sim
