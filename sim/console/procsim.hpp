// The simulator program procsim: command line, start-up and the console loop.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sim/console/label_table.hpp"
#include "sim/pipeline/machine.hpp"

namespace console {

// Runs procsim with its command line; the result is the process exit status.
int run_procsim(int argc, char* argv[]);

// From the end of start-up to the end of the command loop: opens the trace file, shows the
// configuration (with full_display) and the state, then reads commands from in until Q. E and
// T stop once the console's runs have simulated max_cycles cycles.
void run_console(sim::Machine& machine, const LabelTable& labels, bool full_display,
                 std::uint64_t max_cycles, std::FILE* in = stdin, std::FILE* out = stdout);

}  // namespace console
