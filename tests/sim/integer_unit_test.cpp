// The integer units inside the machine: flags change at admission, an overflow never reaches rd,
// and admission refuses what it must.
#include <gtest/gtest.h>

#include "pipeline_fixture.hpp"

using isa::Form;
using sim::StopCode;
using test::Rig;
using namespace words;

namespace {

// Loaded into r3 before each run, so a case that expects this value afterwards shows that rd was
// never written. Both overflowing adds expect it.
constexpr sim::Word kUntouched = 0xDEADBEEF;

// Sets the one-bit option field f of w to 1 with isa::place. The tests use it for the carry-out,
// carry-in and upper-half options.
isa::InstructionWord with(isa::InstructionWord w, isa::Field f) { return isa::place(w, f, 1); }

// One instruction run alone: its inputs in r1, r2 and the two flags, and the r3 and flags it must
// leave behind.
struct UnitCase {
  const char* what;
  isa::InstructionWord word;  // rd = r3, rs1 = r1, rs2 = r2
  sim::Word r1, r2;
  bool carry_before, overflow_before;
  sim::Word r3;
  bool carry_after, overflow_after;
};

}  // namespace

// The first two cases overflow: 0x7FFFFFFF + 1 and 0x80000000 + 0x80000000. They set FC and FV and
// keep r3 untouched. Immediates differ by form: add_imm sign-extends 0xFFFF, so 5 + (-1) = 4,
// while addu_imm zero-extends it, so 5 + 65535 = 65540.
TEST(IntegerUnit, ResultsAndFlagsThroughTheWholePipeline) {
  const isa::InstructionWord add_co = with(rrr(Form::add_reg, 3, 1, 2), isa::kCarryOut);
  const isa::InstructionWord addu_co = with(rrr(Form::addu_reg, 3, 1, 2), isa::kCarryOut);
  const isa::InstructionWord subu_co = with(rrr(Form::subu_reg, 3, 1, 2), isa::kCarryOut);
  const isa::InstructionWord subu_ci = with(rrr(Form::subu_reg, 3, 1, 2), isa::kCarryIn);
  const isa::InstructionWord and_u = with(rri(Form::and_imm, 3, 1, 0x00FF), isa::kUpperHalf);
  // clang-format off
  const UnitCase cases[] = {
      {"add overflow",          add_co,                            0x7FFFFFFF, 1,          false, false, kUntouched, true,  true },
      {"add of two minimums",   add_co,                            0x80000000, 0x80000000, false, false, kUntouched, true,  true },
      {"add clears FV",         rrr(Form::add_reg, 3, 1, 2),       2,          3,          false, true,  5,          false, false},
      {"addu.co wraps",         addu_co,                           0xFFFFFFFF, 1,          false, true,  0,          true,  true },
      {"subu.co borrows",       subu_co,                           0,          1,          false, false, 0xFFFFFFFF, true,  false},
      {"subu.co no borrow",     subu_co,                           0xFFFFFFFF, 0,          true,  false, 0xFFFFFFFF, false, false},
      {"subu.ci borrows FC",    subu_ci,                           5,          3,          true,  false, 1,          true,  false},
      {"add imm is signed",     rri(Form::add_imm, 3, 1, 0xFFFF),  5,          0,          false, false, 4,          false, false},
      {"addu imm is unsigned",  rri(Form::addu_imm, 3, 1, 0xFFFF), 5,          0,          false, false, 65540,      false, false},
      {"and keeps upper half",  rri(Form::and_imm, 3, 1, 0x00FF),  0x12345678, 0,          false, false, 0x12340078, false, false},
      {"and.u keeps lower",     and_u,                             0x12345678, 0,          false, false, 0x00345678, false, false},
      {"cmp 1 with 2",          rrr(Form::cmp_reg, 3, 1, 2),       1,          2,          false, false, 0x00005668, false, false},
      {"cmp -1 with 1",         rrr(Form::cmp_reg, 3, 1, 2),       0xFFFFFFFF, 1,          false, false, 0x0000A968, false, false},
      {"cmp equal",             rrr(Form::cmp_reg, 3, 1, 2),       7,          7,          false, false, 0x00005AA4, false, false},
  };
  // clang-format on
  for (const UnitCase& c : cases) {
    // A fresh rig per case, so registers and flags left by one case never become inputs of the
    // next.
    Rig rig{test::engine_config(true)};
    // The program at 256 is the instruction under test followed by kStop.
    rig.load(256, {c.word, kStop});
    rig.set(1, c.r1);
    rig.set(2, c.r2);
    rig.set(3, kUntouched);
    // Flags are set before the run, so carry-in cases read them, and the after-values show whether
    // the instruction set, cleared or kept each one.
    rig.m.cpu.set_carry_flag(c.carry_before);
    rig.m.cpu.set_overflow_flag(c.overflow_before);
    EXPECT_EQ(rig.run(), StopCode::end) << c.what;
    EXPECT_EQ(rig.reg(3), c.r3) << c.what;
    EXPECT_EQ(rig.m.cpu.carry_flag(), c.carry_after) << c.what;
    EXPECT_EQ(rig.m.cpu.overflow_flag(), c.overflow_after) << c.what;
  }
}

