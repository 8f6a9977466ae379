// The floating-point library on its edge cases: guard-bit rounding in each mode, the library's own
// NaN, infinities in every mode, truncated denormals, and the conversions.
#include "sim/core/ieee.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using namespace core;

namespace {

enum class Op { add, sub, mul, div, compare, s2d, d2s, d2i, i2d };

// Every operation as (64-bit value, status), so one table holds them all.
DoubleResult run(Op op, std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  // Widens a 32-bit result into a DoubleResult so compare, d2s and d2i rows share the table's
  // 64-bit value column; their patterns sit in its low bits.
  const auto word = [](WordResult r) { return DoubleResult{r.value, r.status}; };
  // Only the arithmetic, compare, d2s and d2i calls receive mode; s2d and i2d take none, so their
  // rows hold one result in every mode and are marked kAll.
  switch (op) {
    case Op::add:
      return fp_add(a, b, mode);
    case Op::sub:
      return fp_sub(a, b, mode);
    case Op::mul:
      return fp_mul(a, b, mode);
    case Op::div:
      return fp_div(a, b, mode);
    case Op::compare:
      // Compare yields a word of result bits rather than a double; the table states those bits as
      // plain numbers alongside the status.
      return word(fp_compare(a, b, mode));
    case Op::s2d:
      // The single's bit pattern rides in the low 32 bits of a; b is unused by every conversion.
      return single_to_double(static_cast<std::uint32_t>(a));
    case Op::d2s:
      // Narrowing is rounded by mode, so d2s rows split one input into complementary masks where
      // the modes disagree.
      return word(double_to_single(a, mode));
    case Op::d2i:
      // Conversion to a 32-bit integer also rounds by mode; its rows pin ties, tiny magnitudes and
      // the values at and beyond 2^31.
      return word(double_to_int(a, mode));
    case Op::i2d:
      // A 32-bit integer always fits in a double's 53-bit significand, so each i2d row is exact
      // and holds in all modes.
      return int_to_double(static_cast<std::uint32_t>(a));
  }
  // Reached only when op is none of the listed enumerators; the switch returns for each one, and
  // this gives a value-initialized result.
  return {};
}

// One bit per rounding mode: EdgeCases tests bit n against the RoundingMode cast from n, so
// kNearest goes with mode 0 and kUp with mode 3, and kAll = 15 sets all four. For example
// kTowardZero | kDown is 6 and runs the row in modes 1 and 2 only.
constexpr std::uint8_t kNearest = 1, kTowardZero = 2, kDown = 4, kUp = 8, kAll = 15;

// One expectation: running op on a and b in each mode whose bit is set in modes must give exactly
// value and status. A row whose result differs between modes is written twice with complementary
// masks, as 1 + 2^-53 is.
struct Case {
  // Printed with the mode in each failure message, so it names the row that failed.
  const char* what;
  Op op;
  // For the one-operand conversions b is 0 and ignored; for the single and integer conversions
  // only the low 32 bits of a are used.
  std::uint64_t a, b;
  std::uint8_t modes;  // the rounding modes in which the row holds
  // Compared bit for bit, so the sign of a zero and a NaN's payload both count.
  std::uint64_t value;
  // The library's Status as returned; it is compared as an integer.
  Status status;
};

// Double bit patterns in the standard layout: sign bit, 11-bit exponent field biased by 1023,
// 52-bit fraction; a field of 0x3FF with zero fraction is 1.0.
constexpr std::uint64_t kOne = 0x3FF0000000000000, kMinusOne = 0xBFF0000000000000;
constexpr std::uint64_t kTwo = 0x4000000000000000, kHalf = 0x3FE0000000000000;
// 1 plus one unit in the last place, 1 + 2^-52: what rounding 1 upward produces.
constexpr std::uint64_t kOneAndUlp = 0x3FF0000000000001;
constexpr std::uint64_t kInf = 0x7FF0000000000000, kMinusInf = 0xFFF0000000000000;
// The largest finite double, exponent field 0x7FE with every fraction bit set; doubling it or
// adding it to itself overflows.
constexpr std::uint64_t kMaxDouble = 0x7FEFFFFFFFFFFFFF;
// The smallest normal, 2^-1022; results below it are denormal and, by the rows further down,
// truncated.
constexpr std::uint64_t kMinNormal = 0x0010000000000000;
// A quiet NaN with its lowest payload bit also set, which the rows expect passed through unchanged
// and distinct from the NaN the library makes, 0x7FFFFFFF00000000 in the rows.
constexpr std::uint64_t kQuietNan = 0x7FF8000000000001;
// Powers of two read off the exponent field: 0x3CA is 970 and 970 - 1023 = -53, likewise -54 and
// -56. Against 1, whose last place is 2^-52, they are a half, a quarter and a sixteenth of an ulp.
constexpr std::uint64_t kPow2m53 = 0x3CA0000000000000, kPow2m54 = 0x3C90000000000000;
// 0x3E7 is 999, so 2^-24: half the last place of a single near 1, used by the single-sum test.
constexpr std::uint64_t kPow2m56 = 0x3C70000000000000, kPow2m24 = 0x3E70000000000000;

// Worked example for the first rows: 1 + 2^-53 leaves guard bits 10, a tie, which nearest and up
// round to kOneAndUlp while toward zero and down keep 1; 2^-54 leaves 01, which only up rounds;
// 2^-56 lies below both guard bits and is dropped with no sticky bit, so every mode keeps 1. The
// denormal rows expect truncation in all modes: (2^-1022 + 2^-1074) * 0.5 gives 2^-1023, the extra
// 2^-1075 lost even in up.
const Case kCases[] = {
  // Two guard bits and no sticky bit.
    {"1 + 2^-53 ties away",    Op::add,     kOne,                      kPow2m53,                  kNearest | kUp,                 kOneAndUlp,               0 },
    {"1 + 2^-53 kept",         Op::add,     kOne,                      kPow2m53,                  kTowardZero | kDown,            kOne,                     0 },
    {"1 + 2^-54",              Op::add,     kOne,                      kPow2m54,                  kNearest | kTowardZero | kDown, kOne,                     0 },
    {"1 + 2^-54 up",           Op::add,     kOne,                      kPow2m54,                  kUp,                            kOneAndUlp,               0 },
    {"1 + 2^-56 shifted out",  Op::add,     kOne,                      kPow2m56,                  kAll,                           kOne,                     0 },
    {"-1 - 2^-54 down",        Op::sub,     kMinusOne,                 kPow2m54,                  kDown,                          0xBFF0000000000001,       0 },
    {"1.5 - 1.5 is +0",        Op::sub,     0x3FF8000000000000,        0x3FF8000000000000,        kAll,                           0,                        0 },
    {"-0 + +0",                Op::add,     0x8000000000000000,        0,                         kAll,                           0,                        0 },
    {"+0 + -0 keeps b",        Op::add,     0,                         0x8000000000000000,        kAll,                           0x8000000000000000,       0 },
    {"max + max",              Op::add,     kMaxDouble,                kMaxDouble,                kAll,                           kInf,                     23},
    {"-max - max",             Op::sub,     kMaxDouble | (1ull << 63), kMaxDouble,                kAll,                           kMinusInf,                22},
 // NaNs and infinities.
    {"inf - inf",              Op::sub,     kInf,                      kInf,                      kAll,                           0x7FFFFFFF00000000,       20},
    {"inf + -inf",             Op::add,     kInf,                      kMinusInf,                 kAll,                           0x7FFFFFFF00000000,       20},
    {"-inf + -inf",            Op::add,     kMinusInf,                 kMinusInf,                 kAll,                           kMinusInf,                22},
    {"1 - inf",                Op::sub,     kOne,                      kInf,                      kAll,                           kMinusInf,                22},
    {"NaN a passes",           Op::add,     kQuietNan,                 kInf,                      kAll,                           kQuietNan,                20},
    {"NaN b of sub flips",     Op::sub,     kOne,                      kQuietNan,                 kAll,                           kQuietNan | (1ull << 63), 20},
    {"0 * inf",                Op::mul,     0,                         kInf,                      kAll,                           kInf,                     23},
    {"-0 * inf",               Op::mul,     0x8000000000000000,        kInf,                      kAll,                           kMinusInf,                22},
    {"max * 2",                Op::mul,     kMaxDouble,                kTwo,                      kAll,                           kInf,                     23},
    {"max * -2",               Op::mul,     kMaxDouble,                0xC000000000000000,        kAll,                           kMinusInf,                22},
    {"-1 * 0",                 Op::mul,     kMinusOne,                 0,                         kAll,                           0x8000000000000000,       0 },
    {"1 / 0",                  Op::div,     kOne,                      0,                         kAll,                           kInf,                     21},
    {"-1 / 0",                 Op::div,     kMinusOne,                 0,                         kAll,                           kMinusInf,                21},
    {"0 / 0",                  Op::div,     0,                         0,                         kAll,                           0x7FFFFFFF00000000,       21},
    {"inf / 0",                Op::div,     kInf,                      0,                         kAll,                           kInf,                     21},
    {"inf / inf",              Op::div,     kInf,                      kMinusInf,                 kAll,                           0x7FFFFFFF00000000,       20},
    {"-1 / inf",               Op::div,     kMinusOne,                 kInf,                      kAll,                           0,                        0 },
    {"-inf / 2",               Op::div,     kMinusInf,                 kTwo,                      kAll,                           kMinusInf,                22},
    {"0 / -2",                 Op::div,     0,                         0xC000000000000000,        kAll,                           0x8000000000000000,       0 },
    {"1 / NaN",                Op::div,     kOne,                      kQuietNan,                 kAll,                           kQuietNan,                20},
 // Denormal results are truncated, never rounded; one too small is +0 whatever its sign.
    {"2^-1022 / 2",            Op::div,     kMinNormal,                kTwo,                      kAll,                           0x0008000000000000,       0 },
    {"3 * 2^-1074 * 2",        Op::mul,     3,                         kTwo,                      kAll,                           6,                        0 },
    {"denormal truncated",     Op::mul,     kMinNormal + 1,            kHalf,                     kAll,                           0x0008000000000000,       0 },
    {"-2^-1074 / 2",           Op::div,     0x8000000000000001,        kTwo,                      kAll,                           0,                        0 },
    {"max / 2^-1074",          Op::div,     kMaxDouble,                1,                         kAll,                           kInf,                     23},
 // A mantissa quotient below one is shifted up with a zero guard bit: even mode 3 keeps it.
    {"1 / 3",                  Op::div,     kOne,                      0x4008000000000000,        kAll,                           0x3FD5555555555555,       0 },
    {"1.75 / 1.5 up",          Op::div,     0x3FFC000000000000,        0x3FF8000000000000,        kNearest | kUp,
     0x3FF2AAAAAAAAAAAB,                                                                                                                                    0 },
    {"1.75 / 1.5 kept",        Op::div,     0x3FFC000000000000,        0x3FF8000000000000,        kTowardZero | kDown,
     0x3FF2AAAAAAAAAAAA,                                                                                                                                    0 },
 // Comparison bits.
    {"cmp 1 2",                Op::compare, kOne,                      kTwo,                      kAll,                           0x34,                     0 },
    {"cmp 2 1",                Op::compare, kTwo,                      kOne,                      kAll,                           0x4C,                     0 },
    {"cmp 1 1",                Op::compare, kOne,                      kOne,                      kAll,                           0x52,                     0 },
    {"cmp +0 -0",              Op::compare, 0,                         0x8000000000000000,        kAll,                           0x52,                     0 },
    {"cmp NaN 1",              Op::compare, kQuietNan,                 kOne,                      kAll,                           1,                        20},
    {"cmp inf inf",            Op::compare, kInf,                      kInf,                      kAll,                           1,                        20},
    {"cmp -inf 1",             Op::compare, kMinusInf,                 kOne,                      kAll,                           0x34,                     0 },
    {"cmp inf -inf",           Op::compare, kInf,                      kMinusInf,                 kAll,                           0x4C,                     0 },
    {"cmp max -max",           Op::compare, kMaxDouble,                kMaxDouble | (1ull << 63), kAll,                           0x4C,                     0 },
    {"cmp tiny 0",             Op::compare, 1,                         0,                         kAll,                           0x4C,                     0 },
 // Conversions.
    {"s2d negative NaN",       Op::s2d,     0xFFC00000,                0,                         kAll,                           0x7FF8000000000000,       20},
    {"s2d -inf",               Op::s2d,     0xFF800000,                0,                         kAll,                           kMinusInf,                22},
    {"s2d -0",                 Op::s2d,     0x80000000,                0,                         kAll,                           0x8000000000000000,       0 },
    {"s2d 1",                  Op::s2d,     0x3F800000,                0,                         kAll,                           kOne,                     0 },
    {"s2d 2^-149",             Op::s2d,     0x00000001,                0,                         kAll,                           0x36A0000000000000,       0 },
    {"s2d -2^-127",            Op::s2d,     0x80400000,                0,                         kAll,                           0xB800000000000000,       0 },
    {"d2s 3.5e38",             Op::d2s,     0x47F074F8C4D3CD7B,        0,                         kAll,                           0x7F800000,               23},
    {"d2s 1e-46",              Op::d2s,     0x366244CE242C5561,        0,                         kAll,                           0,                        0 },
    {"d2s -1e-46",             Op::d2s,     0xB66244CE242C5561,        0,                         kAll,                           0x80000000,               0 },
    {"d2s negative NaN",       Op::d2s,     0xFFF8000000000000,        0,                         kAll,                           0x7FFFFFFF,               20},
    {"d2s -inf",               Op::d2s,     kMinusInf,                 0,                         kAll,                           0xFF800000,               22},
    {"d2s 1 + 2^-24",          Op::d2s,     0x3FF0000010000000,        0,                         kNearest | kUp,                 0x3F800001,               0 },
    {"d2s 1 + 2^-24 kept",     Op::d2s,     0x3FF0000010000000,        0,                         kTowardZero | kDown,            0x3F800000,               0 },
    {"d2s low bits dropped",   Op::d2s,     0x3FF0000000400000,        0,                         kAll,                           0x3F800000,               0 },
    {"d2s rounds to inf",      Op::d2s,     0x47EFFFFFF0000000,        0,                         kNearest | kUp,                 0x7F800000,               23},
    {"d2s stays max",          Op::d2s,     0x47EFFFFFF0000000,        0,                         kTowardZero | kDown,            0x7F7FFFFF,               0 },
    {"d2s denormal truncated", Op::d2s,     0x36A8000000000000,        0,                         kAll,                           0x00000001,               0 },
    {"d2s -2^-127",            Op::d2s,     0xB800000000000000,        0,                         kAll,                           0x80400000,               0 },
    {"d2i 2.5",                Op::d2i,     0x4004000000000000,        0,                         kNearest,                       3,                        0 },
    {"d2i -2.5",               Op::d2i,     0xC004000000000000,        0,                         kNearest,                       0xFFFFFFFD,               0 },
    {"d2i 2147483647.5",       Op::d2i,     0x41DFFFFFFFE00000,        0,                         kNearest,                       0x80000000,               0 },
    {"d2i 2147483647.5 kept",  Op::d2i,     0x41DFFFFFFFE00000,        0,                         kTowardZero,                    0x7FFFFFFF,               0 },
    {"d2i -2147483648.5",      Op::d2i,     0xC1E0000000100000,        0,                         kAll,                           0x80000000,               0 },
    {"d2i -(2^31 + 2^11)",     Op::d2i,     0xC1E0000100000000,        0,                         kAll,                           0,                        22},
    {"d2i 2^31",               Op::d2i,     0x41E0000000000000,        0,                         kAll,                           0,                        23},
    {"d2i -inf",               Op::d2i,     kMinusInf,                 0,                         kAll,                           0,                        23},
    {"d2i NaN",                Op::d2i,     kQuietNan,                 0,                         kAll,                           0,                        20},
    {"d2i 0.3 up",             Op::d2i,     0x3FD3333333333333,        0,                         kUp,                            1,                        0 },
    {"d2i 2.1 up",             Op::d2i,     0x4000CCCCCCCCCCCD,        0,                         kUp,                            2,                        0 },
    {"d2i 2.25 up",            Op::d2i,     0x4002000000000000,        0,                         kUp,                            3,                        0 },
    {"d2i 0 up",               Op::d2i,     0,                         0,                         kAll,                           0,                        0 },
    {"d2i -0.3 down",          Op::d2i,     0xBFD3333333333333,        0,                         kDown,                          0xFFFFFFFF,               0 },
    {"d2i 0.125 up",           Op::d2i,     0x3FC0000000000000,        0,                         kUp,                            1,                        0 },
    {"d2i 2^-1074 up",         Op::d2i,     1,                         0,                         kUp,                            1,                        0 },
    {"d2i 2^-1074",            Op::d2i,     1,                         0,                         kNearest | kTowardZero | kDown, 0,                        0 },
    {"d2i 0.5",                Op::d2i,     kHalf,                     0,                         kNearest,                       1,                        0 },
    {"d2i -1.75 down",         Op::d2i,     0xBFFC000000000000,        0,                         kDown,                          0xFFFFFFFE,               0 },
    {"d2i -1.75 toward zero",  Op::d2i,     0xBFFC000000000000,        0,                         kTowardZero,                    0xFFFFFFFF,               0 },
    {"i2d -2^31",              Op::i2d,     0x80000000,                0,                         kAll,                           0xC1E0000000000000,       0 },
    {"i2d 2^31 - 1",           Op::i2d,     0x7FFFFFFF,                0,                         kAll,                           0x41DFFFFFFFC00000,       0 },
    {"i2d -1",                 Op::i2d,     0xFFFFFFFF,                0,                         kAll,                           kMinusOne,                0 },
    {"i2d 0",                  Op::i2d,     0,                         0,                         kAll,                           0,                        0 },
};

}  // namespace

