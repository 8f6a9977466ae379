// The cycle engine in parallel mode: two-word fetch groups, two integer units, the scoreboard
// between them, exceptions and breakpoints, and the next-PC choice.
#include <gtest/gtest.h>

#include "pipeline_fixture.hpp"
#include "sim/console/run_control.hpp"

using isa::Form;
using sim::StopCode;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kStart = 256;

}  // namespace

// or r1 then add r2,r1,r1 in one group. Cycle 3: or goes to UE1; add finds UE1 busy and r1
// reserved in UE2, so it stays in decode, and fetch waits for slot 0. Cycle 4: still reserved
// (the write comes at the start of the next cycle). Cycle 5: r1 is written and released; add
// goes to UE1 and the next group starts.
TEST(ParallelEngine, ADependentInstructionWaitsForTheScoreboard) {
  Rig rig{test::engine_config(false)};
  rig.load(kStart, {rri(Form::or_imm, 1, 0, 5), rrr(Form::add_reg, 2, 1, 1),
                    rri(Form::or_imm, 3, 0, 3), kStop});
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.pipeline_trace(),
            "FETCH(entrada_p)\tST = 0 PC = 256\t\t\t\tCiclo = 1\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "UE1(admitida)\tPC = 256\tReg. Destino = 1\tCiclo = 3\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "UE1\t\tPC = 256\tReg. Destino = 1\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 1\t\t\t\tCiclo = 5\n"
            "UE1(admitida)\tPC = 260\tReg. Destino = 2\tCiclo = 5\n"
            "FETCH(entrada_p)\tST = 0 PC = 264\t\t\t\tCiclo = 5\n"
            "WR_BCK(entrada)\tDIR = 260\t\tTot. Inst: 1\tCiclo = 6\n"
            "UE1\t\tPC = 260\tReg. Destino = 2\tCiclo = 6\n"
            "FETCH(salida)\tPC = 264\t\t\t\tCiclo = 6\n"
            "REGTO.\t\t RGTO = 2\t\t\t\tCiclo = 7\n"
            "UE1(admitida)\tPC = 264\tReg. Destino = 3\tCiclo = 7\n"
            "FETCH(entrada_p)\tST = 0 PC = 272\t\t\t\tCiclo = 7\n"
            "WR_BCK(entrada)\tDIR = 264\t\tTot. Inst: 2\tCiclo = 8\n"
            "UE1\t\tPC = 264\tReg. Destino = 3\tCiclo = 8\n"
            "WR_BCK(entrada)\tDIR = 268\t\tTot. Inst: 2\tCiclo = 8\n"
            "FETCH(salida)\tPC = 272\t\t\t\tCiclo = 8\n"
            "REGTO.\t\t RGTO = 3\t\t\t\tCiclo = 9\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 9\n"
            "FETCH(entrada_p)\tST = 7 PC = 280\t\t\t\tCiclo = 9\n");
  EXPECT_EQ(rig.reg(2), 10u);
  EXPECT_EQ(rig.m.cpu.cycle, 11u);
}

// stcr then ldcr in one group: ldcr waits in decode while the control register is reserved, and
// is admitted in cycle 5, once stcr has been written back, reading the new value.
TEST(ParallelEngine, LdcrRightAfterStcrWaitsForItsWriteback) {
  Rig rig{test::engine_config(false)};
  rig.load(kStart, {stcr(1), ldcr(3), kStop});
  rig.set(1, 0x40000001);
  EXPECT_EQ(rig.run(), StopCode::end);
  const std::string trace = rig.pipeline_trace();
  EXPECT_EQ(trace.substr(0, trace.find("FETCH(entrada_p)\tST = 0 PC = 264")),
            "REGTO.\t\t RGTO = 1\t\t\t\tCiclo = 1\n"
            "FETCH(entrada_p)\tST = 0 PC = 256\t\t\t\tCiclo = 1\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "UE1(admitida)\tPC = 256\tReg. Destino = 32\tCiclo = 3\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "UE1\t\tPC = 256\tReg. Destino = 32\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 32\t\t\t\tCiclo = 5\n"
            "UE1(admitida)\tPC = 260\tReg. Destino = 3\tCiclo = 5\n");
  EXPECT_EQ(rig.reg(3), 0x40000001u);
}

// A bb1 whose register is slow (the test holds it) keeps everything behind it conditional, so
// nothing retires: the branch, the three sequential words fetched before its redirect and eleven
// instructions from its target fill the history, and the sixteenth waits in decode until the
// branch resolves. Taken, it undoes the sequential words.
TEST(ParallelEngine, AFullHistoryBufferHoldsTheSixteenthInDecode) {
  Rig rig{test::engine_config(false)};
  std::vector<sim::Word> program = {bb(Form::bb1, 0, 2, 4)};  // to 272
  for (unsigned i = 0; i < 20; ++i) program.push_back(rri(Form::or_imm, 3 + i, 0, i + 1));
  program.push_back(kStop);
  rig.load(kStart, program);
  rig.hold(2);
  rig.steps(40);
  EXPECT_EQ(rig.m.history.size(), sim::HistoryBuffer::kCapacity);
  EXPECT_TRUE(rig.m.fetch.slots[0].valid);
  EXPECT_EQ(rig.m.fetch.slots[0].address, kStart + 4 * 15);
  rig.arrive(2, 1);
  EXPECT_EQ(rig.run(), StopCode::end);
  for (unsigned r = 3; r <= 5; ++r) EXPECT_EQ(rig.reg(r), 0u) << "r" << r;
  EXPECT_EQ(rig.reg(3 + 19), 20u);
  EXPECT_EQ(rig.alarms(), "");
}

