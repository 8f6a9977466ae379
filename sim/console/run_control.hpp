// Run control behind the console: the breakpoint commands, the run driver of E and T, and the
// history and pipeline displays.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sim/console/label_table.hpp"
#include "sim/pipeline/machine.hpp"

namespace console {

void clear_breakpoints(sim::BreakpointTable& table);
// P + address, P - address, P: each prints its own messages. The two low bits of an address are
// ignored.
void add_breakpoint(std::FILE* out, sim::Machine& machine, sim::Address address);
void remove_breakpoint(std::FILE* out, sim::Machine& machine, sim::Address address);
void list_breakpoints(std::FILE* out, const sim::Machine& machine);

// Runs steps instructions (serial) or cycles (parallel), 0 meaning until something stops the
// run, and prints why it stopped. The engine's own messages go to out as well.
void run_program(std::FILE* out, sim::Machine& machine, std::uint32_t steps);

// B: the history buffer (the console offers it only in parallel mode).
void show_history(std::FILE* out, const sim::Machine& machine);
// The pipeline display that ends the state display in parallel mode; labels may be null.
void show_pipeline(std::FILE* out, const sim::Machine& machine, const LabelTable* labels);

}  // namespace console
