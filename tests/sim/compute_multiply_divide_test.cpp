// What the multiply and divide instructions compute: the signed overflow rules, FV, division by
// zero, and the halving rule of divu.d.
#include <gtest/gtest.h>

#include "compute_test_words.hpp"
#include "sim/core/compute.hpp"

using namespace core;
using isa::Form;

namespace {

// Control-word flag bits. kMuluD and kDivuD set the double-word suffix, and their cases expect
// width 2 and a 64-bit result.
constexpr std::uint32_t FV = kOverflowFlag, FC = kCarryFlag;
const TestWord kMuls = word(Form::muls_reg), kMulu = word(Form::mulu_reg);
const TestWord kMuluD = word(Form::mulu_reg).with(isa::kDoubleWord, 1);
const TestWord kDivs = word(Form::divs_reg), kDivu = word(Form::divu_reg);
const TestWord kDivuD = word(Form::divu_reg).with(isa::kDoubleWord, 1);

}  // namespace

// muls sets FV when the product leaves the signed 32-bit range and clears it otherwise: 0x10000 *
// 0x8000 = 2^31 overflows, while 0x10000 * -0x8000 = -2^31 fits. FC is left as it was. mulu keeps
// the low word (0xFFFFFFFF squared gives 1) and touches no flag. An immediate's bit 8 is no .d, so
// 0x01000000 * 0x100 gives the low word 0 at width 1.
TEST(ComputeMultiply, SignedOverflowAndWidths) {
  // clang-format off
  const ComputeCase cases[] = {
      {"muls min * 1", kMuls, 0x80000000, 1, FV, 0x80000000, kNormal, 0},
      {"muls min * -1", kMuls, 0x80000000, 0xFFFFFFFF, 0, 0x80000000, kIntegerOverflow, FV},
      {"muls 2^31 positive", kMuls, 0x10000, 0x8000, 0, 0x80000000, kIntegerOverflow, FV},
      {"muls -2^31", kMuls, 0x10000, 0xFFFF8000, FV, 0x80000000, kNormal, 0},
      {"muls high word", kMuls, 0x10000, 0x10000, 0, 0, kIntegerOverflow, FV},
      {"muls -3 * 5", kMuls, 0xFFFFFFFD, 5, 0, 0xFFFFFFF1, kNormal, 0},
      {"muls -3 * -5", kMuls, 0xFFFFFFFD, 0xFFFFFFFB, 0, 15, kNormal, 0},
      {"muls 0 * -5", kMuls, 0, 0xFFFFFFFB, FC, 0, kNormal, FC},
      {"mulu low word", kMulu, 0xFFFFFFFF, 0xFFFFFFFF, FV | FC, 1, kNormal, FV | FC},
      {"mulu.d", kMuluD, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFE00000001, kNormal, 0, 2},
      {"mulu imm zero-extended", imm(Form::mulu_imm, 0xFFFF), 0x10001, 0, 0, 0xFFFFFFFF, kNormal,
       0},
      {"mulu imm bit 8 is no .d", imm(Form::mulu_imm, 0x0100), 0x01000000, 0, 0, 0, kNormal, 0},
  };
  // clang-format on
  check_cases(compute_multiply, cases);
}

// divs truncates toward zero (-7 / 2 = -3) and writes FV. It sets FV with kIntegerOverflow for min
// / -1, and with kDivideByZero for a zero divisor, giving result 0. divu never changes FV. For
// divu.d the cases expect 0xFFFFFFFFFFFFFFFF / 3 to give 0x5555555555555554, one below the exact
// quotient, while 0x8000000000000000 / 2 stays exact.
TEST(ComputeDivide, SignsZeroOverflowAndHalving) {
  // clang-format off
  const ComputeCase cases[] = {
      {"divs -7 / 2", kDivs, 0xFFFFFFF9, 2, FV, 0xFFFFFFFD, kNormal, 0},
      {"divs 7 / -2", kDivs, 7, 0xFFFFFFFE, 0, 0xFFFFFFFD, kNormal, 0},
      {"divs -7 / -2", kDivs, 0xFFFFFFF9, 0xFFFFFFFE, 0, 3, kNormal, 0},
      {"divs imm -1", imm(Form::divs_imm, 0xFFFF), 10, 0, 0, 0xFFFFFFF6, kNormal, 0},
      {"divu imm 65535", imm(Form::divu_imm, 0xFFFF), 196605, 0, 0, 3, kNormal, 0},
      {"divs min / -1", kDivs, 0x80000000, 0xFFFFFFFF, 0, 0, kIntegerOverflow, FV},
      {"divs min / 1", kDivs, 0x80000000, 1, 0, 0x80000000, kNormal, 0},
      {"divs by zero", kDivs, 5, 0, 0, 0, kDivideByZero, FV},
      {"divs imm by zero", imm(Form::divs_imm, 0), 5, 0, 0, 0, kDivideByZero, FV},
      {"divu by zero keeps FV clear", kDivu, 5, 0, 0, 0, kDivideByZero, 0},
      {"divu by zero keeps FV set", kDivu, 5, 0, FV, 0, kDivideByZero, FV},
      {"divu imm by zero", imm(Form::divu_imm, 0), 5, 0, 0, 0, kDivideByZero, 0},
      {"divu unsigned", kDivu, 0xFFFFFFFF, 0x10, FV, 0x0FFFFFFF, kNormal, FV},
      {"divu.d", kDivuD, 0x0000000100000000, 2, 0, 0x0000000080000000, kNormal, 0, 2},
      {"divu.d halves", kDivuD, 0xFFFFFFFFFFFFFFFF, 3, 0, 0x5555555555555554, kNormal, 0, 2},
      {"divu.d halving exact", kDivuD, 0x8000000000000000, 2, 0, 0x4000000000000000, kNormal, 0, 2},
      {"divu.d by zero", kDivuD, 0x0000000100000000, 0, FV, 0, kDivideByZero, FV, 2},
  };
  // clang-format on
  check_cases(compute_divide, cases);
}
