// The floating-point library against a second, independent formulation over millions of random
// operands: exact values decoded from the bit patterns, exact wide-integer arithmetic, then the
// machine's rounding rule applied once to the exact result. Where the machine drops bits before
// rounding (aligning the smaller addend, a quotient below one), the reference drops them too.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "sim/core/ieee.hpp"

using namespace core;

namespace {

// Millions of operand pairs per test in the release build; a sanitizer build checks fewer.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kScale = 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kScale = 20;
#else
constexpr long kScale = 1;
#endif
#else
constexpr long kScale = 1;
#endif
constexpr long kPairs = 3'000'000 / kScale;

using Wide = unsigned __int128;

// ---- The reference ----

// A finite value exactly: (-1)^negative * significand * 2^exponent.
struct Exact {
  bool negative;
  Wide significand;
  int exponent;
};

Exact exact_double(std::uint64_t d) {
  const bool negative = (d >> 63) != 0;
  const int field = static_cast<int>((d >> 52) & 0x7FF);
  const std::uint64_t fraction = d & ((std::uint64_t{1} << 52) - 1);
  if (field == 0) return {negative, fraction, -1074};
  return {negative, fraction | (std::uint64_t{1} << 52), field - 1075};
}

Exact exact_single(std::uint32_t s) {
  const bool negative = (s >> 31) != 0;
  const int field = static_cast<int>((s >> 23) & 0xFF);
  const std::uint32_t fraction = s & 0x7FFFFF;
  if (field == 0) return {negative, fraction, -149};
  return {negative, fraction | (1u << 23), field - 150};
}

int bit_width(Wide v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(v));
}

// floor(log2 |x|) for x != 0.
int top_exponent(const Exact& x) { return x.exponent + bit_width(x.significand) - 1; }

// floor(|x| / 2^grid); the callers keep the result within 128 bits.
Wide on_grid(const Exact& x, int grid) {
  if (x.exponent >= grid) return x.significand << (x.exponent - grid);
  const int shift = grid - x.exponent;
  return shift >= 128 ? 0 : x.significand >> shift;
}

struct Format {
  int precision;  // significand bits, the leading one included
  int min_exponent, max_exponent, bias, bits;
  bool zero_keeps_sign;  // an underflow to zero keeps the sign (single) or gives +0 (double)
};
constexpr Format kDouble{53, -1022, 1023, 1023, 64, false};
constexpr Format kSingle{24, -126, 127, 127, 32, true};

DoubleResult infinity_of(const Format& f, bool negative) {
  const std::uint64_t sign = negative ? std::uint64_t{1} << (f.bits - 1) : 0;
  const std::uint64_t field = (std::uint64_t{1} << (f.bits - f.precision)) - 1;
  return {sign | (field << (f.precision - 1)), negative ? kFpMinusInfinity : kFpPlusInfinity};
}

// The machine's rounding of a magnitude truncated * 2^grid that is already cut to the operation's
// own grid: keep two bits below the last place of the result (dropping the rest), then decide
// from those two bits alone. A denormal result is cut from the rounded normal one.
DoubleResult round_exact(Wide truncated, int grid, bool negative, RoundingMode mode,
                         const Format& f) {
  const std::uint64_t sign = negative ? std::uint64_t{1} << (f.bits - 1) : 0;
  if (truncated == 0) return {f.zero_keeps_sign ? sign : 0, kFpOk};
  int exponent = grid + bit_width(truncated) - 1;
  const int quarter = exponent - f.precision - 1;  // a quarter of the last place
  const Wide quarters =
      grid <= quarter ? truncated >> (quarter - grid) : truncated << (grid - quarter);
  Wide m = quarters >> 2;
  const unsigned guard = static_cast<unsigned>(quarters & 3);
  bool up = false;
  switch (mode) {
    case RoundingMode::nearest:
      up = guard >= 2;
      break;
    case RoundingMode::toward_zero:
      break;
    case RoundingMode::down:
      up = negative && guard != 0;
      break;
    case RoundingMode::up:
      up = !negative && guard != 0;
      break;
  }
  m += up;
  if (m == Wide{1} << f.precision) {
    m >>= 1;
    ++exponent;
  }
  if (exponent > f.max_exponent) return infinity_of(f, negative);
  if (exponent < f.min_exponent) {
    const int shift = f.min_exponent - exponent;
    m = shift >= 128 ? 0 : m >> shift;
    if (m == 0) return {f.zero_keeps_sign ? sign : 0, kFpOk};
    return {sign | static_cast<std::uint64_t>(m), kFpOk};
  }
  const auto fraction =
      static_cast<std::uint64_t>(m) & ((std::uint64_t{1} << (f.precision - 1)) - 1);
  return {sign | (static_cast<std::uint64_t>(exponent + f.bias) << (f.precision - 1)) | fraction,
          kFpOk};
}

