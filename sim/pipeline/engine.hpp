// The cycle engine: one processor cycle in its fixed order, and the run states that sequence
// precise exceptions, misprediction recovery and the end of the program.
#pragma once

#include "sim/core/processor_state.hpp"
#include "sim/pipeline/pipeline_control.hpp"

namespace sim {

struct Machine;

// One cycle as the run driver sees it: main memory's phase 0, the delivery of a finished read
// and the caches' fill steps (all skipped while the memory system is at rest), the pipeline cycle
// of the current run state, phase 1, and the cycle counter moves on.
StopCode run_step(Machine& m);
StopCode pipeline_cycle(Machine& m);

// Serial mode with the trace off: how many of the cycles from now on (at most limit) would each
// change nothing but countdowns, so that skip_quiet_cycles can run them at once. A quiet cycle:
// the run state is normal, nothing is to be written back, retired, decoded or issued, no cache
// is filling, main memory only moves its stages on (MainMemory::quiet_cycles), and one of three
// waits: the divide, multiply and floating-point units count down (the division its cycles, a
// three-stage unit its stages until the exit one) with the history waiting for them and no other
// unit busy; or the load/store unit alone waits for main memory's reply to its load or store (no
// data cache, no recorder) with the history waiting for it; or no unit is busy, the history is
// empty and fetch waits for main memory (no instruction cache) at a PC whose breakpoint, if any,
// has been reported. 0 when the next cycle may do more.
Word quiet_cycles(const Machine& m, Word limit);
// Runs k quiet cycles as k calls of run_step would: the stages of main memory move on, the
// units count down and the cycle counter advances (nothing for k = 0).
void skip_quiet_cycles(Machine& m, Word k);

// Retirement, then the advance of every unit in the fixed order.
void advance_all(Machine& m);
// Empties writeback, the decode slots, the scoreboard and every unit but the end unit.
void purge_all(Machine& m);
// Parallel mode: the PC takes the first candidate set of redirect_a, redirect_b,
// sequential_next.
void select_next_pc(Machine& m);

}  // namespace sim
