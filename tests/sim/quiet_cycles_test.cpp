// Quiet cycles: with the trace off, the run driver skips the serial cycles in which the machine
// only waits (a fetch or a load or store waiting for main memory, a division or a three-stage
// unit counting down).
// Every way a run can stop must find the machine as the same run cycle by cycle leaves it.
#include <gtest/gtest.h>

#include <string>

#include "pipeline_fixture.hpp"
#include "sim/console/run_control.hpp"
#include "sim/console/views.hpp"
#include "sim/pipeline/interrupt.hpp"
#include "sim/pipeline/recorder.hpp"
#include "sim/timeline/diagram.hpp"

using isa::Form;
using test::capture;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kStart = 256;

struct Program {
  const char* name;
  std::vector<sim::Word> words;
};

// A counted loop (every fetch waits for main memory), a chain of divisions (the divide unit
// counts down while the history waits for it), with a load and a store among them, products
// and sums through the three-stage units (each moves its instruction on towards the exit stage),
// and a loop of word, byte and double-word loads and stores (without a data cache each waits
// for main memory's reply in the load/store unit).
const Program kPrograms[] = {
    {"loop",
     {rri(Form::or_imm, 1, 0, 4), rri(Form::subu_imm, 1, 1, 1), rrr(Form::cmp_reg, 2, 1, 0),
      bb(Form::bb0, 2, 2, -2), st(1, 0, 0x400), kStop}                                       },
    {"divisions",
     {rri(Form::or_imm, 1, 0, 1000), rri(Form::divu_imm, 2, 1, 7), rri(Form::divu_imm, 3, 2, 3),
      ld(5, 0, 0x400), rri(Form::addu_imm, 4, 3, 1), rri(Form::divu_imm, 6, 4, 2), kStop}    },
    {"products",
     {rri(Form::or_imm, 1, 0, 3), rri(Form::mulu_imm, 2, 1, 5), rrr(Form::mulu_reg, 3, 2, 1),
      fp(Form::flt, 4, 0, 3, 0, 0, 0), fp(Form::fmul, 5, 4, 4, 0, 0, 0),
      fp(Form::fadd, 6, 5, 4, 0, 0, 0), rri(Form::divu_imm, 7, 3, 4), st(6, 0, 0x400), kStop}},
    {"memory",
     {rri(Form::or_imm, 1, 0, 3), st(1, 0, 0x400), ld(2, 0, 0x400), st(2, 0, 0x405, kByte),
      ld(4, 0, 0x400, kDouble), st(4, 0, 0x408, kDouble), rri(Form::subu_imm, 1, 1, 1),
      rrr(Form::cmp_reg, 2, 1, 0), bb(Form::bb0, 2, 2, -7), kStop}                           },
};

// A serial machine without caches, its trace off unless asked, skipping quiet cycles or not.
struct Session {
  Session(const Program& p, unsigned access_time, bool skip, bool trace = false)
      : rig(test::engine_config(true, access_time)) {
    rig.load(kStart, p.words);
    rig.m.skip_quiet = skip;
    if (!trace) rig.m.trace.toggle();
  }
  // E (steps 0) or T steps, within the budget; the driver's messages.
  std::string run(std::uint32_t steps = 0) {
    return capture([&](std::FILE* f) { console::run_program(f, rig.m, steps, budget); });
  }
  // What the user can see: the state display with every register, and the statistics.
  std::string state() {
    return capture([&](std::FILE* f) {
      console::show_state(f, rig.m, true, nullptr);
      console::show_cache_statistics(f, rig.m);
    });
  }
  Rig rig;
  console::CycleBudget budget;
};

constexpr unsigned kAccessTimes[] = {3, 8};

}  // namespace

TEST(QuietCycles, ACycleCapOrTStopsWhereTheRunCycleByCycleStops) {
  for (const Program& p : kPrograms) {
    for (const unsigned access_time : kAccessTimes) {
      SCOPED_TRACE(std::string(p.name) + ", access time " + std::to_string(access_time));
      Session whole{p, access_time, false};
      ASSERT_EQ(whole.run(), "\tFin ejecuci\363n\n");
      const std::uint64_t cycles = whole.budget.used;
      bool skipped = false;
      bool data_wait_skipped = false;
      // A cap at every cycle of the run, most of them inside a wait; then T 1 to the end.
      for (std::uint64_t cap = 1; cap <= cycles; ++cap) {
        Session plain{p, access_time, false};
        Session quick{p, access_time, true};
        plain.budget.limit = quick.budget.limit = cap;
        ASSERT_EQ(quick.run(), plain.run()) << "cap " << cap;
        ASSERT_EQ(quick.state(), plain.state()) << "cap " << cap;
        const bool quiet = sim::quiet_cycles(quick.rig.m, 1000) != 0;
        skipped |= quiet;
        data_wait_skipped |= quiet && quick.rig.m.units.load_store.waits_for_memory(quick.rig.m);
        plain.budget.limit = quick.budget.limit = console::CycleBudget::kUnlimited;
        for (int step = 0; step < 40; ++step) {
          ASSERT_EQ(quick.run(1), plain.run(1)) << "cap " << cap << ", step " << step;
          ASSERT_EQ(quick.state(), plain.state()) << "cap " << cap << ", step " << step;
          ASSERT_EQ(quick.budget.used, plain.budget.used);
        }
      }
      EXPECT_TRUE(skipped) << "no run stopped before a quiet cycle";
      if (std::string(p.name) == "memory") {
        EXPECT_TRUE(data_wait_skipped) << "no run stopped before a data access's quiet cycle";
      }
    }
  }
}

