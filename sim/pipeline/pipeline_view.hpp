// What the console shows of the inside of the pipeline: the history listing (B) and, in
// parallel mode, the stage lists after every state display.
#pragma once

#include <cstdio>

#include "isa/disassembler.hpp"

namespace sim {

struct Machine;

// One line per history entry, oldest first: address, disassembly, state and the saved register.
void show_history(std::FILE* out, const Machine& m);
// FETCH, DEC, EXEC and WBCK, each entry as its conditional mark, its fetch cycle and the listing
// line of its address (words and labels from source).
void show_pipeline(std::FILE* out, const Machine& m, const isa::ListingSource& source);

}  // namespace sim
