// The writeback buffer: two results handed in by the units during a cycle and written into the
// register file at the start of the next normal cycle.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/processor_state.hpp"
#include "sim/pipeline/in_flight.hpp"

namespace sim {

struct Machine;

// What a unit hands in with a result.
enum WritebackStatus : std::uint8_t {
  kCompleted = 0,
  kMispredictedBranch = 1,
  // 2 and above: the exception code the instruction raised.
};

struct WritebackEntry {
  bool valid = false;
  SeqNum seq = kNoSeq;
  Address address = 0;
  std::uint8_t status = kCompleted;
  std::uint8_t reg = 0;
  std::uint8_t count = 1;  // 2: value[1] goes to reg+1 mod 32
  Word value[2] = {};
};

struct WritebackBuffer {
  std::array<WritebackEntry, 2> entries{};
  void clear() { entries = {}; }
};

// false when both entries are taken: the unit keeps its result and offers it again at its next
// advance. In parallel mode the instruction moves from the EXEC stage list to WBCK.
bool request_writeback(Machine& m, InFlight who, std::uint8_t status, unsigned reg,
                       const Word* value, unsigned count);
inline bool request_writeback(Machine& m, InFlight who, std::uint8_t status, unsigned reg,
                              Word value) {
  const Word words[2] = {value, 0};
  return request_writeback(m, who, status, reg, words, 1);
}
// Writes both entries, releases their registers and gives the history its verdicts. In serial
// mode: true when an instruction completed and nothing is left in flight.
bool writeback_stage(Machine& m);
// Drops the entry of a squashed instruction and releases its registers.
void writeback_cancel(Machine& m, SeqNum seq);

}  // namespace sim