TEST(QuietCycles, ABreakpointSetInsideAWaitStopsTheRunAtOnce) {
  const Program& p = kPrograms[0];
  for (const unsigned access_time : kAccessTimes) {
    SCOPED_TRACE("access time " + std::to_string(access_time));
    int waits = 0;
    for (std::uint64_t cap = 1; cap <= 60; ++cap) {
      Session plain{p, access_time, false};
      Session quick{p, access_time, true};
      plain.budget.limit = quick.budget.limit = cap;
      ASSERT_EQ(quick.run(), plain.run());
      // Stopped while the fetch waits: a breakpoint set now at the word being fetched.
      if (!quick.rig.m.icache.waits_for_memory() || sim::quiet_cycles(quick.rig.m, 100) == 0) {
        continue;
      }
      ++waits;
      const sim::Address pc = quick.rig.m.cpu.get_pc();
      for (Session* r : {&plain, &quick}) {
        (void)capture([&](std::FILE* f) { console::add_breakpoint(f, r->rig.m, pc); });
        r->budget.limit = console::CycleBudget::kUnlimited;
      }
      EXPECT_EQ(sim::quiet_cycles(quick.rig.m, 100), 0u);
      const std::string stop = plain.run();
      EXPECT_NE(stop.find("punto de ruptura"), std::string::npos) << stop;
      EXPECT_EQ(quick.run(), stop);
      EXPECT_EQ(quick.state(), plain.state());
      // Resumed from the breakpoint, the waits are skipped again, to the same end.
      EXPECT_EQ(quick.run(), plain.run());
      EXPECT_EQ(quick.state(), plain.state());
    }
    EXPECT_GT(waits, 0);
  }
}

TEST(QuietCycles, TheTraceOnOrOffGivesTheSameStatistics) {
  for (const Program& p : kPrograms) {
    for (const unsigned access_time : kAccessTimes) {
      SCOPED_TRACE(std::string(p.name) + ", access time " + std::to_string(access_time));
      Session traced{p, access_time, true, true};
      Session quick{p, access_time, true};
      ASSERT_TRUE(traced.rig.m.trace.active());
      EXPECT_EQ(quick.run(), traced.run());
      EXPECT_EQ(quick.state(), traced.state());
      EXPECT_EQ(quick.budget.used, traced.budget.used);
      EXPECT_NE(traced.rig.trace(), "");
    }
  }
}

TEST(QuietCycles, AnInterruptDuringAWaitStopsAfterOneCycle) {
  const Program& p = kPrograms[1];
  for (const unsigned access_time : kAccessTimes) {
    SCOPED_TRACE("access time " + std::to_string(access_time));
    int waits = 0;
    for (std::uint64_t cap = 1; cap <= 50; ++cap) {
      Session plain{p, access_time, false};
      Session quick{p, access_time, true};
      plain.budget.limit = quick.budget.limit = cap;
      ASSERT_EQ(quick.run(), plain.run());
      if (sim::quiet_cycles(quick.rig.m, 100) == 0) continue;
      ++waits;
      std::string stops[2];
      Session* runs[2] = {&plain, &quick};
      for (int i = 0; i < 2; ++i) {
        runs[i]->budget.limit = console::CycleBudget::kUnlimited;
        sim::interrupt_flag = 1;
        stops[i] = runs[i]->run();
        EXPECT_EQ(sim::interrupt_flag, 0);
        EXPECT_EQ(runs[i]->budget.used, cap + 1);
      }
      EXPECT_EQ(stops[1], stops[0]);
      EXPECT_EQ(quick.state(), plain.state());
    }
    EXPECT_GT(waits, 0);
  }
}

// The recorder keeps a wait as a run from its first cycle: a skipped wait records the same cells.
TEST(QuietCycles, ARecorderRecordsTheSameChartAndStallsAsCycleByCycle) {
  for (const Program& p : kPrograms) {
    for (const unsigned access_time : kAccessTimes) {
      SCOPED_TRACE(std::string(p.name) + ", access time " + std::to_string(access_time));
      std::string charts[2];
      sim::StallTotals stalls[2];
      for (int skip = 0; skip < 2; ++skip) {
        Session s{p, access_time, skip == 1};
        sim::Recorder recorder{sim::Recorder::kConsoleCapacity};
        s.rig.m.recorder = &recorder;
        s.budget.limit = 37;  // a stop inside a wait, then the rest
        (void)s.run();
        (void)s.run(2);
        s.budget.limit = console::CycleBudget::kUnlimited;
        EXPECT_EQ(s.run(), "\tFin ejecuci\363n\n");
        charts[skip] = capture([&](std::FILE* f) {
          timeline::write_chart(f, timeline::make_diagram(s.rig.m, recorder, 0));
        });
        stalls[skip] = recorder.stall_totals(s.rig.m.cpu.cycle);
        s.rig.m.recorder = nullptr;
      }
      EXPECT_EQ(charts[1], charts[0]);
      EXPECT_EQ(stalls[1], stalls[0]);
      EXPECT_NE(charts[0], "");
    }
  }
}
