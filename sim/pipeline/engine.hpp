// The cycle engine: one processor cycle in its fixed order, and the run states that sequence
// precise exceptions, misprediction recovery and the end of the program.
#pragma once

#include "sim/pipeline/pipeline_control.hpp"

namespace sim {

struct Machine;

// One cycle as the run driver sees it: main memory's phase 0, run_cycle, phase 1, and the cycle
// counter moves on.
StopCode run_step(Machine& m);
// Delivers a finished memory read, then runs the pipeline cycle of the current run state.
StopCode run_cycle(Machine& m);
StopCode pipeline_cycle(Machine& m);

// Retirement, then the advance of every unit in the fixed order.
void advance_all(Machine& m);
// Empties writeback, the decode slots, the scoreboard and every unit but the end unit.
void purge_all(Machine& m);
// Parallel mode: the PC takes the first candidate set of redirect_a, redirect_b,
// sequential_next.
void select_next_pc(Machine& m);

}  // namespace sim