// An exception drains and restores, then the run resumes after the faulting instruction. The
// fetch that was under way when it was raised belongs to the discarded instructions: resuming
// must not execute its words (it would, were its stage-list entries left behind).
TEST(ParallelEngine, AnExceptionResumesAfterTheFaultingInstruction) {
  config::ConfigRecord r = test::engine_config(false, 5);
  r.control_register &= ~config::kExceptionsInhibitedBit;
  Rig rig{r};
  rig.load(kStart, {rri(Form::or_imm, 6, 0, 6), rri(Form::add_imm, 2, 1, 1),
                    rri(Form::addu_imm, 3, 3, 1), rri(Form::addu_imm, 4, 4, 1),
                    rri(Form::addu_imm, 5, 5, 1), rri(Form::addu_imm, 3, 3, 1), kStop});
  rig.set(1, 0x7FFFFFFF);
  EXPECT_EQ(rig.run(), StopCode::exception);
  EXPECT_EQ(rig.out(), "\n Se ha producido la excepcion 16 en la direccion 260");
  EXPECT_EQ(rig.m.cpu.get_pc(), 264u);
  EXPECT_TRUE(rig.m.stages.all_empty());
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.reg(2), 0u);
  EXPECT_EQ(rig.reg(3), 2u);  // each addu ran exactly once
  EXPECT_EQ(rig.reg(4), 1u);
  EXPECT_EQ(rig.reg(5), 1u);
  EXPECT_EQ(rig.reg(6), 6u);
  EXPECT_EQ(rig.alarms(), "");
}

// A breakpoint on the second word of a group: the word drops out of slot 1, the next group
// starts at it, and the run stops before fetching it; the next run goes on from there.
TEST(ParallelEngine, ABreakpointOnTheSecondWordOfAGroup) {
  Rig rig{test::engine_config(false)};
  rig.load(kStart, {rri(Form::addu_imm, 1, 1, 1), rri(Form::addu_imm, 2, 2, 1),
                    rri(Form::addu_imm, 3, 3, 1), kStop});
  rig.m.breakpoints.entries[0] = {true, kStart + 4};
  rig.m.breakpoints.count = 1;
  EXPECT_EQ(rig.run(), StopCode::breakpoint);
  EXPECT_EQ(rig.m.cpu.get_pc(), kStart + 4);
  EXPECT_EQ(rig.m.stages.count(sim::kDecodeList), 0u);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.reg(1), 1u);
  EXPECT_EQ(rig.reg(2), 1u);
  EXPECT_EQ(rig.reg(3), 1u);
  EXPECT_EQ(rig.alarms(), "");
}

// The same loop of 1,000 iterations in both modes: the same registers, in fewer cycles in
// parallel mode.
TEST(ParallelEngine, ALoopGivesTheSameResultsInFewerCycles) {
  const std::vector<sim::Word> loop = {rri(Form::or_imm, 1, 0, 1000),
                                       rri(Form::or_imm, 2, 0, 0),
                                       rrr(Form::add_reg, 2, 2, 1),  // 264: r2 += r1
                                       rrr(Form::xor_reg, 3, 2, 1),
                                       rri(Form::subu_imm, 1, 1, 1),
                                       rrr(Form::cmp_reg, 4, 1, 0),
                                       bb(Form::bb0, 2, 4, -4),  // back to 264 until r1 = 0
                                       kStop};
  sim::Word cycles[2];
  std::array<sim::Word, 32> registers[2];
  for (const bool serial : {true, false}) {
    Rig rig{test::engine_config(serial)};
    rig.m.trace.toggle();
    rig.load(kStart, loop);
    EXPECT_EQ(rig.run(), StopCode::end);
    cycles[serial] = rig.m.cpu.cycle;
    for (unsigned r = 0; r < 32; ++r) registers[serial][r] = rig.reg(r);
  }
  EXPECT_EQ(registers[0], registers[1]);
  EXPECT_EQ(registers[0][2], 500500u);
  EXPECT_LT(cycles[0], cycles[1]);
}

TEST(ParallelEngine, NextPcSelectionPriorities) {
  Rig rig{test::engine_config(false)};
  sim::PipelineControl& c = rig.m.control;
  c.redirect_a = 100;
  c.redirect_b = 200;
  c.sequential_next = 300;
  sim::select_next_pc(rig.m);
  EXPECT_EQ(rig.m.cpu.get_pc(), 100u);  // redirect_a wins and redirect_b is dropped
  EXPECT_EQ(c.redirect_b, sim::kNoAddress);
  sim::select_next_pc(rig.m);
  EXPECT_EQ(rig.m.cpu.get_pc(), 300u);  // the unused sequential candidate stayed
  c.redirect_b = 200;
  sim::select_next_pc(rig.m);
  EXPECT_EQ(rig.m.cpu.get_pc(), 200u);
  sim::select_next_pc(rig.m);
  EXPECT_EQ(rig.m.cpu.get_pc(), 200u);  // no candidate: the PC stays
}
