// E, T and P: the run driver's steps and stop messages, and the breakpoint table.
#include "sim/console/run_control.hpp"

#include <gtest/gtest.h>

#include "pipeline_fixture.hpp"
#include "sim/pipeline/interrupt.hpp"

using isa::Form;
using test::capture;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kStart = 256;

std::string run(Rig& rig, std::uint32_t steps) {
  return capture([&](std::FILE* f) { console::run_program(f, rig.m, steps); });
}

std::string run(Rig& rig, std::uint32_t steps, console::CycleBudget& budget,
                console::RunResult* result = nullptr) {
  return capture([&](std::FILE* f) {
    const console::RunResult r = console::run_program(f, rig.m, steps, budget);
    if (result != nullptr) *result = r;
  });
}

std::string add(Rig& rig, sim::Address a) {
  return capture([&](std::FILE* f) { console::add_breakpoint(f, rig.m, a); });
}
std::string remove(Rig& rig, sim::Address a) {
  return capture([&](std::FILE* f) { console::remove_breakpoint(f, rig.m, a); });
}
std::string list(Rig& rig) {
  return capture([&](std::FILE* f) { console::list_breakpoints(f, rig.m); });
}

// Four instructions, then a word of no class, then the end marker.
void load_program(Rig& rig) {
  rig.load(kStart, {rri(Form::or_imm, 1, 0, 1), rri(Form::or_imm, 2, 0, 2),
                    rri(Form::or_imm, 3, 0, 3), rri(Form::or_imm, 4, 0, 4), 0, kStop});
}

}  // namespace

TEST(RunProgram, StepsAreInstructionsInSerialModeAndCyclesInParallelMode) {
  Rig serial{test::engine_config(true)};
  load_program(serial);
  EXPECT_EQ(run(serial, 1), "");  // T: exactly one instruction
  EXPECT_EQ(serial.m.cpu.completed, 1u);
  EXPECT_EQ(serial.reg(2), 0u);
  EXPECT_EQ(run(serial, 3), "");  // T 3: three instructions, however many cycles
  EXPECT_EQ(serial.m.cpu.completed, 4u);
  EXPECT_EQ(run(serial, 1), "");  // a word of no class counts as one instruction
  EXPECT_EQ(serial.m.cpu.get_pc(), kStart + 20);
  EXPECT_EQ(run(serial, 0), "\tFin ejecuci\363n\n");  // T 0 is E
  EXPECT_EQ(run(serial, 0), "\tFin ejecuci\363n\n");  // and again, at once
  EXPECT_EQ(serial.m.cpu.completed, 6u);

  Rig parallel{test::engine_config(false)};
  load_program(parallel);
  EXPECT_EQ(run(parallel, 1), "");
  EXPECT_EQ(parallel.m.cpu.cycle, 2u);  // T: exactly one cycle
  EXPECT_EQ(run(parallel, 5), "");
  EXPECT_EQ(parallel.m.cpu.cycle, 7u);
  EXPECT_EQ(run(parallel, 0), "\tFin ejecuci\363n\n");
  EXPECT_EQ(parallel.reg(4), 4u);
}

TEST(RunProgram, AnExceptionReportsTheFaultingAddress) {
  config::ConfigRecord r = test::engine_config(true);
  r.control_register &= ~config::kExceptionsInhibitedBit;
  Rig rig{r};
  rig.load(kStart, {rri(Form::or_imm, 3, 0, 9), rri(Form::add_imm, 2, 1, 1), kStop});
  rig.set(1, 0x7FFFFFFF);
  console::CycleBudget budget;
  console::RunResult result;
  EXPECT_EQ(run(rig, 0, budget, &result),
            "\n Se ha producido la excepcion 16 en la direccion 260"
            "\tProducida excepci\363n en direcci\363n 260\n");
  EXPECT_EQ(rig.m.cpu.get_pc(), 264u);
  // What the report lists, taken from the run and not from its text.
  EXPECT_EQ(result.end, console::RunEnd::exception);
  EXPECT_EQ(result.exception_code, 16u);
  EXPECT_EQ(result.exception_address, 260u);
  EXPECT_EQ(result.cycle, budget.used);
  EXPECT_EQ(result.cycle, rig.m.cpu.cycle - 1);
}

TEST(CycleCap, StopsAtTheCapAndAtOnceAfterIt) {
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    Rig rig{test::engine_config(serial)};
    rig.load(kStart, {br(Form::br, 0), kStop});  // a branch to itself: it never ends
    console::CycleBudget budget{.limit = 50};
    console::RunResult result;
    EXPECT_EQ(run(rig, 0, budget, &result), "\tAlcanzado el l\355mite de 50 ciclos\n");
    EXPECT_EQ(result.end, console::RunEnd::cycle_cap);
    EXPECT_EQ(budget.used, 50u);
    EXPECT_EQ(rig.m.cpu.cycle, 51u);
    // T as well as E: nothing more runs.
    EXPECT_EQ(run(rig, 1, budget), "\tAlcanzado el l\355mite de 50 ciclos\n");
    EXPECT_EQ(rig.m.cpu.cycle, 51u);
  }
}