// Each row runs once for every mode its mask selects, so a row marked kUp alone makes a single
// call and a kAll row makes four.
TEST(Ieee, EdgeCases) {
  for (const Case& c : kCases) {
    for (unsigned mode = 0; mode < 4; ++mode) {
      // Skips modes whose bit is clear; those modes are covered by a sibling row with the
      // complementary mask, or left unchecked.
      if ((c.modes & (1u << mode)) == 0) continue;
      // The cast assumes the RoundingMode values are 0 to 3 in the order of the mask bits.
      const DoubleResult r = run(c.op, c.a, c.b, static_cast<RoundingMode>(mode));
      // The message repeats the result in hex beside the row name and mode, since the table writes
      // values as hex patterns.
      EXPECT_EQ(r.value, c.value) << c.what << " in mode " << mode << std::hex << ": got 0x"
                                  << r.value;
      // Both statuses are widened to int so they compare and print as plain numbers.
      EXPECT_EQ(int{r.status}, int{c.status}) << c.what << " in mode " << mode;
    }
  }
}

// A single-precision sum goes through doubles: exact there, then rounded once to single.
TEST(Ieee, SingleSumRoundsOnceFromTheExactDouble) {
  // Widening 1.0 from single; single_to_double takes no mode, so this step cannot round.
  const DoubleResult one = single_to_double(0x3F800000);
  const DoubleResult tiny = single_to_double(0x33800000);  // 2^-24
  // Stops the test here if the widening is not exact, since the tie below depends on tiny being
  // exactly 2^-24.
  ASSERT_EQ(tiny.value, kPow2m24);
  // In double the sum 1 + 2^-24 is exact, pattern 0x3FF0000010000000, the same input as the d2s 1
  // + 2^-24 rows, so no rounding happens in this step.
  const DoubleResult sum = fp_add(one.value, tiny.value, RoundingMode::nearest);
  // 2^-24 is exactly half of single's last place 2^-23 near 1, so the single rounding in nearest
  // meets a tie and goes up to 1 + 2^-23, pattern 0x3F800001, with status 0.
  EXPECT_EQ(double_to_single(sum.value, RoundingMode::nearest), (WordResult{0x3F800001, 0}));
}
