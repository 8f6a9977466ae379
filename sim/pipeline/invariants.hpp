// What must hold between the pipeline's structures at the end of every cycle.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct Machine;

// Empty when everything holds; otherwise what does not, for a test to show. Checked:
// - the DEC stage list names exactly the instructions in the decode slots;
// - every EXEC entry's instruction is held by the unit it names, and every WBCK entry's is in
//   the writeback buffer;
// - every reserved register is one an instruction in flight still has to write (a unit's
//   instruction, a writeback entry), besides those in `also_reserved`;
// - conditional marks, in the stage lists and in the history, exist only while a bb0 or bb1 is
//   unresolved, while a mispredicted one is being recovered from, or while an exception is
//   being handled (its purge clears them).
// - the memory system is at rest (its steps skipped) only while no part of it has work.
// Not meant for the cycle loop: it walks every structure.
std::string check_invariants(const Machine& m, std::uint32_t also_reserved = 0);

}  // namespace sim
