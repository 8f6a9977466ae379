// The bit-field, multiply, divide and floating-point units inside the machine, in serial mode:
// what reaches the registers, the trace of each unit, exceptions with FE permitted and inhibited,
// and cancellation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pipeline_fixture.hpp"

using isa::Form;
using sim::StopCode;
using sim::Word;
using test::Rig;
using namespace words;

namespace {

constexpr Word kUntouched = 0xDEADBEEF;

// Every case: rd = r4 (partner r5), rs1 = r6 (partner r7), rs2 = r8 (partner r9).
struct Operands {
  Word r6, r7, r8, r9;
};

void set_operands(Rig& rig, const Operands& in) {
  rig.set(4, kUntouched);
  rig.set(5, kUntouched);
  rig.set(6, in.r6);
  rig.set(7, in.r7);
  rig.set(8, in.r8);
  rig.set(9, in.r9);
}

}  // namespace

// One instruction each, through fetch, decode, its unit and writeback. A single-word result
// leaves the partner register r5 alone; a pair writes the high word to r4 and the low to r5.
TEST(ArithmeticUnits, ResultsReachTheirRegisters) {
  struct Case {
    const char* what;
    isa::InstructionWord word;
    Operands in;
    unsigned rounding;
    Word r4, r5;
  };
  // clang-format off
  const Case cases[] = {
      {"ext sign-extends the field", bit_field(Form::ext_imm, 4, 6, 4, 4),  {0xF0, 0, 0, 0},                    0, 0xFFFFFFFF, kUntouched},
      {"rot from the register",      rrr(Form::rot_reg, 4, 6, 8),          {1, 0, 0xFFFFFC01, 0},              0, 0x80000000, kUntouched},
      {"mulu wraps",                 rrr(Form::mulu_reg, 4, 6, 8),         {0xFFFFFFFF, 0, 0xFFFFFFFF, 0},     0, 1,          kUntouched},
      {"mulu.d writes the pair",     double_word(rrr(Form::mulu_reg, 4, 6, 8)), {0xFFFFFFFF, 0, 0xFFFFFFFF, 0}, 0, 0xFFFFFFFE, 1},
      {"muls reaches -2^31",         rrr(Form::muls_reg, 4, 6, 8),         {0x80000000, 0, 1, 0},              0, 0x80000000, kUntouched},
      {"divs by immediate -1",       rri(Form::divs_imm, 4, 6, 0xFFFF),    {7, 0, 0, 0},                       0, 0xFFFFFFF9, kUntouched},
      {"divs truncates to zero",     rrr(Form::divs_reg, 4, 6, 8),         {0xFFFFFFF9, 0, 2, 0},              0, 0xFFFFFFFD, kUntouched},
      {"divu.d halves the dividend", double_word(rrr(Form::divu_reg, 4, 6, 8)), {0xFFFFFFFF, 0xFFFFFFFF, 3, 0}, 0, 0x55555555, 0x55555554},
      {"fadd.sss rounds the tie up", fp(Form::fadd, 4, 6, 8, 0, 0, 0),     {0x3F800000, 0, 0x33800000, 0},     0, 0x3F800001, kUntouched},
      {"fadd.dsd widens rs1",        fp(Form::fadd, 4, 6, 8, 1, 0, 1),     {0x3F800000, 7, 0x3E100000, 0},     0, 0x3FF00000, 0x00400000},
      {"fsub.ddd to +0 rounding down", fp(Form::fsub, 4, 6, 8, 1, 1, 1),   {0x3FF80000, 0, 0x3FF80000, 0},     2, 0,          0},
      {"fdiv.sss in the divider",    fp(Form::fdiv, 4, 6, 8, 0, 0, 0),     {0x41200000, 0, 0x40800000, 0},     0, 0x40200000, kUntouched},
      {"fcmp.sdd writes one word",   fp(Form::fcmp, 4, 6, 8, 0, 1, 1),     {0x3FF00000, 0, 0x40000000, 0},     0, 0x34,       kUntouched},
      {"fcvt.ds NaN, written",       fp(Form::fcvt, 4, 0, 8, 1, 0, 0),     {0, 0, 0xFFC00000, 0},              0, 0x7FF80000, 0},
      {"fcvt.dd copies the pair",    fp(Form::fcvt, 4, 0, 8, 1, 0, 1),     {0, 0, 0x12345678, 0x9ABCDEF0},     0, 0x12345678, 0x9ABCDEF0},
      {"flt.ss rounds 2^24+1",       fp(Form::flt, 4, 0, 8, 0, 0, 0),      {0, 0, 16777217, 0},                0, 0x4B800001, kUntouched},
      {"int.ss 2.5 to nearest",      fp(Form::int_, 4, 0, 8, 0, 0, 0),     {0, 0, 0x40200000, 0},              0, 3,          kUntouched},
      {"int.ss 2.25 in FR 0",        fp(Form::int_, 4, 0, 8, 0, 0, 0),     {0, 0, 0x40100000, 0},              0, 2,          kUntouched},
      {"int.ss 2.25 in FR 3",        fp(Form::int_, 4, 0, 8, 0, 0, 0),     {0, 0, 0x40100000, 0},              3, 3,          kUntouched},
      {"fmul.sss overflows, written", fp(Form::fmul, 4, 6, 8, 0, 0, 0),    {0x7F000000, 0, 0x7F000000, 0},     1, 0x7F800000, kUntouched},
  };
  // clang-format on
  for (const Case& c : cases) {
    config::ConfigRecord record = test::engine_config(true);
    record.control_register |= c.rounding << 14;
    Rig rig{record};
    rig.load(256, {c.word, kStop});
    set_operands(rig, c.in);
    EXPECT_EQ(rig.run(), StopCode::end) << c.what;
    EXPECT_EQ(rig.reg(4), c.r4) << c.what;
    EXPECT_EQ(rig.reg(5), c.r5) << c.what;
    EXPECT_EQ(rig.m.cpu.reservations, 0u) << c.what;
  }
}

