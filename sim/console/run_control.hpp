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

// The cycles every run so far has simulated, and the most they may reach. The machine's own
// cycle counter is 32 bits wide and starts at 1; this count is the one a cap is measured on.
struct CycleBudget {
  static constexpr std::uint64_t kUnlimited = ~std::uint64_t{0};
  std::uint64_t limit = kUnlimited;
  std::uint64_t used = 0;
  bool exhausted() const { return used >= limit; }
};

// Why a run ended.
enum class RunEnd : std::uint8_t { steps_done, end, exception, breakpoint, cycle_cap };

struct RunResult {
  RunEnd end = RunEnd::steps_done;
  // With RunEnd::exception: the exception number and the address of the instruction that raised
  // it, and the cycle it was reported in (counted from 1, as CycleBudget::used).
  unsigned exception_code = 0;
  sim::Address exception_address = 0;
  std::uint64_t cycle = 0;
};

// Runs steps instructions (serial) or cycles (parallel), 0 meaning until something stops the
// run, and prints why it stopped. The engine's own messages go to out as well. A run that would
// take the budget past its limit stops there.
RunResult run_program(std::FILE* out, sim::Machine& machine, std::uint32_t steps,
                      CycleBudget& budget);
inline RunResult run_program(std::FILE* out, sim::Machine& machine, std::uint32_t steps) {
  CycleBudget unlimited;
  return run_program(out, machine, steps, unlimited);
}

// B: the history buffer (the console offers it only in parallel mode).
void show_history(std::FILE* out, const sim::Machine& machine);
// The pipeline display that ends the state display in parallel mode; labels may be null.
void show_pipeline(std::FILE* out, const sim::Machine& machine, const LabelTable* labels);

}  // namespace console