TEST(CycleCap, TheEndOrTheLastStepOnTheLastCycleComesFirst) {
  // How many cycles the program takes to its end, and its first instruction alone.
  Rig measure{test::engine_config(true)};
  load_program(measure);
  console::CycleBudget unlimited;
  run(measure, 1, unlimited);
  const std::uint64_t first_step = unlimited.used;
  run(measure, 0, unlimited);
  const std::uint64_t to_end = unlimited.used;

  Rig rig{test::engine_config(true)};
  load_program(rig);
  console::CycleBudget budget{.limit = first_step};
  EXPECT_EQ(run(rig, 1, budget), "");  // T 1 is done as the cap is reached
  EXPECT_EQ(rig.m.cpu.completed, 1u);
  budget.limit = to_end;
  console::RunResult result;
  EXPECT_EQ(run(rig, 0, budget, &result), "\tFin ejecuci\363n\n");
  EXPECT_EQ(result.end, console::RunEnd::end);
  EXPECT_EQ(budget.used, to_end);
}

TEST(CycleCap, CountsOnWhereTheCycleCounterWraps) {
  Rig rig{test::engine_config(false)};
  rig.load(kStart, {br(Form::br, 0), kStop});
  rig.m.cpu.cycle = 0xFFFFFFF0;
  console::CycleBudget budget{.limit = 40, .used = 0};
  EXPECT_EQ(run(rig, 0, budget), "\tAlcanzado el l\355mite de 40 ciclos\n");
  EXPECT_EQ(budget.used, 40u);
  EXPECT_EQ(rig.m.cpu.cycle, 24u);  // 0xFFFFFFF0 + 40, past the wrap
}

TEST(RunProgram, ABreakpointStopsBeforeItsInstructionOnceThenLetsItRun) {
  Rig rig{test::engine_config(true)};
  load_program(rig);
  EXPECT_EQ(add(rig, kStart + 8), "");
  EXPECT_EQ(run(rig, 0), "\tAlcanzado punto de ruptura, direccion 264\n");
  EXPECT_EQ(rig.reg(2), 2u);
  EXPECT_EQ(rig.reg(3), 0u);
  EXPECT_EQ(run(rig, 0), "\tFin ejecuci\363n\n");
  EXPECT_EQ(rig.reg(4), 4u);
}

TEST(RunProgram, AKeyboardInterruptStopsARunLikeABreakpoint) {
  Rig rig{test::engine_config(true)};
  load_program(rig);
  sim::interrupt_flag = 1;  // as if typed at the prompt: the next run stops after one cycle
  EXPECT_EQ(run(rig, 0), "\tAlcanzado punto de ruptura, direccion 256\n");
  EXPECT_EQ(sim::interrupt_flag, 0);
  EXPECT_EQ(rig.m.cpu.cycle, 2u);
  EXPECT_EQ(run(rig, 0), "\tFin ejecuci\363n\n");
}

TEST(Breakpoints, TheTableAndItsMessages) {
  Rig rig{test::engine_config(true)};
  rig.load(kStart, {jump(Form::jmp, 1, true), rri(Form::or_imm, 1, 0, 10), kStop});
  EXPECT_EQ(remove(rig, 0x100), "\n\tNo hay puntos de ruptura");
  // A breakpoint cannot sit in the delay slot of a ".n" branch; at address 0 nothing is tested.
  EXPECT_EQ(add(rig, 0x104), "\tDirecci\363n incorrecta\n");
  EXPECT_EQ(add(rig, 0), "");
  EXPECT_EQ(add(rig, 0x102), "");  // the two low bits are ignored
  EXPECT_EQ(add(rig, 0x100), "\n\tPunto de ruptura existente");
  EXPECT_EQ(add(rig, 0x108), "");
  EXPECT_EQ(list(rig), "\t0\tinstrucci\363n incorrecta\n\t256\tjmp.n\tr01\n\t264\tstop\t\t\n");
  EXPECT_EQ(remove(rig, 0x10C), "\n\tPunto de ruptura inexistente");
  // Removing the first moves the last into its place: C, B from A, B, C.
  EXPECT_EQ(remove(rig, 0), "");
  EXPECT_EQ(list(rig), "\t264\tstop\t\t\n\t256\tjmp.n\tr01\n");
  EXPECT_EQ(remove(rig, 0x103), "");
  EXPECT_EQ(list(rig), "\t264\tstop\t\t\n");
  EXPECT_EQ(rig.m.breakpoints.count, 1u);

  for (sim::Address a = 0x200; rig.m.breakpoints.count < 15; a += 4) EXPECT_EQ(add(rig, a), "");
  EXPECT_EQ(add(rig, 0x300), "\n\tDemsiados puntos de ruptura");
  EXPECT_EQ(rig.m.breakpoints.count, 15u);
  EXPECT_FALSE(rig.m.breakpoints.has_breakpoint(0x300));
}
