// What the floating-point instructions compute: widening of single sources, narrowing to a single
// destination, the rounding mode FR, and which status a narrowed result keeps.
#include <gtest/gtest.h>

#include "compute_test_words.hpp"
#include "sim/core/compute.hpp"

using namespace core;
using isa::Form;

namespace {

// Values of the control word passed as FR. Every case here expects the control word back
// unchanged, whatever the status, so each constant serves as both control_before and
// control_after.
constexpr std::uint32_t kNearest = 0, kTowardZero = 1u << kRoundingShift;
// IEEE 754 double bit patterns of 1.0 and 2.0, with the single 1.0 below. A case's width stays 1
// unless td is 1; then it is 2 and the result is a full double.
constexpr std::uint64_t kOne = 0x3FF0000000000000, kTwo = 0x4000000000000000;
constexpr std::uint32_t kOneSingle = 0x3F800000;

}  // namespace

// 0x33800000 is 2^-24, exactly half a single unit at 1.0: under FR 0 the cases expect 0x3F800001,
// and toward zero gives 1.0. In "fadd single + double" the single 1.5 is widened without loss, so
// adding 2^-40 (0x3D70000000000000) gives 0x3FF8000000001000, which is bit 12 of the fraction. Two
// 2^127 doubles sum to 2^128, past the single range, so a single destination gets +infinity. fcmp
// with td 0 writes one word even from double sources. fcvt between equal precisions copies the
// bits, even a NaN, with status kNormal.
TEST(ComputeFloat, PrecisionsAndStatuses) {
  // clang-format off
  const ComputeCase cases[] = {
      {"fadd single 1 + 2^-24", float_word(Form::fadd, 0, 0, 0), kOneSingle, 0x33800000, kNearest,
       0x3F800001, kNormal, kNearest},
      {"fadd single with FR 1", float_word(Form::fadd, 0, 0, 0), kOneSingle, 0x33800000,
       kTowardZero, kOneSingle, kNormal, kTowardZero},
      {"precision 2 and 3 are single", float_word(Form::fadd, 2, 2, 3), kOneSingle, 0x33800000,
       kNearest, 0x3F800001, kNormal, kNearest},
      {"fadd single + double", float_word(Form::fadd, 1, 0, 1), 0x3FC00000, 0x3D70000000000000,
       kNearest, 0x3FF8000000001000, kNormal, kNearest, 2},
      {"fsub single to +0", float_word(Form::fsub, 0, 0, 0), kOneSingle, kOneSingle, kNearest, 0,
       kNormal, kNearest},
      {"fadd single NaN", float_word(Form::fadd, 0, 0, 0), 0xFFC00000, kOneSingle, kNearest,
       kSingleNan, kFpInvalid, kNearest},
      {"fadd narrowing overflows", float_word(Form::fadd, 0, 1, 1), 0x47E0000000000000,
       0x47E0000000000000, kTowardZero, 0x7F800000, kFpPlusInfinity, kTowardZero},
      {"fcmp doubles, one word", float_word(Form::fcmp, 0, 1, 1), kOne, kTwo, kNearest,
       kCompareLess, kNormal, kNearest},
      {"fcmp single against double", float_word(Form::fcmp, 0, 0, 1), kOneSingle, kOne, kNearest,
       kCompareEqual, kNormal, kNearest},
      {"fcmp unordered", float_word(Form::fcmp, 0, 1, 1), 0x7FF8000000000000, kOne, kNearest,
       kCompareUnordered, kFpInvalid, kNearest},
      {"fcvt single NaN to double", float_word(Form::fcvt, 1, 0, 0), 0, 0xFFC00000, kNearest,
       0x7FF8000000000000, kFpInvalid, kNearest, 2},
      {"fcvt single -inf to double", float_word(Form::fcvt, 1, 0, 0), 0, 0xFF800000, kNearest,
       0xFFF0000000000000, kFpMinusInfinity, kNearest, 2},
      {"fcvt double copies", float_word(Form::fcvt, 1, 0, 1), 0, 0x7FF0000000000001, kNearest,
       0x7FF0000000000001, kNormal, kNearest, 2},
      {"fcvt single copies", float_word(Form::fcvt, 0, 0, 0), 0, 0xFFC00000, kNearest,
       0xFFC00000, kNormal, kNearest},
      {"fcvt to single, nearest", float_word(Form::fcvt, 0, 0, 1), 0, 0x3FF0000010000000,
       kNearest, 0x3F800001, kNormal, kNearest},
      {"fcvt to single, toward zero", float_word(Form::fcvt, 0, 0, 1), 0, 0x3FF0000010000000,
       kTowardZero, kOneSingle, kNormal, kTowardZero},
      {"flt to single", float_word(Form::flt, 0, 0, 0), 0, 16777217, kNearest, 0x4B800001,
       kNormal, kNearest},
      {"flt to double", float_word(Form::flt, 1, 0, 0), 0, 0xFFFFFFFF, kNearest,
       0xBFF0000000000000, kNormal, kNearest, 2},
      {"int single 2.5", float_word(Form::int_, 0, 0, 0), 0, 0x40200000, kNearest, 3, kNormal,
       kNearest},
      {"int double 2.5 toward zero", float_word(Form::int_, 0, 0, 1), 0, 0x4004000000000000,
       kTowardZero, 2, kNormal, kTowardZero},
      {"int NaN", float_word(Form::int_, 0, 0, 1), 0, 0x7FF8000000000000, kNearest, 0,
       kFpInvalid, kNearest},
  };
  // clang-format on
  check_cases(compute_floating, cases);
}

// fmul and fdiv run in the multiply and divide units with the same rules.
TEST(ComputeFloat, MultiplyAndDivideUnits) {
  // clang-format off
  const ComputeCase multiply[] = {
      {"fmul single overflow", float_word(Form::fmul, 0, 0, 0), 0x7F000000, 0x7F000000,
       kTowardZero, 0x7F800000, kFpPlusInfinity, kTowardZero},
      {"fmul double", float_word(Form::fmul, 1, 1, 1), kTwo, 0x4008000000000000, kNearest,
       0x4018000000000000, kNormal, kNearest, 2},
  };
  // A single destination keeps the division's own status, not that of narrowing the infinity.
  const ComputeCase divide[] = {
      {"fdiv single by zero", float_word(Form::fdiv, 0, 0, 0), kOneSingle, 0, kNearest,
       0x7F800000, kFpDivideByZero, kNearest},
      {"fdiv double", float_word(Form::fdiv, 1, 1, 1), kOne, kTwo, kNearest, 0x3FE0000000000000,
       kNormal, kNearest, 2},
  };
  // clang-format on
  check_cases(compute_multiply, multiply);
  // Each table goes to the compute function of the unit that runs its forms. The single fmul 2^127
  // * 2^127 ends as +infinity with kFpPlusInfinity, like the narrowed fadd above.
  check_cases(compute_divide, divide);
}
