// Small fixed programs on what parallel execution must undo or hold back: stores that read their
// registers late, calls and carry bits taken back behind an exception or a mispredicted branch,
// exceptions raised by slow instructions with younger ones already done. Each program runs in
// both modes, resuming after every exception as the E command does, and must end with the same
// registers and memory, which are also known by hand.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cache_rig.hpp"
#include "pipeline_fixture.hpp"
#include "sim/core/memory_access.hpp"

using isa::Form;
using sim::StopCode;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kStart = 256;
constexpr sim::Address kData = 0x1000;  // r12 holds it
constexpr unsigned kCarry = 33;         // in the expectations: the carry flag (0 or 1)
constexpr unsigned kOverflow = 34;      // and the overflow flag

struct Case {
  const char* name;
  std::vector<sim::Word> program;  // from kStart
  std::vector<std::pair<unsigned, sim::Word>> before;
  bool exceptions_permitted;
  unsigned exceptions;  // how many are reported on the way to the end
  std::vector<std::pair<unsigned, sim::Word>> registers;
  std::vector<std::pair<sim::Address, sim::Word>> memory;
};

// addu.ci and addu.co.
sim::Word carry_in(sim::Word w) { return isa::place(w, isa::kCarryIn, 1); }
sim::Word carry_out(sim::Word w) { return isa::place(w, isa::kCarryOut, 1); }

sim::Word value_of(Rig& rig, unsigned reg) {
  if (reg == kCarry) return (rig.m.cpu.control() & sim::kFlagFC) != 0 ? 1 : 0;
  if (reg == kOverflow) return (rig.m.cpu.control() & sim::kFlagFV) != 0 ? 1 : 0;
  return rig.reg(reg);
}

void run_case(const Case& c, bool serial, bool icache) {
  SCOPED_TRACE(std::string(c.name) + (serial ? " (serial" : " (parallel") +
               (icache ? ", instruction cache)" : ")"));
  config::ConfigRecord r = test::engine_config(serial, 5);
  if (c.exceptions_permitted) r = test::exceptions_permitted(r);
  // Fetch keeps up with issue: a target arrives in the cycle after the branch resolves.
  if (icache) {
    test::add_icache(r, {.placement = config::kDirect, .blocks = 8, .block_bytes = 32,
                         .access_time = 1});
  }
  Rig rig{r};
  rig.m.trace.toggle();
  rig.set(12, kData);
  for (const auto& [reg, value] : c.before) rig.set(reg, value);
  rig.load(kStart, c.program);
  unsigned exceptions = 0;
  StopCode code = rig.run(5000);
  for (; code == StopCode::exception && exceptions < 10; code = rig.run(5000)) ++exceptions;
  EXPECT_EQ(code, StopCode::end);
  EXPECT_EQ(exceptions, c.exceptions);
  for (const auto& [reg, value] : c.registers) EXPECT_EQ(value_of(rig, reg), value) << "r" << reg;
  for (const auto& [address, value] : c.memory) {
    // The machine is little-endian: memory holds the word's bytes the other way round.
    EXPECT_EQ(core::reverse_bytes(rig.m.dcache.dcache_peek(address)), value)
        << "at " << address;
  }
  EXPECT_EQ(rig.alarms(), "");
}

}  // namespace