// Admission in cycle 3 (fetch takes cycles 1 and 2). The bit-field unit hands in at the next
// advance (cycle 4), the three-stage units at the third (cycle 6), the divider at the thirteenth
// (cycle 16); the writeback stage writes one cycle later and the instruction has completed. Only
// UMUL and UDIV write a line of their own, and only for an integer exception, whose result goes
// to r0. Then the end marker: fetched in the next two cycles, decoded in the third, handed in in
// the fourth, and the program ends in the fifth.
TEST(ArithmeticUnits, TraceOfEachUnit) {
  struct Case {
    const char* what;
    isa::InstructionWord word;
    unsigned handed_in;
    const char* unit_line;  // written just before the hand-in
    unsigned written;       // the register of the writeback trace line
  };
  const Case cases[] = {
      {"bit-field", bit_field(Form::mak_imm,                         4, 6,                       4,                     8),                                   4,                                                                                                                                                             "",4},
      {"floating point",           fp(Form::fadd,                                           4,                     6, 8, 0,                                    0,                                                                                                                                                                                                0),6, "", 4},
      {"UMUL",          rrr(Form::mulu_reg,                                                       4,                                                       6,                                                                              8),                                                                                              6,                                                                                                       "",                                                                                                                                                                                                             4},
      {"UMUL overflow",          rrr(Form::muls_reg,                                                       4,                                                       6,                                                                              8),6,
       "UMUL EXCEPCION!!!   PC = 256 Reg. Destino = 4\tCiclo = 6\n",0},
      {"UDIV",          rrr(Form::divu_reg, 4, 6,                        8),                                        16,                                                 "",                                                                                                                                                                                                                                                                                                                                                                                                                         4                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    },
      {"UDIV by zero",         rrr(Form::divs_reg,                                                      4,                                                      6,                                                                             0),                                              16,
       "UDIV EXCEPCION!!!   PC = 256 Reg. Destino = 4\tCiclo = 16\n",0},
  };
  for (const Case& c : cases) {
    Rig rig{test::engine_config(true)};
    rig.load(256, {c.word, kStop});
    rig.m.trace.toggle();  // the registers set up here are not part of the record
    set_operands(rig, {0x80000000, 0, 0x80000000, 0});
    rig.m.trace.toggle();
    EXPECT_EQ(rig.run(), StopCode::end) << c.what;
    const auto fetch = [](unsigned pc, unsigned cycle) {
      char text[400];
      std::snprintf(text, sizeof text,
                    "FETCH(entrada)\tPC = %u\t\t\t\tCiclo = %u\n"
                    "TRANSACCION(%u) LECTURA\tCiclo  = %u\n"
                    "MEMORIA(entrada) LECTURA\tDIR = %u\t\t\tCiclo = %u\n"
                    "MEMORIA(salida) LECTURA\tDIR = %u\t\t\tCiclo = %u\n"
                    "FETCH(salida)\tPC = %u\t\t\t\tCiclo = %u\n",
                    pc, cycle, pc, cycle, pc, cycle, pc, cycle + 1, pc, cycle + 1);
      return std::string(text);
    };
    const unsigned n = c.handed_in;
    char rest[300];
    std::snprintf(rest, sizeof rest,
                  "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = %u\n"
                  "REGTO.\t\t RGTO = %u\t\t\t\tCiclo = %u\n",
                  n, c.written, n + 1);
    const unsigned completed = c.written == 0 ? 0 : 1;  // an exception is not counted
    char end[100];
    std::snprintf(end, sizeof end, "WR_BCK(entrada)\tDIR = 260\t\tTot. Inst: %u\tCiclo = %u\n",
                  completed, n + 5);
    EXPECT_EQ(rig.trace(), fetch(256, 1) + c.unit_line + rest + fetch(260, n + 2) + end) << c.what;
    EXPECT_EQ(rig.m.cpu.cycle, n + 7) << c.what;
  }
}

