// The branch unit in both modes: prediction, resolution, squashes, recovery and subroutine
// calls. Memory answers in the next cycle (access time 2); the golden traces leave out main
// memory's own lines.
#include <gtest/gtest.h>

#include "pipeline_fixture.hpp"

using isa::Form;
using sim::StopCode;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kStart = 256;

// A branch at 256 on bit 0 of r2 to 268, then or r3 (260), or r4 (264), or r5 (268), stop.
std::vector<sim::Word> branch_program(Form form, bool n) {
  return {bb(form, 0, 2, 3, n), rri(Form::or_imm, 3, 0, 3), rri(Form::or_imm, 4, 0, 4),
          rri(Form::or_imm, 5, 0, 5), kStop};
}

Rig& run_branch_program(Rig& rig, Form form, bool n, sim::Word r2) {
  rig.load(kStart, branch_program(form, n));
  rig.set(2, r2);
  EXPECT_EQ(rig.run(), StopCode::end);
  return rig;
}

}  // namespace

// Cycle 1: group 256/260 into FETCH. Cycle 2: it arrives. Cycle 3: bb1 issues (r2 free; run
// state 1; redirect_a = 268) and or r3 issues behind it (conditional: it issues under the
// branch); fetch starts the sequential group 264/268, conditional (ST = 1), before the PC takes
// 268. Cycle 4: US resolves taken: squashes 260 (UE1 drops it) and 264 (its FETCH entry), and
// stops at the target 268, 12 bytes ahead, whose entry becomes unconditional; the group arrives
// with 264 dropped and 268 decoded, and the PC moves past 268. Cycle 5: 268 issues. The end
// marker retires in cycle 8 and the end comes in cycle 9.
TEST(BranchUnit, ParallelBb1TakenSquashesOnlyTheWordsBeforeATargetTwelveBytesAhead) {
  Rig rig{test::engine_config(false)};
  run_branch_program(rig, Form::bb1, false, 1);
  EXPECT_EQ(rig.pipeline_trace(),
            "REGTO.\t\t RGTO = 2\t\t\t\tCiclo = 1\n"
            "FETCH(entrada_p)\tST = 0 PC = 256\t\t\t\tCiclo = 1\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "UE1(admitida)\tPC = 260\tReg. Destino = 3\tCiclo = 3\n"
            "FETCH(entrada_p)\tST = 1 PC = 264\t\t\t\tCiclo = 3\n"
            "US(BB1.Acierto)\tPC = 256\tDir. Destino = 268\tCiclo = 4\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "FETCH(salida)\tPC = 264\t\t\t\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 5\n"
            "UE1(admitida)\tPC = 268\tReg. Destino = 5\tCiclo = 5\n"
            "FETCH(entrada_p)\tST = 0 PC = 272\t\t\t\tCiclo = 5\n"
            "WR_BCK(entrada)\tDIR = 268\t\tTot. Inst: 1\tCiclo = 6\n"
            "UE1\t\tPC = 268\tReg. Destino = 5\tCiclo = 6\n"
            "FETCH(salida)\tPC = 272\t\t\t\tCiclo = 6\n"
            "REGTO.\t\t RGTO = 5\t\t\t\tCiclo = 7\n"
            "FETCH(entrada_p)\tST = 0 PC = 280\t\t\t\tCiclo = 7\n"
            "WR_BCK(entrada)\tDIR = 272\t\tTot. Inst: 2\tCiclo = 8\n"
            "FETCH(salida)\tPC = 280\t\t\t\tCiclo = 8\n");
  EXPECT_EQ(rig.m.cpu.cycle, 10u);
  EXPECT_EQ(rig.reg(3), 0u);
  EXPECT_EQ(rig.reg(4), 0u);
  EXPECT_EQ(rig.reg(5), 5u);
  EXPECT_EQ(rig.alarms(), "");
}

