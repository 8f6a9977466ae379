// The engine's control state: run state, stop codes, next-PC candidates and fetch flags.
#pragma once

#include <cstdint>

#include "isa/fields.hpp"

namespace sim {

using isa::Address;

// "No address" for the next-PC candidates and the fetch group.
inline constexpr Address kNoAddress = 0xFFFFFFFF;

// Its number is also the conditional flag fetch records with every address in parallel mode:
// only 1 (speculating) marks an instruction as conditional.
enum class RunState : std::uint8_t {
  normal = 0,
  speculating = 1,  // a bb0 or bb1 is issued and unresolved
  exception_draining = 2,
  exception_restoring = 3,
  exception_reporting = 4,
  mispredict_draining = 5,
  mispredict_restoring = 6,
  ended = 7,
};

// What a cycle tells the run driver.
enum class StopCode : std::uint8_t {
  cycle = 1,       // nothing to report
  completed = 2,   // serial mode: an instruction completed (one step of T)
  exception = 3,   // reported; the PC holds the faulting address plus 4
  breakpoint = 4,  // a breakpoint at fetch, or the keyboard interrupt
  end = 5,         // the end marker has retired
};

// How often each rule that mends a fault of the plain algorithm has changed what the machine did.
// A program that never needs one runs exactly as the plain algorithm has it; the tests show both
// sides with these counts.
struct FaultGuards {
  unsigned waits_for_undo = 0;         // decode held an instruction off a wrong path's registers
  unsigned target_path_waits = 0;      // decode held a bb1's target path off its sequential words
  unsigned exec_list_full_waits = 0;   // decode waited for room in EXEC while a branch was held
  unsigned fetches_skipped = 0;        // a jump's arrival kept fetch off the old sequential path
  unsigned duplicates_dropped = 0;     // a word a bb1 kept, fetched again, dropped
  unsigned first_values_restored = 0;  // an undo wrote a register's value from before the path
  unsigned finished_words_undone = 0;  // words behind a branch undone after they had finished
  unsigned arrived_words_spared = 0;   // a bb1's predicted words spared by its squash
  unsigned conditional_stores_held = 0;
  unsigned delay_slot_branches_dropped = 0;
  unsigned taken_back_after_end = 0;   // instructions after the end marker taken back
  unsigned failed_kept_after_end = 0;  // a failed word behind the end marker kept by a recovery
  unsigned flags_given_back = 0;       // flags set by a word taken back from amid younger ones
  unsigned stale_flags_kept = 0;       // a word taken back found flags an older stcr replaced
  unsigned control_flags_kept = 0;     // a wrong-path stcr undone keeps the flags given back
  unsigned target_refetches_dropped = 0;  // a resolved target already fetched in its cycle
};

struct PipelineControl {
  RunState run_state = RunState::normal;
  std::uint8_t exception_code = 0;
  Address exception_address = 0;
  Address end_address = 0;        // the end marker's address plus 4
  bool skip_fetch = false;        // the next normal cycle does not fetch
  bool fetch_stopped = false;     // a jmp or jsr waits for its target register
  bool delay_slot_fetch = false;  // serial mode: decode waits for a ".n" branch's delay slot
  // Set by a cycle that only waited (a serial fetch waiting for main memory, a division counting
  // down): the run driver then asks quiet_cycles whether the next cycles can be skipped.
  bool may_be_quiet = false;
  // A misprediction has been handed in to writeback since decode last found none in the
  // writeback buffer or the history: only then does decode look for one there.
  bool misprediction_handed_in = false;
  // Parallel mode: taken over by the next-PC selection at the end of a cycle, in this order.
  Address redirect_a = kNoAddress;
  Address redirect_b = kNoAddress;
  Address sequential_next = kNoAddress;
  FaultGuards guards;

  // What the branch unit tells the front end (parallel mode; serial mode writes targets straight
  // into the PC). The PC changes only in the next-PC choice at the end of the cycle, which takes
  // the first of: a target set when a branch issues (redirect_a, which also drops a pending
  // redirect_b), a target set when a branch resolves (redirect_b), the address after the words
  // fetch has brought (sequential_next). A candidate not taken stays for a later cycle.
  void redirect_at_issue(Address target) { redirect_a = target; }
  void redirect_at_resolution(Address target) { redirect_b = target; }
  // The next normal cycle does not fetch: a group it would start now is off the branch's path.
  void skip_next_fetch() { skip_fetch = true; }
  // A jmp or jsr waits for its target register: fetch starts nothing until it resumes.
  void stop_fetch() { fetch_stopped = true; }
  void resume_fetch() { fetch_stopped = false; }

  // A bb0 or bb1 issues, and resolves. Once the program has ended neither changes anything: a
  // branch placed after the end marker must not bring the run back to life.
  void start_speculating() {
    if (run_state != RunState::ended) run_state = RunState::speculating;
  }
  void stop_speculating() {
    if (run_state != RunState::ended) run_state = RunState::normal;
  }
};

}  // namespace sim