// The faulting instruction at 260 sits between or r13 (256) and or r12 (264). With FE permitted
// the run stops when it reaches the head of the history, reporting its number and address, and
// resumes after it; with FE inhibited the run goes on. Either way an integer exception (15, 16)
// leaves rd as it was while a floating-point status (20-23) travels with a result that is
// written, and FV is what the instruction made it.
TEST(ArithmeticUnits, ExceptionsStopAtTheFaultingInstructionOrLeaveTheirResult) {
  struct Case {
    const char* what;
    isa::InstructionWord word;
    Operands in;
    bool fv_before;
    unsigned code;
    Word r4, r5;
    bool fv_after;
  };
  const isa::InstructionWord divu_d = double_word(rrr(Form::divu_reg, 4, 6, 8));
  // clang-format off
  const Case cases[] = {
      {"divu by zero keeps FV",   rrr(Form::divu_reg, 4, 6, 8),     {9, 0, 0, 0},                   true,  15, kUntouched, kUntouched, true },
      {"divu.d by zero",          divu_d,                           {9, 0, 0, 0},                   false, 15, kUntouched, kUntouched, false},
      {"divs by zero sets FV",    rrr(Form::divs_reg, 4, 6, 8),     {9, 0, 0, 0},                   false, 15, kUntouched, kUntouched, true },
      {"divs -2^31 by -1",        rrr(Form::divs_reg, 4, 6, 8),     {0x80000000, 0, 0xFFFFFFFF, 0}, false, 16, kUntouched, kUntouched, true },
      {"muls -2^31 by -1",        rrr(Form::muls_reg, 4, 6, 8),     {0x80000000, 0, 0xFFFFFFFF, 0}, false, 16, kUntouched, kUntouched, true },
      {"fadd.sss of a NaN",       fp(Form::fadd, 4, 6, 8, 0, 0, 0), {0x7FC00000, 0, 0x3F800000, 0}, false, 20, 0x7FFFFFFF, kUntouched, false},
      {"int.ss of a NaN",         fp(Form::int_, 4, 0, 8, 0, 0, 0), {0, 0, 0x7FC00000, 0},          false, 20, 0,          kUntouched, false},
      {"fdiv.sss by zero",        fp(Form::fdiv, 4, 6, 8, 0, 0, 0), {0x3F800000, 0, 0, 0},          false, 21, 0x7F800000, kUntouched, false},
      {"fmul.sss to -infinity",   fp(Form::fmul, 4, 6, 8, 0, 0, 0), {0xFF7FFFFF, 0, 0x7F7FFFFF, 0}, true,  22, 0xFF800000, kUntouched, true },
      {"fadd.ddd to +infinity",   fp(Form::fadd, 4, 6, 8, 1, 1, 1), {0x7FEFFFFF, 0xFFFFFFFF, 0x7FEFFFFF, 0xFFFFFFFF}, false, 23, 0x7FF00000, 0, false},
  };
  // clang-format on
  for (const bool permitted : {true, false}) {
    for (const Case& c : cases) {
      const std::string what =
          std::string(c.what) + (permitted ? ", FE permitted" : ", FE inhibited");
      const config::ConfigRecord record = test::engine_config(true);
      Rig rig{permitted ? test::exceptions_permitted(record) : record};
      rig.load(256, {rri(Form::or_imm, 13, 0, 7), c.word, rri(Form::or_imm, 12, 0, 1), kStop});
      set_operands(rig, c.in);
      rig.m.cpu.set_overflow_flag(c.fv_before);
      if (permitted) {
        EXPECT_EQ(rig.run(), StopCode::exception) << what;
        EXPECT_EQ(rig.out(), "\n Se ha producido la excepcion " + std::to_string(c.code) +
                                 " en la direccion 260")
            << what;
        EXPECT_EQ(rig.m.cpu.get_pc(), 264u) << what;
        EXPECT_EQ(rig.reg(12), 0u) << what;  // the run stopped before it
      } else {
        EXPECT_EQ(rig.run(), StopCode::end) << what;
        EXPECT_EQ(rig.out(), "") << what;
        EXPECT_EQ(rig.reg(12), 1u) << what;
      }
      EXPECT_EQ(rig.reg(13), 7u) << what;
      EXPECT_EQ(rig.reg(4), c.r4) << what;
      EXPECT_EQ(rig.reg(5), c.r5) << what;
      EXPECT_EQ(rig.m.cpu.overflow_flag(), c.fv_after) << what;
      EXPECT_EQ(rig.m.cpu.reservations, 0u) << what;
    }
  }
}

