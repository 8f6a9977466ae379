// Run control behind the console: the breakpoint table, the run driver of E and T, and the
// history and pipeline displays. These need the cycle engine; until it is built a run leaves the
// machine as it is, the breakpoint table stays empty and the displays print nothing.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "sim/pipeline/machine.hpp"

namespace console {

struct Breakpoint {
  bool active = false;
  sim::Address address = 0;  // a multiple of 4
};

// At most 15 breakpoints; entries 0..count-1 are the active ones.
struct BreakpointTable {
  static constexpr std::size_t kCapacity = 15;
  std::array<Breakpoint, kCapacity> entries{};
  std::uint8_t count = 0;
};

void clear_breakpoints(BreakpointTable& table);
// P + address, P - address, P: each prints its own messages.
void add_breakpoint(BreakpointTable& table, const sim::Machine& machine, sim::Address address);
void remove_breakpoint(BreakpointTable& table, sim::Address address);
void list_breakpoints(std::FILE* out, const BreakpointTable& table, const sim::Machine& machine);

// Runs steps instructions (serial) or cycles (parallel), 0 meaning until something stops the
// run, and prints why it stopped.
void run_program(std::FILE* out, sim::Machine& machine, BreakpointTable& table,
                 std::uint32_t steps);

// B: the history buffer. Shown only in parallel mode.
void show_history(std::FILE* out, const sim::Machine& machine);
// The pipeline display that ends the state display in parallel mode.
void show_pipeline(std::FILE* out, const sim::Machine& machine);

}  // namespace console
