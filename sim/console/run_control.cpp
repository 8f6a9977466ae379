// Run control: breakpoints, the run driver and the wiring of the pipeline displays.
#include "sim/console/run_control.hpp"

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

// Runs until a stop code of 3, 4 or 5, or until the steps are done (then 1 or 2).
sim::StopCode run_steps(sim::Machine& machine, std::uint32_t steps) {
  sim::StopCode code = sim::StopCode::cycle;
  for (std::uint32_t done = 0; steps == 0 || done < steps;) {
    code = sim::run_step(machine);
    if (code >= sim::StopCode::exception) break;
    // A step is a completed instruction in serial mode and a cycle in parallel mode.
    if (!machine.serial() || code == sim::StopCode::completed) ++done;
  }
  return code;
}

}  // namespace

void run_program(std::FILE* out, sim::Machine& machine, std::uint32_t steps) {
  std::FILE* const engine_out = machine.out;
  machine.out = out;
  const sim::StopCode code = run_steps(machine, steps);
  machine.out = engine_out;
  switch (code) {
    case sim::StopCode::end:
      std::fputs(texts::kEndOfProgram, out);
      break;
    case sim::StopCode::breakpoint:
      std::fprintf(out, texts::kBreakpointReached,
                   static_cast<unsigned long>(machine.cpu.get_pc()));
      break;
    case sim::StopCode::exception:
      std::fprintf(out, texts::kExceptionStop,
                   static_cast<unsigned long>(machine.cpu.get_pc() - 4));
      break;
    default:
      break;
  }
}

void show_history(std::FILE* out, const sim::Machine& machine) { sim::show_history(out, machine); }

void show_pipeline(std::FILE* out, const sim::Machine& machine, const LabelTable* labels) {
  sim::show_pipeline(out, machine, MachineListing(machine, labels));
}

}  // namespace console