// Cycle 3 as above, but bb0 predicts the fall-through: no redirect. Cycle 4: bit 0 is clear, so
// the branch is taken: handed in as mispredicted, "Abortando BB0" printed, fetch skipped,
// redirect_b = 268, and 260 to 276 squashed (260 in UE1, 264 and 268 in FETCH, whose access is
// cancelled). Cycle 5: writeback marks the branch mispredicted at the head: run state 5; fetch
// starts at 268 with ST = 5. Cycle 6: state 5 passes at once to 6; the restore finds only the
// branch, drops it and ends the recovery ("PIPE(PURGE)"); the normal cycle goes on.
TEST(BranchUnit, ParallelBb0TakenAbortsTheFallThroughAndRecovers) {
  Rig rig{test::engine_config(false)};
  run_branch_program(rig, Form::bb0, false, 0);
  EXPECT_EQ(rig.pipeline_trace(),
            "REGTO.\t\t RGTO = 2\t\t\t\tCiclo = 1\n"
            "FETCH(entrada_p)\tST = 0 PC = 256\t\t\t\tCiclo = 1\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "UE1(admitida)\tPC = 260\tReg. Destino = 3\tCiclo = 3\n"
            "FETCH(entrada_p)\tST = 1 PC = 264\t\t\t\tCiclo = 3\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "US(BB0.Fallo)\tPC = 256\tDir. Destino = 264\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 5\n"
            "FETCH(entrada_p)\tST = 5 PC = 268\t\t\t\tCiclo = 5\n"
            "FETCH(salida)\tPC = 268\t\t\t\tCiclo = 6\n"
            "UE1(admitida)\tPC = 268\tReg. Destino = 5\tCiclo = 7\n"
            "FETCH(entrada_p)\tST = 0 PC = 276\t\t\t\tCiclo = 7\n"
            "WR_BCK(entrada)\tDIR = 268\t\tTot. Inst: 1\tCiclo = 8\n"
            "UE1\t\tPC = 268\tReg. Destino = 5\tCiclo = 8\n"
            "WR_BCK(entrada)\tDIR = 272\t\tTot. Inst: 1\tCiclo = 8\n"
            "FETCH(salida)\tPC = 276\t\t\t\tCiclo = 8\n"
            "REGTO.\t\t RGTO = 5\t\t\t\tCiclo = 9\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 9\n"
            "FETCH(entrada_p)\tST = 7 PC = 284\t\t\t\tCiclo = 9\n");
  EXPECT_EQ(rig.out(), "Abortando BB0: Dir correcta 268\nPIPE(PURGE)\n");
  EXPECT_EQ(rig.m.cpu.cycle, 11u);
  EXPECT_EQ(rig.reg(3), 0u);
  EXPECT_EQ(rig.reg(5), 5u);
}

