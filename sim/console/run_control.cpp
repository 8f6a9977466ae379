// Run control: breakpoints, the run driver and the wiring of the pipeline displays.
#include "sim/console/run_control.hpp"

#include <algorithm>
#include <optional>

#include "isa/disassembler.hpp"
#include "isa/opcode_table.hpp"
#include "sim/console/texts.hpp"
#include "sim/console/views.hpp"
#include "sim/pipeline/engine.hpp"
#include "sim/pipeline/pipeline_view.hpp"

namespace console {

void clear_breakpoints(sim::BreakpointTable& table) { table = sim::BreakpointTable{}; }

void add_breakpoint(std::FILE* out, sim::Machine& machine, sim::Address address) {
  sim::BreakpointTable& table = machine.breakpoints;
  address &= ~3u;
  if (table.count == sim::BreakpointTable::kCapacity) {
    std::fputs(texts::kTooManyBreakpoints, out);
  } else if (table.has_breakpoint(address)) {
    std::fputs(texts::kBreakpointExists, out);
  } else if (address >= 4 && isa::is_delayed_branch(machine.memory.read_word(address - 4))) {
    // A delay slot executes together with its branch: a run cannot stop between the two.
    std::fputs(texts::kBreakpointInDelaySlot, out);
  } else {
    table.entries[table.count++] = sim::Breakpoint{.active = true, .address = address};
  }
}

void remove_breakpoint(std::FILE* out, sim::Machine& machine, sim::Address address) {
  sim::BreakpointTable& table = machine.breakpoints;
  address &= ~3u;
  if (table.count == 0) return (void)std::fputs(texts::kNoBreakpoints, out);
  if (!table.has_breakpoint(address)) return (void)std::fputs(texts::kNoSuchBreakpoint, out);
  // The last breakpoint takes the place of the removed one; the others stay where they are.
  --table.count;
  for (unsigned i = 0; i <= table.count; ++i) {
    if (table.entries[i].active && table.entries[i].address == address) {
      table.entries[i] = table.entries[table.count];
      break;
    }
  }
  table.entries[table.count].active = false;
}

void list_breakpoints(std::FILE* out, const sim::Machine& machine) {
  char text[isa::kDisassemblyBuffer];
  for (const sim::Breakpoint& b : machine.breakpoints.entries) {
    if (!b.active) continue;
    isa::disassemble(text, machine.memory.read_word(b.address));
    std::fprintf(out, texts::kBreakpointLine, b.address, text);
  }
}

namespace {

// The cycles of run_steps in one mode: a step is a completed instruction in serial mode and a
// cycle in parallel mode. Each mode has the whole cycle compiled into its own copy of the loop
// (flatten). Called once per cycle instead, the normal cycle saved and restored its registers
// every cycle, and GCC, out of inlining budget, left phases of it as calls of their own that did
// the same: 16 % of serial mode's host instructions and 6 % of parallel mode's. What is marked
// noinline stays out: the states a run passes through now and then, and the squashes of a
// misprediction, which would otherwise push the loop's everyday code out of the host's
// instruction cache at every one.
template <bool serial>
[[gnu::flatten]] std::optional<sim::StopCode> run_cycles(sim::Machine& machine, std::uint32_t steps,
                                                         std::uint32_t& done,
                                                         sim::Word until_cycle) {
  sim::StopCode code = sim::StopCode::cycle;
  if constexpr (!serial) {
    // A step is a cycle: the steps left end the run at a cycle of their own, and one comparison
    // of the counter stands for both limits. At the same cycle the steps have it.
    const sim::Word start = machine.cpu.cycle;
    const bool steps_end = steps != 0 && steps - done <= until_cycle - start;
    const sim::Word limit = steps_end ? start + (steps - done) : until_cycle;
    while (machine.cpu.cycle != limit) {
      code = sim::run_step(machine);
      if (code >= sim::StopCode::exception) return code;
    }
    done += machine.cpu.cycle - start;
    if (steps_end) return code;
    return std::nullopt;
  }
  for (;;) {
    if (machine.cpu.cycle == until_cycle) return std::nullopt;
    code = sim::run_step(machine);
    if (code >= sim::StopCode::exception) break;
    // The count is looked at only when it moves.
    if (code == sim::StopCode::completed) {
      if (++done == steps && steps != 0) break;
    } else if (machine.control.may_be_quiet) {
      machine.control.may_be_quiet = false;
      sim::skip_quiet_cycles(machine, sim::quiet_cycles(machine, until_cycle - machine.cpu.cycle));
    }
  }
  return code;
}

// Runs until a stop code of 3, 4 or 5 (returned), until the steps are done (1 or 2 returned), or
// until the cycle counter reads until_cycle (nothing returned). done carries the steps already
// run over from one call to the next. Comparing the counter, which every cycle moves on anyway,
// is all a cap costs per cycle. A serial cycle that only waited lets the quiet cycles after it
// go at once (sim::quiet_cycles), never past until_cycle.
std::optional<sim::StopCode> run_steps(sim::Machine& machine, std::uint32_t steps,
                                       std::uint32_t& done, sim::Word until_cycle) {
  if (steps != 0 && done >= steps) return sim::StopCode::cycle;
  return machine.serial() ? run_cycles<true>(machine, steps, done, until_cycle)
                          : run_cycles<false>(machine, steps, done, until_cycle);
}

// The cycle counter wraps at 32 bits: the budget is handed to run_steps in slices it can count.
constexpr std::uint64_t kSliceCycles = std::uint64_t{1} << 31;

}  // namespace

RunResult run_program(std::FILE* out, sim::Machine& machine, std::uint32_t steps,
                      CycleBudget& budget) {
  std::FILE* const engine_out = machine.out;
  machine.out = out;
  std::optional<sim::StopCode> code;
  for (std::uint32_t done = 0; !code && !budget.exhausted();) {
    const std::uint64_t slice = std::min(budget.limit - budget.used, kSliceCycles);
    const sim::Word start = machine.cpu.cycle;
    code = run_steps(machine, steps, done, start + static_cast<sim::Word>(slice));
    budget.used += static_cast<sim::Word>(machine.cpu.cycle - start);
  }
  machine.out = engine_out;
  RunResult result;
  if (!code) {
    result.end = RunEnd::cycle_cap;
    std::fprintf(out, texts::kCycleCapReached, static_cast<unsigned long long>(budget.limit));
    return result;
  }
  switch (*code) {
    case sim::StopCode::end:
      result.end = RunEnd::end;
      std::fputs(texts::kEndOfProgram, out);
      break;
    case sim::StopCode::breakpoint:
      result.end = RunEnd::breakpoint;
      std::fprintf(out, texts::kBreakpointReached,
                   static_cast<unsigned long>(machine.cpu.get_pc()));
      break;
    case sim::StopCode::exception:
      result.end = RunEnd::exception;
      result.exception_code = machine.control.exception_code;
      result.exception_address = machine.control.exception_address;
      result.cycle = budget.used;
      std::fprintf(out, texts::kExceptionStop,
                   static_cast<unsigned long>(machine.cpu.get_pc() - 4));
      break;
    default:
      break;
  }
  return result;
}

void show_history(std::FILE* out, const sim::Machine& machine) { sim::show_history(out, machine); }

void show_pipeline(std::FILE* out, const sim::Machine& machine, const LabelTable* labels) {
  sim::show_pipeline(out, machine, MachineListing(machine, labels));
}

}  // namespace console