TEST(ParallelRecovery, FixedProgramsEndAsInSerialMode) {
  const sim::Word kMax = 0x7FFFFFFF;  // + 1 overflows
  const Case cases[] = {
      // A division by zero (exceptions inhibited) frees r2 unwritten in its last advance, after
      // the load/store unit's in that cycle: the or behind the store may not write r2 before
      // the store has read it.
      {"store data read late",
       {rrr(Form::divu_reg, 2, 3, 0), st(2, 12, 0), rri(Form::or_imm, 2, 0, 7), kStop},
       {{2, 5}, {3, 9}},
       false,
       0,
       {{2, 7}},
       {{kData, 5}}},
      {"store index read late",
       {rrr(Form::divu_reg, 13, 3, 0), st_indexed(2, 12, 13, kWord), rri(Form::or_imm, 13, 0, 4),
        kStop},
       {{2, 0x1234}, {3, 9}, {13, 8}},
       false,
       0,
       {{13, 4}},
       {{kData + 8, 0x1234}, {kData + 4, 0}}},
      // bsr writes r1 while the store waiting for it still has to read the old value.
      {"call behind a store of r1",
       {rrr(Form::divu_reg, 1, 3, 0), st(1, 12, 0), br(Form::bsr, 2), kStop, jump(Form::jmp, 1)},
       {{1, 0x55}, {3, 9}},
       false,
       0,
       {{1, kStart + 12}},
       {{kData, 0x55}}},
      // The younger instructions finish long before the division fails; they are taken back,
      // newest first, and run once more after it.
      {"exception of a slow instruction",
       {rri(Form::or_imm, 6, 0, 6), rrr(Form::divu_reg, 2, 1, 0), rri(Form::addu_imm, 3, 3, 1),
        rri(Form::addu_imm, 4, 4, 1), rri(Form::addu_imm, 5, 5, 1), rri(Form::addu_imm, 3, 3, 1),
        kStop},
       {{1, 9}},
       true,
       1,
       {{2, 0}, {3, 2}, {4, 1}, {5, 1}, {6, 6}},
       {}},
      // The end marker issues while the division runs: it is undone with the rest and issued
      // once more.
      {"end marker behind an exception", {rrr(Form::divu_reg, 2, 1, 0), kStop}, {{1, 9}}, true, 1,
       {}, {}},
      // addu.co behind the overflowing add sets the carry; taken back, it gives the carry back,
      // so that addu.ci reads 0 when it runs again.
      {"carry given back behind an exception",
       {rri(Form::add_imm, 2, 1, 1), carry_in(rrr(Form::addu_reg, 3, 0, 0)),
        carry_out(rrr(Form::addu_reg, 4, 6, 6)), kStop},
       {{1, kMax}, {6, 0x80000000}},
       true,
       1,
       {{3, 0}, {4, 0}, {kCarry, 1}},
       {}},
      // bb0 on a slow register, predicted to fall through, taken: the wrong path's carry and its
      // failed floating-point division (whose result is written with its exception) are undone.
      {"wrong path's carry and failed result undone",
       {rrr(Form::divu_reg, 7, 8, 9), bb(Form::bb0, 0, 7, 4), carry_out(rrr(Form::addu_reg, 4, 6, 6)),
        fp(Form::fdiv, 5, 6, 0, 0, 0, 0), rri(Form::or_imm, 10, 0, 1),
        carry_in(rrr(Form::addu_reg, 3, 0, 0)), kStop},
       {{4, 0x44}, {5, 0x55}, {6, 0x80000000}, {9, 1}},
       false,
       0,
       {{3, 0}, {4, 0x44}, {5, 0x55}, {10, 0}, {kCarry, 0}},
       {}},
      // The wrong path's muls overflows (exceptions inhibited: its entry shows the exception,
      // its result is dropped, the overflow flag is set). The two younger ones are undone in
      // the first cycle, the muls in the next; until then nothing issues: the or at the target
      // would take over the flags it left.
      {"wrong path's overflow undone before the right path issues",
       {rrr(Form::divu_reg, 7, 8, 9), bb(Form::bb0, 0, 7, 3, true), rri(Form::or_imm, 11, 0, 1),
        rrr(Form::muls_reg, 2, 3, 3), rri(Form::or_imm, 4, 0, 4), rri(Form::or_imm, 6, 0, 6),
        kStop},
       {{3, 0x10000}, {9, 1}},
       false,
       0,
       {{2, 0}, {4, 4}, {6, 6}, {11, 1}, {kOverflow, 0}},
       {}},
      // A bb1 to the word after it, predicted taken and resolved not taken: the words behind it
      // were fetched twice, down the sequential path and again as the predicted one. Only the
      // sequential instances are on the right path; confirming the others too would run the
      // mulu twice.
      {"target among the sequential words, mispredicted",
       {rri(Form::or_imm, 7, 0, 3), rri(Form::or_imm, 6, 0, 5), rri(Form::divu_imm, 3, 5, 7),
        rri(Form::or_imm, 0, 0, 0), bb(Form::bb1, 30, 3, 1), rri(Form::or_imm, 0, 0, 0),
        rri(Form::divu_imm, 4, 4, 9), rrr(Form::mulu_reg, 7, 7, 6), rri(Form::or_imm, 0, 0, 0),
        rri(Form::or_imm, 0, 0, 0), rri(Form::or_imm, 0, 0, 0), kStop},
       {},
       false,
       0,
       {{3, 0}, {7, 15}},
       {}},
  };
  for (const Case& c : cases) {
    for (const bool serial : {true, false}) {
      for (const bool icache : {false, true}) run_case(c, serial, icache);
    }
  }
}

// At the stop for an exception the instructions behind the faulting one are undone: a call
// gives r1 back (its entry names no register), an addu.co the carry.
TEST(ParallelRecovery, AnExceptionStopShowsNothingOfTheInstructionsBehind) {
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    Rig rig{test::exceptions_permitted(test::engine_config(serial, 5))};
    rig.load(kStart, {rrr(Form::divu_reg, 2, 5, 0), carry_out(rrr(Form::addu_reg, 4, 6, 6)),
                      br(Form::bsr, 2), kStop, jump(Form::jmp, 1)});
    rig.set(1, 0x1111);
    rig.set(5, 9);
    rig.set(6, 0x80000000);
    ASSERT_EQ(rig.run(), StopCode::exception);
    EXPECT_EQ(rig.m.cpu.get_pc(), kStart + 4);
    EXPECT_EQ(rig.reg(1), 0x1111u);
    EXPECT_EQ(rig.reg(4), 0u);
    EXPECT_EQ(rig.m.cpu.control() & sim::kFlagFC, 0u);
    EXPECT_EQ(rig.run(), StopCode::end);
    EXPECT_EQ(rig.reg(1), kStart + 12);
    EXPECT_EQ(rig.m.cpu.control() & sim::kFlagFC, sim::kFlagFC);
    EXPECT_EQ(rig.alarms(), "");
  }
}