// Cycle 3 as for a taken bb1. Cycle 4: bit 0 is clear: handed in as mispredicted. The
// sequential words already in the pipeline are on the right path after all: 260 (in UE1) and
// 264/268 (being fetched) lose their conditional mark, the predicted path from 268 holds nothing
// conditional any more, fetch is skipped and redirect_b = 264, the oldest word still being
// fetched. Cycle 5: the branch is marked mispredicted at the head (run state 5); the group
// 264/268 arrives. Cycle 6: state 6 drops the branch and keeps 260; the normal cycle issues 264
// and 268 and fetches with ST = 6, as the run state then stands.
TEST(BranchUnit, ParallelBb1NotTakenKeepsTheSequentialWords) {
  Rig rig{test::engine_config(false)};
  run_branch_program(rig, Form::bb1, false, 0);
  EXPECT_EQ(rig.pipeline_trace(),
            "REGTO.\t\t RGTO = 2\t\t\t\tCiclo = 1\n"
            "FETCH(entrada_p)\tST = 0 PC = 256\t\t\t\tCiclo = 1\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "UE1(admitida)\tPC = 260\tReg. Destino = 3\tCiclo = 3\n"
            "FETCH(entrada_p)\tST = 1 PC = 264\t\t\t\tCiclo = 3\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "US(BB1.Fallo)\tPC = 256 Dir. Destino = 268\tCiclo = 4\n"
            "WR_BCK(entrada)\tDIR = 260\t\tTot. Inst: 0\tCiclo = 4\n"
            "UE1\t\tPC = 260\tReg. Destino = 3\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 5\n"
            "REGTO.\t\t RGTO = 3\t\t\t\tCiclo = 5\n"
            "FETCH(salida)\tPC = 264\t\t\t\tCiclo = 5\n"
            "UE1(admitida)\tPC = 264\tReg. Destino = 4\tCiclo = 6\n"
            "UE2(admitida)\tPC = 268\tReg. Destino = 5\tCiclo = 6\n"
            "FETCH(entrada_p)\tST = 6 PC = 272\t\t\t\tCiclo = 6\n"
            "WR_BCK(entrada)\tDIR = 264\t\tTot. Inst: 2\tCiclo = 7\n"
            "UE1\t\tPC = 264\tReg. Destino = 4\tCiclo = 7\n"
            "WR_BCK(entrada)\tDIR = 268\t\tTot. Inst: 2\tCiclo = 7\n"
            "UE2\t\tPC = 268\tReg. Destino = 5\tCiclo = 7\n"
            "FETCH(salida)\tPC = 272\t\t\t\tCiclo = 7\n"
            "REGTO.\t\t RGTO = 4\t\t\t\tCiclo = 8\n"
            "REGTO.\t\t RGTO = 5\t\t\t\tCiclo = 8\n"
            "FETCH(entrada_p)\tST = 6 PC = 280\t\t\t\tCiclo = 8\n"
            "WR_BCK(entrada)\tDIR = 272\t\tTot. Inst: 4\tCiclo = 9\n"
            "FETCH(salida)\tPC = 280\t\t\t\tCiclo = 9\n");
  EXPECT_EQ(rig.reg(3), 3u);
  EXPECT_EQ(rig.reg(4), 4u);
  EXPECT_EQ(rig.reg(5), 5u);
}

// Serial: bb1 writes its target into the PC at issue (cycle 3), but nothing is fetched before
// it completes. Cycle 4: not taken; the writeback goes in with status 0, then the line with the
// PC as it stands (268), and the PC becomes 260. Cycle 5: its writeback ends the step.
TEST(BranchUnit, SerialBb1NotTakenContinuesAfterItWithNothingToSquash) {
  Rig rig{test::engine_config(true)};
  run_branch_program(rig, Form::bb1, false, 0);
  const std::string trace = rig.pipeline_trace();
  EXPECT_EQ(trace.substr(0, trace.find("UE1(admitida)")),
            "REGTO.\t\t RGTO = 2\t\t\t\tCiclo = 1\n"
            "FETCH(entrada)\tPC = 256\t\t\t\tCiclo = 1\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "US(BB1.Fallo)\tPC = 256 Dir. Destino = 268\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 5\n"
            "FETCH(entrada)\tPC = 260\t\t\t\tCiclo = 6\n"
            "FETCH(salida)\tPC = 260\t\t\t\tCiclo = 7\n");
  EXPECT_EQ(rig.out(), "");
}