bool nan64(std::uint64_t d) { return (d & 0x7FF0000000000000) == 0x7FF0000000000000 && (d << 12); }
bool inf64(std::uint64_t d) { return (d << 1) == 0xFFE0000000000000; }
bool zero64(std::uint64_t d) { return (d << 1) == 0; }
bool neg64(std::uint64_t d) { return (d >> 63) != 0; }
Status inf_status(bool negative) { return negative ? kFpMinusInfinity : kFpPlusInfinity; }
constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
constexpr std::uint64_t kNan = 0x7FFFFFFF00000000;

DoubleResult ref_add(std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  if (nan64(a)) return {a, kFpInvalid};
  if (nan64(b)) return {b, kFpInvalid};
  if (inf64(a) && inf64(b) && neg64(a) != neg64(b)) return {kNan, kFpInvalid};
  if (inf64(a)) return {a, inf_status(neg64(a))};
  if (inf64(b)) return {b, inf_status(neg64(b))};
  if (zero64(a)) return {b, kFpOk};
  if (zero64(b)) return {a, kFpOk};
  const Exact x = exact_double(a), y = exact_double(b);
  // Both addends on the quarter-ulp grid of the larger one: the smaller loses what lies below.
  const int grid = std::max(top_exponent(x), top_exponent(y)) - 54;
  const __int128 sum = (x.negative ? -1 : 1) * static_cast<__int128>(on_grid(x, grid)) +
                       (y.negative ? -1 : 1) * static_cast<__int128>(on_grid(y, grid));
  return round_exact(static_cast<Wide>(sum < 0 ? -sum : sum), grid, sum < 0, mode, kDouble);
}

DoubleResult ref_mul(std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  const bool negative = neg64(a) != neg64(b);
  if (nan64(a)) return {a, kFpInvalid};
  if (nan64(b)) return {b, kFpInvalid};
  if (inf64(a) || inf64(b)) return infinity_of(kDouble, negative);
  if (zero64(a) || zero64(b)) return {negative ? kSign : 0, kFpOk};
  const Exact x = exact_double(a), y = exact_double(b);
  return round_exact(x.significand * y.significand, x.exponent + y.exponent, negative, mode,
                     kDouble);
}

DoubleResult ref_div(std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  const bool negative = neg64(a) != neg64(b);
  if (nan64(a)) return {a, kFpInvalid};
  if (nan64(b)) return {b, kFpInvalid};
  if (zero64(b)) return {zero64(a) ? kNan : infinity_of(kDouble, negative).value, kFpDivideByZero};
  if (inf64(a) && inf64(b)) return {kNan, kFpInvalid};
  if (inf64(b)) return {0, kFpOk};
  if (inf64(a)) return infinity_of(kDouble, negative);
  if (zero64(a)) return {negative ? kSign : 0, kFpOk};
  const Exact x = exact_double(a), y = exact_double(b);
  // The quotient is cut on the grid fixed by the operands' exponents, even when it is below one.
  const int grid = top_exponent(x) - top_exponent(y) - 54;
  const int shift = x.exponent - y.exponent - grid;
  return round_exact((x.significand << shift) / y.significand, grid, negative, mode, kDouble);
}

