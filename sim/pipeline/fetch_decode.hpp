// Fetch and decode: instruction words from the instruction cache into two decode slots, and from
// there, oldest first, to the branch unit or the unit of their class.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/processor_state.hpp"
#include "sim/pipeline/in_flight.hpp"
#include "sim/pipeline/pipeline_control.hpp"

namespace sim {

struct Machine;

struct DecodeSlot {
  bool valid = false;
  Address address = 0;
  isa::InstructionWord word = 0;
  bool delayed = false;  // a ".n" branch whose ".n" bit decode has removed
  SeqNum seq = kNoSeq;
};

struct FetchState {
  std::array<DecodeSlot, 2> slots{};  // slot 0 is the older
  Word buffer[2] = {};                // what the instruction cache delivers
  // Parallel mode: the address of the access in progress. Serial mode: the last address whose
  // fetch was traced, so a fetch that waits several cycles is traced once.
  Address fetch_group_pc = kNoAddress;
  // A breakpoint at the address about to be fetched has stopped the run once already.
  bool breakpoint_reported = false;
  // The number the next fetched word gets; in parallel mode the group's first word has
  // group_seq and the second group_seq + 1.
  SeqNum next_seq = 1;
  SeqNum group_seq = kNoSeq;
  // Parallel mode: words a bb1 keeps from the sequential path, which the fetch of its target
  // brings once more; that second copy is dropped on arrival. Only words numbered from
  // duplicates_after on are dropped.
  Address duplicates_from = kNoAddress;
  unsigned duplicate_words = 0;
  SeqNum duplicates_after = kNoSeq;
};

// true when a breakpoint at the address about to be fetched stops the run.
bool fetch(Machine& m);
// Offers slot 0, then slot 1, until one is refused. true in serial mode when a word that belongs
// to no unit was consumed (it counts as a completed instruction).
bool decode_issue(Machine& m);
// Slot 1 moves into an empty slot 0.
void compact_slots(Machine& m);
void clear_slots(Machine& m);

}  // namespace sim