// Every bb0/bb1 outcome, with and without ".n", in both modes: the same registers as the
// program means, the right resolution line, and the abort message only for a taken bb0 in
// parallel mode.
TEST(BranchUnit, EveryConditionalOutcomeInBothModes) {
  struct Case {
    Form form;
    bool n;
    sim::Word r2;
    const char* line;  // the start of the resolution's trace line
  };
  const Case cases[] = {
      {Form::bb1, false, 1, "US(BB1.Acierto)"},
      {Form::bb1, true,  1, "US(BB1.Acierto)"},
      {Form::bb1, false, 0, "US(BB1.Fallo)"  },
      {Form::bb1, true,  0, "US(BB1.Fallo)"  },
      {Form::bb0, false, 1, "US(BB0.Acierto)"},
      {Form::bb0, true,  1, "US(BB0.Acierto)"},
      {Form::bb0, false, 0, "US(BB0.Fallo)"  },
      {Form::bb0, true,  0, "US(BB0.Fallo)"  },
  };
  for (const Case& c : cases) {
    const bool taken = (c.form == Form::bb1) == (c.r2 == 1);
    for (const bool serial : {true, false}) {
      Rig rig{test::engine_config(serial)};
      run_branch_program(rig, c.form, c.n, c.r2);
      const std::string what =
          std::string(c.line) + (c.n ? " .n" : "") + (serial ? " serial" : " parallel");
      EXPECT_EQ(rig.reg(3), taken && !c.n ? 0u : 3u) << what;  // a delay slot always executes
      EXPECT_EQ(rig.reg(4), taken ? 0u : 4u) << what;
      EXPECT_EQ(rig.reg(5), 5u) << what;
      EXPECT_NE(rig.trace().find(c.line), std::string::npos) << what;
      const bool aborts = c.form == Form::bb0 && taken && !serial;
      EXPECT_EQ(rig.out().find("Abortando BB0: Dir correcta 268\n") == 0, aborts) << what;
      EXPECT_EQ(rig.alarms(), "") << what;
    }
  }
}

// bsr and jsr leave the return address in r1: the word after the call, or after its delay slot
// for the ".n" forms. The subroutine at 272 returns with jmp r1; the word at the return address
// is or r3 (or, after a ".n" call, the end marker, or r3 having run in the delay slot).
TEST(BranchUnit, SubroutineCallsReturnAfterTheCallOrItsDelaySlot) {
  for (const Form form : {Form::bsr, Form::jsr}) {
    for (const bool n : {false, true}) {
      for (const bool serial : {true, false}) {
        Rig rig{test::engine_config(serial)};
        const sim::Word call = form == Form::bsr ? br(Form::bsr, 4, n) : jump(Form::jsr, 6, n);
        rig.load(kStart, {call, rri(Form::or_imm, 3, 0, 3), kStop, 0, rri(Form::or_imm, 5, 0, 5),
                          jump(Form::jmp, 1)});
        rig.set(6, 272);
        const std::string what = std::string(form == Form::bsr ? "bsr" : "jsr") + (n ? ".n" : "") +
                                 (serial ? " serial" : " parallel");
        EXPECT_EQ(rig.run(), StopCode::end) << what;
        EXPECT_EQ(rig.reg(1), n ? 264u : 260u) << what;
        EXPECT_EQ(rig.reg(3), 3u) << what;
        EXPECT_EQ(rig.reg(5), 5u) << what;
        EXPECT_EQ(rig.m.cpu.get_pc(), 268u) << what;
        EXPECT_EQ(rig.alarms(), "") << what;
      }
    }
  }
}

// jsr r1 reserves r1 for its return address; it reads its target first, so it jumps to the old
// r1 instead of waiting for its own reservation for ever.
TEST(BranchUnit, JsrThroughR1JumpsToTheOldR1) {
  for (const bool n : {false, true}) {
    for (const bool serial : {true, false}) {
      Rig rig{test::engine_config(serial)};
      rig.load(kStart, {jump(Form::jsr, 1, n), rri(Form::or_imm, 3, 0, 3), kStop, 0,
                        rri(Form::or_imm, 5, 0, 5), jump(Form::jmp, 1)});
      rig.set(1, 272);
      EXPECT_EQ(rig.run(1000), StopCode::end) << n << serial;
      EXPECT_EQ(rig.reg(1), n ? 264u : 260u) << n << serial;
      EXPECT_EQ(rig.reg(5), 5u) << n << serial;
      EXPECT_EQ(rig.reg(3), 3u) << n << serial;
    }
  }
}