// Finite values and infinities in the order of their values; +0 and -0 share a key.
__int128 order_key(std::uint64_t d) {
  const auto magnitude = static_cast<__int128>(d & ~kSign);
  return neg64(d) ? -magnitude : magnitude;
}

WordResult ref_compare(std::uint64_t a, std::uint64_t b) {
  if (nan64(a) || nan64(b) || (inf64(a) && inf64(b) && neg64(a) == neg64(b))) {
    return {kCompareUnordered, kFpInvalid};
  }
  const __int128 ka = order_key(a), kb = order_key(b);
  return {ka < kb ? kCompareLess : ka > kb ? kCompareGreater : kCompareEqual, kFpOk};
}

DoubleResult ref_single_to_double(std::uint32_t s) {
  const bool negative = (s >> 31) != 0;
  if ((s << 1) == 0) return {negative ? kSign : 0, kFpOk};
  if ((s & 0x7F800000) == 0x7F800000) {
    if ((s & 0x7FFFFF) == 0) return infinity_of(kDouble, negative);
    return {0x7FF0000000000000 | (std::uint64_t{s & 0x7FFFFF} << 29), kFpInvalid};
  }
  const Exact x = exact_single(s);
  return round_exact(x.significand, x.exponent, negative, RoundingMode::toward_zero, kDouble);
}

WordResult word(DoubleResult r) { return {static_cast<std::uint32_t>(r.value), r.status}; }

WordResult ref_double_to_single(std::uint64_t d, RoundingMode mode) {
  if (zero64(d)) return {neg64(d) ? 0x80000000u : 0u, kFpOk};
  if (nan64(d)) return {kSingleNan, kFpInvalid};
  if (inf64(d)) return word(infinity_of(kSingle, neg64(d)));
  const Exact x = exact_double(d);
  // Only the 23 high fraction bits and two more survive.
  const int grid = top_exponent(x) - 25;
  return word(round_exact(on_grid(x, grid), grid, x.negative, mode, kSingle));
}

WordResult ref_double_to_int(std::uint64_t d, RoundingMode mode) {
  if (nan64(d)) return {0, kFpInvalid};
  if (inf64(d)) return {0, kFpPlusInfinity};
  if (zero64(d)) return {0, kFpOk};
  const Exact x = exact_double(d);
  if (top_exponent(x) >= 31) {
    // Magnitudes in [2^31, 2^31 + 2^11) convert to the most negative integer when negative.
    if (x.negative && top_exponent(x) == 31 && on_grid(x, 11) == (Wide{1} << 20)) {
      return {0x80000000u, kFpOk};
    }
    return {0, inf_status(x.negative)};
  }
  // Four times the magnitude, truncated; below a quarter a single quarter bit remains.
  const Wide quarters = top_exponent(x) >= -2 ? on_grid(x, -2) : 1;
  Wide m = quarters >> 2;
  const unsigned guard = static_cast<unsigned>(quarters & 3);
  if ((mode == RoundingMode::nearest && guard >= 2) ||
      (mode == RoundingMode::down && x.negative && guard != 0) ||
      (mode == RoundingMode::up && !x.negative && guard != 0)) {
    ++m;
  }
  const auto magnitude = static_cast<std::uint32_t>(m);
  return {x.negative ? 0u - magnitude : magnitude, kFpOk};
}

DoubleResult ref_int_to_double(std::uint32_t i) {
  const bool negative = (i >> 31) != 0;
  const std::uint32_t magnitude = negative ? 0u - i : i;
  return round_exact(magnitude, 0, negative, RoundingMode::nearest, kDouble);
}