// A squash cancels one instruction wherever it is held, releasing both registers of a pair;
// purge drops everything and leaves the reservations to the engine.
TEST(ArithmeticUnits, CancelAndPurge) {
  Rig rig{test::engine_config(true)};
  rig.set(2, 1);
  sim::Machine& m = rig.m;
  sim::ThreeStageUnit& umul = m.units.multiply;
  const auto bits = [](std::initializer_list<unsigned> regs) {
    Word mask = 0;
    for (const unsigned r : regs) mask |= 1u << (r - 1);
    return mask;
  };
  ASSERT_EQ(umul.issue(m, {256, double_word(rrr(Form::mulu_reg, 4, 1, 2)), false, 256}), 1);
  umul.advance(m);
  ASSERT_EQ(umul.issue(m, {260, rrr(Form::mulu_reg, 6, 1, 2), false, 260}), 1);
  umul.advance(m);
  ASSERT_EQ(umul.issue(m, {264, rrr(Form::mulu_reg, 7, 1, 2), false, 264}), 1);
  EXPECT_EQ(m.cpu.reservations, bits({4, 5, 6, 7}));
  EXPECT_EQ(umul.cancel(m, 300), 1);
  EXPECT_EQ(umul.cancel(m, 256), 0);  // the exit stage
  EXPECT_EQ(m.cpu.reservations, bits({6, 7}));
  EXPECT_EQ(umul.cancel(m, 264), 0);  // the entry stage
  EXPECT_EQ(umul.cancel(m, 264), 1);
  EXPECT_EQ(m.cpu.reservations, bits({6}));
  EXPECT_EQ(umul.cancel(m, 260), 0);  // the middle stage
  EXPECT_FALSE(umul.busy());
  EXPECT_EQ(m.cpu.reservations, 0u);

  sim::DivideUnit& udiv = m.units.divide;
  ASSERT_EQ(udiv.issue(m, {300, double_word(rrr(Form::divu_reg, 8, 10, 2)), false, 300}), 1);
  EXPECT_EQ(udiv.cancel(m, 304), 1);
  EXPECT_EQ(udiv.cancel(m, 300), 0);
  EXPECT_EQ(m.cpu.reservations, 0u);
  EXPECT_FALSE(udiv.busy());

  ASSERT_EQ(udiv.issue(m, {308, rrr(Form::divu_reg, 8, 10, 2), false, 308}), 1);
  ASSERT_EQ(umul.issue(m, {312, rrr(Form::mulu_reg, 9, 1, 2), false, 312}), 1);
  udiv.purge(m);
  umul.purge(m);
  EXPECT_FALSE(udiv.busy());
  EXPECT_FALSE(umul.busy());
  EXPECT_EQ(m.cpu.reservations, bits({8, 9}));
}
