// Which registers each instruction writes and reads, with pair partners, and that the width of
// every computed result agrees with the destination the admission reserved.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "compute_test_words.hpp"
#include "sim/core/compute.hpp"

using namespace core;
using isa::Form;

namespace {

// Places the three register numbers into a form's fields.
TestWord regs(TestWord w, unsigned rd, unsigned rs1, unsigned rs2) {
  return w.with(isa::kRd, rd).with(isa::kRs1, rs1).with(isa::kRs2, rs2);
}

// Copies only the first count numbers of the fixed-size list, so the comparison ignores the unused
// tail.
std::vector<int> free_list(const RegisterUse& use) {
  const RegisterList list = registers_that_must_be_free(use);
  return {list.numbers.begin(), list.numbers.begin() + list.count};
}

// Maps a unit class to its compute function. Any other class, such as that of loads, has none, and
// the caller skips it.
ComputeFunction unit_compute(isa::UnitClass c) {
  switch (c) {
    case isa::UnitClass::integer:
      return compute_integer;
    case isa::UnitClass::bitfield:
      return compute_bitfield;
    case isa::UnitClass::multiply:
      return compute_multiply;
    case isa::UnitClass::divide:
      return compute_divide;
    case isa::UnitClass::floating:
      return compute_floating;
    default:
      return nullptr;
  }
}

}  // namespace

// Each use lists the destination, first source and second source as register and width. A width of
// 2 adds the next register, wrapping from 31 to 0. The free list expands the three in that order
// and keeps repeats, so divu.d with rd and rs1 at 31 gives 31, 0, 31, 0, 4. The control register
// is number 32. Forms without a register source keep {0, 1} in that slot, and non-compute forms
// give an empty use whose list is three zeros.
TEST(ComputeRegisters, UseAndRegistersThatMustBeFree) {
  struct Case {
    const char* what;
    isa::InstructionWord word;
    RegisterUse use;
    std::vector<int> must_be_free;
  };
  // clang-format off
  const Case cases[] = {
      {"add reg", regs(word(Form::add_reg), 3, 4, 5), {{3, 1}, {4, 1}, {5, 1}}, {3, 4, 5}},
      {"add imm has no rs2", regs(imm(Form::add_imm, 0x1F), 3, 4, 0), {{3, 1}, {4, 1}, {0, 1}},
       {3, 4, 0}},
      {"mask", regs(imm(Form::mask_imm, 7), 1, 2, 0), {{1, 1}, {2, 1}, {0, 1}}, {1, 2, 0}},
      {"ldcr reads the control register", regs(word(Form::ldcr), 2, 0, 0),
       {{2, 1}, {32, 1}, {0, 1}}, {2, 32, 0}},
      {"stcr writes it", regs(word(Form::stcr), 0, 7, 0), {{32, 1}, {7, 1}, {0, 1}},
       {32, 7, 0}},
      {"clr imm", regs(word(Form::clr_imm), 6, 7, 0).with(isa::kW5, 3).with(isa::kO5, 9),
       {{6, 1}, {7, 1}, {0, 1}}, {6, 7, 0}},
      {"rot reg", regs(word(Form::rot_reg), 6, 7, 8), {{6, 1}, {7, 1}, {8, 1}}, {6, 7, 8}},
      {"mulu.d pair", regs(word(Form::mulu_reg).with(isa::kDoubleWord, 1), 30, 1, 2),
       {{30, 2}, {1, 1}, {2, 1}}, {30, 31, 1, 2}},
      {"muls", regs(word(Form::muls_reg), 30, 1, 2), {{30, 1}, {1, 1}, {2, 1}}, {30, 1, 2}},
      {"divu.d wraps to r0", regs(word(Form::divu_reg).with(isa::kDoubleWord, 1), 31, 31, 4),
       {{31, 2}, {31, 2}, {4, 1}}, {31, 0, 31, 0, 4}},
      {"divs imm", regs(imm(Form::divs_imm, 3), 9, 10, 0), {{9, 1}, {10, 1}, {0, 1}}, {9, 10, 0}},
      {"fadd mixed", regs(float_word(Form::fadd, 1, 0, 1), 2, 4, 6), {{2, 2}, {4, 1}, {6, 2}},
       {2, 3, 4, 6, 7}},
      {"fdiv precision 3 single", regs(float_word(Form::fdiv, 3, 1, 2), 2, 4, 6),
       {{2, 1}, {4, 2}, {6, 1}}, {2, 4, 5, 6}},
      {"fcmp one word", regs(float_word(Form::fcmp, 0, 1, 1), 2, 4, 6), {{2, 1}, {4, 2}, {6, 2}},
       {2, 4, 5, 6, 7}},
      {"fcvt reads rs2 only", regs(float_word(Form::fcvt, 0, 0, 1), 2, 0, 6),
       {{2, 1}, {0, 1}, {6, 2}}, {2, 0, 6, 7}},
      {"flt", regs(float_word(Form::flt, 1, 0, 0), 2, 0, 31), {{2, 2}, {0, 1}, {31, 1}},
       {2, 3, 0, 31}},
      {"int ignores rs1", regs(float_word(Form::int_, 0, 0, 1), 2, 1, 31),
       {{2, 1}, {0, 1}, {31, 2}}, {2, 0, 31, 0}},
      {"load uses none here", regs(imm(Form::ld_imm, 0), 2, 3, 0), {}, {0, 0, 0}},
      {"not an instruction", 0, {}, {0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(register_use(c.word), c.use) << c.what;
    EXPECT_EQ(free_list(c.use), c.must_be_free) << c.what;
  }
}

// The pipeline reserves by the register use and writes back by the computed width: they must
// agree for every form, whatever its suffix and precision bits.
TEST(ComputeRegisters, ResultWidthMatchesTheReservedDestination) {
  // A fixed seed makes the random words, sources and control words the same on every run.
  std::mt19937 rng(7);
  for (const isa::OpcodeRow& row : isa::kOpcodeTable) {
    const ComputeFunction compute = unit_compute(row.unit_class);
    if (compute == nullptr) continue;
    for (int i = 0; i < 200; ++i) {
      // Opcode bits stay fixed by row.value while random bits fill everything outside row.mask, so
      // the suffix, precision and register fields all vary.
      const isa::InstructionWord w = row.value | (rng() & ~row.mask);
      const std::uint32_t control_before = rng();
      const SourceValues in{rng(), rng()};
      std::uint32_t control = control_before;
      // A null row makes the unit decode the word itself.
      const Computed r = compute(w, in, control, nullptr);
      EXPECT_EQ(r.width, register_use(w).destination.width) << row.name << std::hex << " " << w;
      // Handed the row decode finds, the unit computes the same as when it looks the word up.
      std::uint32_t control_with_row = control_before;
      // Both runs start from the same control word, so equal results and equal control words
      // afterward show that the row passed in changes nothing.
      EXPECT_EQ(compute(w, in, control_with_row, isa::find_row(w)), r) << row.name << std::hex << " " << w;
      EXPECT_EQ(control_with_row, control) << row.name << std::hex << " " << w;
    }
  }
}