// ---- Operands ----

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t bits() { return rng_(); }
  unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  RoundingMode mode() { return static_cast<RoundingMode>(below(4)); }

  // Fractions with long runs of ones or zeros make carries and exact ties likely.
  std::uint64_t fraction() {
    constexpr std::uint64_t kMask = (std::uint64_t{1} << 52) - 1;
    switch (below(6)) {
      case 0:
        return (rng_() & rng_() & rng_()) & kMask;
      case 1:
        return (rng_() | rng_() | rng_()) & kMask;
      case 2:
        return kMask >> below(53);
      case 3:
        return (kMask << below(53)) & kMask;
      default:
        return rng_() & kMask;
    }
  }

  std::uint64_t with_field(std::uint64_t d, int field) {
    return (d & ~(std::uint64_t{0x7FF} << 52)) | (std::uint64_t(field) << 52);
  }
  static int field_of(std::uint64_t d) { return static_cast<int>((d >> 52) & 0x7FF); }

  std::uint64_t any_double() {
    const std::uint64_t sign = rng_() & kSign;
    int field;
    std::uint64_t fraction = this->fraction();
    switch (below(16)) {
      case 0:
        return sign;  // a zero
      case 1:
        return sign | 0x7FF0000000000000;  // an infinity
      case 2:
        return sign | 0x7FF0000000000000 | (fraction | 1);  // a NaN
      case 3:
      case 4:
        return sign | (fraction >> below(52));  // a denormal
      case 5:
        field = 2046 - static_cast<int>(below(8));
        break;  // near overflow
      case 6:
        field = 1 + static_cast<int>(below(8));
        break;  // near underflow
      case 7:
        field = 1023 + static_cast<int>(below(64)) - 32;
        break;
      default:
        field = 1 + static_cast<int>(below(2046));
        break;
    }
    return sign | (std::uint64_t(field) << 52) | fraction;
  }

  enum class Pairing { sum, product, quotient };

  // The second operand, often with an exponent chosen against the first: close to it (sums that
  // cancel or round), or putting the result at the edges of the range (products, quotients).
  std::uint64_t partner(std::uint64_t a, Pairing pairing) {
    const std::uint64_t b = any_double();
    const int fa = field_of(a);
    if (fa == 0 || fa == 2047 || field_of(b) == 0 || field_of(b) == 2047 || below(4) == 0) {
      return b;
    }
    const int delta = static_cast<int>(below(121)) - 60;
    const bool high = below(2) == 0;
    int field = 0;
    switch (pairing) {
      case Pairing::sum:
        field = fa + delta;
        break;
      case Pairing::product:
        field = (high ? 3069 - fa : 1024 - fa) + delta / 4;
        break;
      case Pairing::quotient:
        field = (high ? fa - 1023 : fa + 1022) + delta / 4;
        break;
    }
    if (field < 1 || field > 2046) return b;
    return with_field(b, field);
  }

 private:
  std::mt19937_64 rng_;
};

// Collects mismatches and shows the first few.
class Mismatches {
 public:
  void check(bool same, const char* op, std::uint64_t a, std::uint64_t b, RoundingMode mode,
             std::uint64_t got, Status got_status, std::uint64_t want, Status want_status) {
    if (same) return;
    if (++count_ <= 10) {
      char line[200];
      std::snprintf(line, sizeof line,
                    "%s(0x%016llx, 0x%016llx) mode %d: got 0x%016llx/%d, want 0x%016llx/%d", op,
                    static_cast<unsigned long long>(a), static_cast<unsigned long long>(b),
                    static_cast<int>(mode), static_cast<unsigned long long>(got), got_status,
                    static_cast<unsigned long long>(want), want_status);
      ADD_FAILURE() << line;
    }
  }
  void check(const char* op, std::uint64_t a, std::uint64_t b, RoundingMode mode, DoubleResult got,
             DoubleResult want) {
    check(got == want, op, a, b, mode, got.value, got.status, want.value, want.status);
  }
  void check(const char* op, std::uint64_t a, std::uint64_t b, RoundingMode mode, WordResult got,
             WordResult want) {
    check(got == want, op, a, b, mode, got.value, got.status, want.value, want.status);
  }
  long count() const { return count_; }

 private:
  long count_ = 0;
};

using BinaryOperation = DoubleResult (*)(std::uint64_t, std::uint64_t, RoundingMode);