// or r6 at 256 computes the target (275) that jmp r6 at 260 waits for. Cycle 3: both issue; the
// jump stops fetch. Cycles 3 to 5 fetch nothing and the PC stays at 264. Cycle 5: r6 is written,
// US reads it and redirects to 272 (the low bits cleared), and fetch waits one more cycle rather
// than start a group at 264. Cycle 6: fetch starts at 272; 264 and 268 never run.
TEST(BranchUnit, ParallelJmpWaitingForItsRegisterStopsFetch) {
  Rig rig{test::engine_config(false)};
  rig.load(kStart, {rri(Form::or_imm, 6, 0, 275), jump(Form::jmp, 6), rri(Form::or_imm, 3, 0, 3),
                    rri(Form::or_imm, 4, 0, 4), rri(Form::or_imm, 5, 0, 5), kStop});
  for (int cycle = 1; cycle <= 5; ++cycle) {
    sim::run_step(rig.m);
    if (cycle >= 3) {
      EXPECT_EQ(rig.m.cpu.get_pc(), cycle < 5 ? 264u : 272u) << cycle;
    }
  }
  EXPECT_FALSE(rig.m.control.fetch_stopped);
  EXPECT_EQ(rig.run(), StopCode::end);
  const std::string trace = rig.pipeline_trace();
  EXPECT_EQ(trace.substr(0, trace.find("UE1(admitida)\tPC = 272")),
            "FETCH(entrada_p)\tST = 0 PC = 256\t\t\t\tCiclo = 1\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "UE1(admitida)\tPC = 256\tReg. Destino = 6\tCiclo = 3\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "UE1\t\tPC = 256\tReg. Destino = 6\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 6\t\t\t\tCiclo = 5\n"
            "WR_BCK(entrada)\tDIR = 260\t\tTot. Inst: 1\tCiclo = 5\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 6\n"
            "FETCH(entrada_p)\tST = 0 PC = 272\t\t\t\tCiclo = 6\n"
            "FETCH(salida)\tPC = 272\t\t\t\tCiclo = 7\n");
  EXPECT_EQ(rig.reg(3), 0u);
  EXPECT_EQ(rig.reg(4), 0u);
  EXPECT_EQ(rig.reg(5), 5u);
}

// The tested register of bb1 is still being computed (the test holds its reservation, as a slow
// unit would) while the predicted path from the target runs ahead and writes r5 and r6. The
// branch is not taken: recovery undoes both writes, and the sequential path runs instead.
TEST(BranchUnit, ParallelMispredictedBb1UndoesTheWritesOfThePredictedPath) {
  Rig rig{test::engine_config(false)};
  rig.load(kStart, {bb(Form::bb1, 0, 2, 4), rri(Form::or_imm, 3, 0, 3), rri(Form::or_imm, 4, 0, 4),
                    kStop, rri(Form::or_imm, 5, 0, 5), rri(Form::or_imm, 6, 0, 6), kStop});
  rig.set(5, 0x55);
  rig.set(6, 0x66);
  rig.hold(2);
  rig.steps(10);
  EXPECT_EQ(rig.reg(5), 5u);  // written by the predicted path, conditionally
  EXPECT_EQ(rig.reg(6), 6u);
  rig.arrive(2, 0);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.reg(5), 0x55u);
  EXPECT_EQ(rig.reg(6), 0x66u);
  EXPECT_EQ(rig.reg(3), 3u);
  EXPECT_EQ(rig.reg(4), 4u);
  EXPECT_EQ(rig.alarms(), "");
}

// A correctly predicted bb1 whose register took long (the test holds it, as a slow unit would):
// meanwhile fetch has run more than four words past the target. Those words are still in the
// stage lists, marked conditional, when the branch resolves; were only the target and the three
// words after it confirmed, the rest would enter the history as conditional, could never retire,
// and the program would never end.
TEST(BranchUnit, ResolutionConfirmsEveryConditionalInstructionInThePipeline) {
  Rig rig{test::engine_config(false)};
  std::vector<sim::Word> program = {bb(Form::bb1, 0, 2, 8)};
  program.insert(program.end(), 7, rri(Form::or_imm, 3, 0, 3));
  for (unsigned i = 0; i < 12; ++i) program.push_back(rri(Form::or_imm, 10 + i, 0, i + 1));
  program.push_back(kStop);
  rig.load(kStart, program);
  rig.hold(2);
  rig.steps(12);
  rig.arrive(2, 1);
  EXPECT_EQ(rig.run(300), StopCode::end);
  for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(rig.reg(10 + i), i + 1);
  EXPECT_EQ(rig.reg(3), 0u);
}