TEST(IntegerUnit, ControlRegisterTransfers) {
  Rig rig{test::engine_config(true)};
  // stcr r1 writes the control register at writeback (here: flags FC and FL); ldcr reads it.
  rig.load(256, {stcr(1), ldcr(4), kStop});
  // The same three flag bits must come back whole through ldcr into r4.
  rig.set(1, sim::kFlagFC | sim::kFlagFL | sim::kFlagFE);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.reg(4), sim::kFlagFC | sim::kFlagFL | sim::kFlagFE);
  // The FC bit written by stcr is what carry_flag reports.
  EXPECT_TRUE(rig.m.cpu.carry_flag());
}

TEST(IntegerUnit, AdmissionRefusesWithoutSideEffects) {
  Rig rig{test::engine_config(false)};
  sim::Units& u = rig.m.units;
  const sim::IssueRequest or_r3{256, rri(Form::or_imm, 3, 1, 1), false};
  // A reserved destination (or source) is refused by both units.
  rig.m.cpu.reserve_register(3);
  // A reserved rd makes both integer units refuse.
  EXPECT_EQ(u.integer1.issue(rig.m, or_r3), 0);
  EXPECT_EQ(u.integer2.issue(rig.m, or_r3), 0);
  rig.m.cpu.reserve_register(1);
  rig.m.cpu.release_register(3);
  // A reserved source register also makes the unit refuse, even with rd free.
  EXPECT_EQ(u.integer1.issue(rig.m, or_r3), 0);
  rig.m.cpu.release_register(1);
  // Neither refusal left a history entry behind.
  EXPECT_TRUE(rig.m.history.empty());

  // stcr reserves the control register: ldcr and a second stcr wait for its writeback.
  EXPECT_EQ(u.integer1.issue(rig.m, {256, stcr(1), false}), 1);
  EXPECT_EQ(u.integer2.issue(rig.m, {260, ldcr(5), false}), 0);
  EXPECT_EQ(u.integer2.issue(rig.m, {260, stcr(2), false}), 0);
  EXPECT_EQ(rig.m.history.size(), 1u);
  EXPECT_EQ(rig.m.history[0].reg, sim::kControlRegister);  // so a squash can restore it

  // With both units busy the next integer instruction waits.
  EXPECT_EQ(u.integer2.issue(rig.m, or_r3), 1);
  // integer1 holds the stcr and integer2 the or, so a third integer instruction is refused by each
  // unit.
  EXPECT_EQ(u.integer1.issue(rig.m, {264, rri(Form::or_imm, 4, 0, 1), false}), 0);
  EXPECT_EQ(u.integer2.issue(rig.m, {264, rri(Form::or_imm, 4, 0, 1), false}), 0);
}

TEST(IntegerUnit, AFullHistoryBufferRefusesTheSixteenth) {
  Rig rig{test::engine_config(false)};
  // Fifteen entries, at addresses 0 through 56, fill the history buffer. The or at 60 would be the
  // sixteenth.
  for (sim::Address a = 0; a < 15 * 4; a += 4) {
    ASSERT_TRUE(sim::add_history_entry(rig.m, sim::HistoryKind::ordinary, {a + 1, a}, 0, 1, false));
  }
  // The refused or leaves no register reserved and the unit idle, so admission undid nothing
  // because it did nothing.
  EXPECT_EQ(rig.m.units.integer1.issue(rig.m, {60, rri(Form::or_imm, 3, 0, 1), false}), 0);
  EXPECT_EQ(rig.m.cpu.reservations, 0u);
  EXPECT_FALSE(rig.m.units.integer1.busy());
  // Once the head retires there is room again.
  sim::history_mark_done(rig.m, 1);
  // After the head entry is marked done, the same request is admitted.
  EXPECT_EQ(rig.m.units.integer1.issue(rig.m, {60, rri(Form::or_imm, 3, 0, 1), false}), 1);
}