// Runs the operation and its reference over random pairs in random rounding modes.
long mismatches(std::uint64_t seed, Operands::Pairing pairing, const char* name,
                BinaryOperation operation, BinaryOperation reference) {
  Operands gen(seed);
  Mismatches bad;
  for (long i = 0; i < kPairs; ++i) {
    const std::uint64_t a = gen.any_double();
    const std::uint64_t b = gen.partner(a, pairing);
    const RoundingMode mode = gen.mode();
    bad.check(name, a, b, mode, operation(a, b, mode), reference(a, b, mode));
  }
  return bad.count();
}

}  // namespace

TEST(IeeeProperty, AddAndSubtractMatchTheExactSumOnTheLargerOperandsGrid) {
  EXPECT_EQ(mismatches(1, Operands::Pairing::sum, "fp_add", fp_add, ref_add), 0);
  const BinaryOperation ref_sub = [](std::uint64_t a, std::uint64_t b, RoundingMode mode) {
    return ref_add(a, b ^ kSign, mode);
  };
  EXPECT_EQ(mismatches(2, Operands::Pairing::sum, "fp_sub", fp_sub, ref_sub), 0);
}

TEST(IeeeProperty, MultiplyMatchesTheExactProduct) {
  EXPECT_EQ(mismatches(3, Operands::Pairing::product, "fp_mul", fp_mul, ref_mul), 0);
}

TEST(IeeeProperty, DivideMatchesTheExactQuotientOnTheOperandsGrid) {
  EXPECT_EQ(mismatches(4, Operands::Pairing::quotient, "fp_div", fp_div, ref_div), 0);
}

TEST(IeeeProperty, CompareMatchesTheOrderOfTheExactValues) {
  Operands gen(5);
  Mismatches bad;
  for (long i = 0; i < kPairs; ++i) {
    const std::uint64_t a = gen.any_double();
    // Equal values and neighbours too, where a lost bit would show.
    std::uint64_t b = gen.partner(a, Operands::Pairing::sum);
    if (gen.below(4) == 0) b = a + gen.below(3) - 1;
    const RoundingMode mode = gen.mode();
    bad.check("fp_compare", a, b, mode, fp_compare(a, b, mode), ref_compare(a, b));
  }
  EXPECT_EQ(bad.count(), 0);
}

TEST(IeeeProperty, ConversionsMatchTheExactValues) {
  Operands gen(6);
  Mismatches bad;
  for (long i = 0; i < kPairs; ++i) {
    const RoundingMode mode = gen.mode();
    std::uint64_t d = gen.any_double();
    // Half of the doubles near the single range or the integer range.
    if (gen.below(2) == 0 && Operands::field_of(d) != 0 && Operands::field_of(d) != 2047) {
      d = gen.with_field(d, gen.below(2) == 0 ? 1023 + static_cast<int>(gen.below(300)) - 160
                                              : 1023 + static_cast<int>(gen.below(40)) - 6);
    }
    bad.check("double_to_single", d, 0, mode, double_to_single(d, mode),
              ref_double_to_single(d, mode));
    bad.check("double_to_int", d, 0, mode, double_to_int(d, mode), ref_double_to_int(d, mode));

    const auto s = static_cast<std::uint32_t>(gen.bits());
    bad.check("single_to_double", s, 0, mode, single_to_double(s), ref_single_to_double(s));
    // A widened single narrows back to itself in every mode (a NaN to the library's NaN).
    const WordResult back = double_to_single(single_to_double(s).value, mode);
    const bool nan = (s & 0x7F800000) == 0x7F800000 && (s & 0x7FFFFF) != 0;
    bad.check(back.value == (nan ? kSingleNan : s), "narrow(widen)", s, 0, mode, back.value,
              back.status, s, 0);

    const auto n = static_cast<std::uint32_t>(gen.bits() >> gen.below(32));
    bad.check("int_to_double", n, 0, mode, int_to_double(n), ref_int_to_double(n));
    bad.check("int(double(n))", n, 0, mode, double_to_int(int_to_double(n).value, mode),
              WordResult{n, kFpOk});
  }
  EXPECT_EQ(bad.count(), 0);
}