// A branch on a slow register keeps all behind it conditional: the history fills up with the
// branch, the three sequential words fetched before its redirect and eleven instructions from
// its target, and the end marker, sixteenth, waits in decode. The end unit may not take it
// meanwhile (it would hand in a writeback that no list holds).
TEST(ParallelRecovery, AnEndMarkerRefusedForAFullHistoryWaitsInDecode) {
  Rig rig{test::engine_config(false)};
  std::vector<sim::Word> program = {bb(Form::bb1, 0, 2, 4)};  // to kStart + 16
  for (unsigned i = 0; i < 14; ++i) program.push_back(rri(Form::or_imm, 3 + i, 0, i + 1));
  program.push_back(kStop);
  rig.load(kStart, program);
  rig.hold(2);
  rig.steps(40);
  EXPECT_EQ(rig.m.history.size(), sim::HistoryBuffer::kCapacity);
  EXPECT_FALSE(rig.m.units.end.busy());
  rig.arrive(2, 1);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.reg(3 + 13), 14u);
  EXPECT_EQ(rig.reg(3), 0u);  // a sequential word, undone
  EXPECT_EQ(rig.alarms(), "");
}

// A bb1 at an even word, taken to address+12, the second word of the next group: with the
// instruction cache the group arrives as the branch issues, and the target, which the branch's
// squash keeps, is not fetched again. Run twice, the subu would step the counter over 0.
TEST(ParallelRecovery, ATargetKeptFromTheSequentialPathIsIssuedOnce) {
  config::ConfigRecord r = test::engine_config(false, 5);
  test::add_icache(r, {.placement = config::kDirect, .blocks = 2, .block_bytes = 16,
                       .access_time = 1});
  Rig rig{r};
  rig.load(kStart, {rri(Form::or_imm, 9, 0, 4), rri(Form::or_imm, 2, 0, 1),
                    rri(Form::addu_imm, 5, 5, 1),  // 264: the loop
                    rri(Form::or_imm, 0, 0, 0),
                    bb(Form::bb1, 0, 2, 3),  // 272, to 284
                    rri(Form::or_imm, 3, 0, 7), rri(Form::or_imm, 4, 0, 7),
                    rri(Form::subu_imm, 9, 9, 1),  // 284
                    rrr(Form::cmp_reg, 10, 9, 0),
                    bb(Form::bb1, 3, 10, -7),  // back to 264 while r9 is not 0
                    kStop});
  EXPECT_EQ(rig.run(20000), StopCode::end);
  EXPECT_EQ(rig.reg(5), 4u);
  EXPECT_EQ(rig.reg(9), 0u);
  EXPECT_EQ(rig.reg(3), 0u);
  EXPECT_EQ(rig.reg(4), 0u);
  EXPECT_EQ(rig.alarms(), "");
}

// Three stores wait for their data, four loads behind them in the queue, a bb0 for its register:
// eight instructions in the units, as many as EXEC lists. The division after them waits in
// decode; admitted unlisted, the squash of the wrong path would not find it, and it would write
// r9.
TEST(ParallelRecovery, NoMoreInstructionsInTheUnitsThanExecLists) {
  Rig rig{test::engine_config(false)};
  rig.set(12, kData);
  rig.set(8, 8);
  rig.set(10, 1);
  rig.load(kStart, {st(5, 12, 0), st(5, 12, 4), st(5, 12, 8), ld(2, 12, 12), ld(3, 12, 16),
                    ld(4, 12, 20), ld(6, 12, 24),
                    bb(Form::bb0, 0, 7, 2),  // to the end marker when bit 0 of r7 is clear
                    rrr(Form::divu_reg, 9, 8, 10), kStop});
  rig.hold(5);
  rig.hold(7);
  rig.steps(20);
  EXPECT_EQ(rig.m.stages.count(sim::kExecuteList), 8u);
  EXPECT_EQ(rig.m.history.size(), 8u);
  rig.arrive(5, 0x55);
  rig.arrive(7, 0);  // taken: the division was the wrong path
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.reg(9), 0u);
  for (const sim::Address a : {kData, kData + 4, kData + 8}) {
    EXPECT_EQ(core::reverse_bytes(rig.m.dcache.dcache_peek(a)), 0x55u);
  }
  EXPECT_EQ(rig.alarms(), "");
}

// A store at the head of the history whose data register is still being computed: it is
// performed once it has read the register, not with what the register held at its issue.
TEST(ParallelRecovery, AStoreAtTheHeadWaitsForItsLateData) {
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    Rig rig{test::engine_config(serial)};
    rig.set(12, kData);
    rig.set(5, 0x11);
    rig.load(kStart, {st(5, 12, 0), kStop});
    rig.hold(5);
    rig.steps(20);
    rig.arrive(5, 0x55);
    EXPECT_EQ(rig.run(), StopCode::end);
    EXPECT_EQ(core::reverse_bytes(rig.m.dcache.dcache_peek(kData)), 0x55u);
    EXPECT_EQ(rig.alarms(), "");
  }
}
