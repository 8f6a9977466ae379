// Run control: the seam where the cycle engine, breakpoints and pipeline displays plug in.
// Until the cycle engine exists these leave the machine and the table unchanged.
#include "sim/console/run_control.hpp"

namespace console {

void clear_breakpoints(BreakpointTable& table) { table = BreakpointTable{}; }

void add_breakpoint(BreakpointTable&, const sim::Machine&, sim::Address) {}

void remove_breakpoint(BreakpointTable&, sim::Address) {}

void list_breakpoints(std::FILE*, const BreakpointTable&, const sim::Machine&) {}

void run_program(std::FILE*, sim::Machine&, BreakpointTable&, std::uint32_t) {}

void show_history(std::FILE*, const sim::Machine&) {}

void show_pipeline(std::FILE*, const sim::Machine&) {}

}  // namespace console