TEST(BranchUnit, RefusalsAndARefusedWriteback) {
  Rig rig{test::engine_config(false)};
  sim::BranchUnit& us = rig.m.units.branch;
  rig.set(2, 0);
  // One branch at a time.
  EXPECT_EQ(us.issue(rig.m, {kStart, bb(Form::bb0, 0, 2, 3), false}), 1);
  EXPECT_EQ(us.issue(rig.m, {kStart + 4, br(Form::br, 2), false}), 0);
  // A full writeback buffer: the taken bb0 is resolved again, with the same outcome, next time.
  rig.m.writeback.entries[0].valid = rig.m.writeback.entries[1].valid = true;
  us.advance(rig.m);
  EXPECT_TRUE(us.busy());
  EXPECT_EQ(rig.out(), "");
  rig.m.writeback.clear();
  us.advance(rig.m);
  EXPECT_FALSE(us.busy());
  EXPECT_EQ(rig.out(), "Abortando BB0: Dir correcta 268\n");
  EXPECT_EQ(rig.m.writeback.entries[0].status, sim::kMispredictedBranch);
  // While the history holds the mispredicted branch, no branch is taken in; once the recovery
  // has taken it out, the unit takes branches again (decode holds back a bb0 or bb1 while the
  // wrong path is still being undone).
  sim::writeback_stage(rig.m);
  EXPECT_EQ(rig.m.control.run_state, sim::RunState::mispredict_draining);
  EXPECT_EQ(us.issue(rig.m, {kStart + 4, br(Form::br, 2), false}), 0);
  rig.m.history.remove_head();
  rig.m.control.run_state = sim::RunState::mispredict_restoring;
  EXPECT_EQ(us.issue(rig.m, {kStart + 4, br(Form::br, 2), false, 5}), 2);
  us.advance(rig.m);
  EXPECT_FALSE(us.busy());
  rig.m.writeback.clear();
  rig.m.history.clear();
  rig.m.control.run_state = sim::RunState::normal;
  // bsr and jsr also wait while r1 is reserved.
  rig.m.cpu.reserve_register(1);
  EXPECT_EQ(us.issue(rig.m, {kStart + 4, br(Form::bsr, 2), false}), 0);
  rig.m.cpu.release_register(1);
  EXPECT_EQ(us.issue(rig.m, {kStart + 4, br(Form::bsr, 2), false, 7}), 2);
  EXPECT_FALSE(rig.m.cpu.register_is_free(1));
  // A squash of the bsr releases r1 and leaves the unit holding it.
  EXPECT_EQ(us.cancel(rig.m, 7), 0);
  EXPECT_TRUE(rig.m.cpu.register_is_free(1));
  EXPECT_TRUE(us.busy());
}

// A branch waiting for its register must read the value the instructions before it leave. A
// result discarded by an exception frees its register a cycle before that writeback, so a
// younger instruction that writes the register waits until the branch has read it.
TEST(BranchUnit, AYoungerWriterWaitsUntilAWaitingBranchHasReadItsRegister) {
  Rig rig{test::engine_config(false)};
  sim::Machine& m = rig.m;
  rig.set(2, 1);
  m.cpu.reserve_register(2);
  ASSERT_EQ(m.units.branch.issue(m, {kStart, bb(Form::bb0, 0, 2, 3), false}), 1);
  m.cpu.release_register(2);  // as a division raising exception 15 does at its last advance
  const sim::IssueRequest writer{kStart + 4, rri(Form::or_imm, 2, 0, 0), false};
  EXPECT_EQ(m.units.integer1.issue(m, writer), 0);
  m.units.branch.advance(m);  // reads r2 = 1: bit 0 set, the fall-through was right
  EXPECT_FALSE(m.units.branch.busy());
  EXPECT_NE(rig.trace().find("US(BB0.Acierto)"), std::string::npos);
  EXPECT_NE(m.units.integer1.issue(m, writer), 0);
}
