// The machine's floating-point arithmetic: two guard bits, no sticky bit, truncated denormals.
#include "sim/core/ieee.hpp"

#include <algorithm>
#include <bit>

namespace core {
namespace {

constexpr int kBias = 1023;
constexpr int kMaxExponent = 1023;
constexpr int kMinExponent = -1022;
constexpr unsigned kFieldAllOnes = 0x7FF;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kPlusInfinity = 0x7FF0000000000000;

// The working mantissa holds the leading one at bit 54, the 52 fraction bits at 2-53 and the two
// guard bits at 0-1; a sum or a product may carry up to bit 55 before it is normalized.
constexpr std::uint64_t kLeadingOne = std::uint64_t{1} << 54;
constexpr std::uint64_t kTooWide = std::uint64_t{1} << 55;
constexpr std::uint64_t kOneUlp = 4;
constexpr std::uint64_t kGuardBits = 3;

constexpr unsigned kSingleFieldAllOnes = 0xFF;
constexpr int kSingleMaxExponent = 127;
constexpr int kSingleMinExponent = -126;
constexpr std::uint32_t kSingleFractionMask = (1u << 23) - 1;
constexpr std::uint32_t kSinglePlusInfinity = 0x7F800000;

struct Fields {
  bool negative;
  unsigned exponent_field;
  std::uint64_t fraction;
};

Fields fields_of(std::uint64_t d) {
  return {(d & kDoubleSign) != 0, static_cast<unsigned>(d >> 52) & kFieldAllOnes,
          d & kFractionMask};
}

bool is_nan(std::uint64_t d) {
  const Fields f = fields_of(d);
  return f.exponent_field == kFieldAllOnes && f.fraction != 0;
}
bool is_infinite(std::uint64_t d) { return (d & ~kDoubleSign) == kPlusInfinity; }
bool is_zero(std::uint64_t d) { return (d & ~kDoubleSign) == 0; }
bool is_negative(std::uint64_t d) { return (d & kDoubleSign) != 0; }
std::uint64_t sign_bit(bool negative) { return negative ? kDoubleSign : 0; }

Status infinity_status(bool negative) { return negative ? kFpMinusInfinity : kFpPlusInfinity; }
DoubleResult infinity(bool negative) {
  return {kPlusInfinity | sign_bit(negative), infinity_status(negative)};
}
WordResult single_infinity(bool negative) {
  return {kSinglePlusInfinity | (negative ? kSingleSign : 0), infinity_status(negative)};
}

// A finite nonzero operand with its leading one at bit 54: value = mantissa * 2^(exponent - 54).
struct Working {
  bool negative;
  int exponent;
  std::uint64_t mantissa;
};

Working make_ready(std::uint64_t d) {
  const Fields f = fields_of(d);
  if (f.exponent_field != 0) {
    return {f.negative, static_cast<int>(f.exponent_field) - kBias,
            (f.fraction << 2) | kLeadingOne};
  }
  Working w{f.negative, kMinExponent, f.fraction << 2};
  while ((w.mantissa & kLeadingOne) == 0) {
    w.mantissa <<= 1;
    --w.exponent;
  }
  return w;
}

void normalize(std::uint64_t& m, int& exponent) {
  if (m == 0) return;
  while (m >= kTooWide) {
    m >>= 1;
    ++exponent;
  }
  while ((m & kLeadingOne) == 0) {
    m <<= 1;
    --exponent;
  }
}

// Only the two guard bits decide: whatever lay below them is already gone, so a tie to nearest
// always goes away from zero. The result keeps the guard bits cleared.
template <typename Mantissa>
Mantissa round(Mantissa m, bool negative, RoundingMode mode) {
  const bool half = (m & 2) != 0;
  const bool inexact = (m & kGuardBits) != 0;
  m &= ~static_cast<Mantissa>(kGuardBits);
  bool up = false;
  switch (mode) {
    case RoundingMode::nearest:
      up = half;
      break;
    case RoundingMode::toward_zero:
      break;
    case RoundingMode::down:
      up = negative && inexact;
      break;
    case RoundingMode::up:
      up = !negative && inexact;
      break;
  }
  return up ? m + static_cast<Mantissa>(kOneUlp) : m;
}

// Rounds a working mantissa and packs it. A zero comes out as +0; a result too small for a normal
// number is shifted into a denormal after rounding, and the bits it loses are simply dropped.
DoubleResult finish(std::uint64_t m, int exponent, bool negative, RoundingMode mode) {
  normalize(m, exponent);
  m = round(m, negative, mode);
  normalize(m, exponent);
  m >>= 2;
  if (m == 0) return {0, kFpOk};
  if (exponent > kMaxExponent) return infinity(negative);
  if (exponent < kMinExponent) {
    const int shift = kMinExponent - exponent;
    m = shift >= 64 ? 0 : m >> shift;
    if (m == 0) return {0, kFpOk};
    return {sign_bit(negative) | m, kFpOk};
  }
  return {sign_bit(negative) | (static_cast<std::uint64_t>(exponent + kBias) << 52) |
              (m & kFractionMask),
          kFpOk};
}

}  // namespace

DoubleResult fp_add(std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  if (is_nan(a)) return {a, kFpInvalid};
  if (is_nan(b)) return {b, kFpInvalid};
  if (is_infinite(a) && is_infinite(b)) {
    if (is_negative(a) != is_negative(b)) return {kDoubleNan, kFpInvalid};
    return {a, infinity_status(is_negative(a))};
  }
  if (is_infinite(a)) return {a, infinity_status(is_negative(a))};
  if (is_infinite(b)) return {b, infinity_status(is_negative(b))};
  if (is_zero(a)) return {b, kFpOk};
  if (is_zero(b)) return {a, kFpOk};

  Working x = make_ready(a);
  Working y = make_ready(b);
  if (x.exponent - y.exponent > 55) return {a, kFpOk};
  if (y.exponent - x.exponent > 55) return {b, kFpOk};
  // Aligning drops the low bits of the smaller operand for good: there is no sticky bit.
  if (x.exponent < y.exponent) {
    x.mantissa >>= y.exponent - x.exponent;
  } else {
    y.mantissa >>= x.exponent - y.exponent;
  }
  const int exponent = std::max(x.exponent, y.exponent);
  const std::uint64_t sum =
      (x.negative ? 0 - x.mantissa : x.mantissa) + (y.negative ? 0 - y.mantissa : y.mantissa);
  const bool negative = static_cast<std::int64_t>(sum) < 0;
  return finish(negative ? 0 - sum : sum, exponent, negative, mode);
}

DoubleResult fp_sub(std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  return fp_add(a, b ^ kDoubleSign, mode);
}

DoubleResult fp_mul(std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  const bool negative = is_negative(a) != is_negative(b);
  if (is_nan(a)) return {a, kFpInvalid};
  if (is_nan(b)) return {b, kFpInvalid};
  if (is_infinite(a) || is_infinite(b)) return infinity(negative);  // also 0 * infinity
  if (is_zero(a) || is_zero(b)) return {sign_bit(negative), kFpOk};
  const Working x = make_ready(a);
  const Working y = make_ready(b);
  // The exact product has 109 or 110 bits; its top 56 are kept and the rest truncated.
  const auto product = static_cast<unsigned __int128>(x.mantissa) * y.mantissa;
  return finish(static_cast<std::uint64_t>(product >> 54), x.exponent + y.exponent, negative, mode);
}

DoubleResult fp_div(std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  const bool negative = is_negative(a) != is_negative(b);
  if (is_nan(a)) return {a, kFpInvalid};
  if (is_nan(b)) return {b, kFpInvalid};
  if (is_zero(b)) {
    return {is_zero(a) ? kDoubleNan : kPlusInfinity | sign_bit(negative), kFpDivideByZero};
  }
  if (is_infinite(a) && is_infinite(b)) return {kDoubleNan, kFpInvalid};
  if (is_infinite(b)) return {0, kFpOk};
  if (is_infinite(a)) return infinity(negative);
  if (is_zero(a)) return {sign_bit(negative), kFpOk};
  const Working x = make_ready(a);
  const Working y = make_ready(b);
  // The remainder is dropped; a quotient below one is then shifted up with a zero guard bit.
  const auto quotient = (static_cast<unsigned __int128>(x.mantissa) << 54) / y.mantissa;
  return finish(static_cast<std::uint64_t>(quotient), x.exponent - y.exponent, negative, mode);
}

WordResult fp_compare(std::uint64_t a, std::uint64_t b, RoundingMode mode) {
  const DoubleResult difference = fp_sub(a, b, mode);
  switch (difference.status) {
    case kFpInvalid:
      return {kCompareUnordered, kFpInvalid};
    case kFpMinusInfinity:
      return {kCompareLess, kFpOk};
    case kFpPlusInfinity:
      return {kCompareGreater, kFpOk};
    default:
      break;
  }
  if (is_zero(difference.value)) return {kCompareEqual, kFpOk};
  return {is_negative(difference.value) ? kCompareLess : kCompareGreater, kFpOk};
}

DoubleResult single_to_double(std::uint32_t s) {
  const bool negative = (s & kSingleSign) != 0;
  const unsigned field = (s >> 23) & kSingleFieldAllOnes;
  const std::uint64_t fraction = s & kSingleFractionMask;
  if (field == 0 && fraction == 0) return {sign_bit(negative), kFpOk};
  if (field == kSingleFieldAllOnes) {
    if (fraction == 0) return infinity(negative);
    return {(std::uint64_t{kFieldAllOnes} << 52) | (fraction << 29), kFpInvalid};
  }
  if (field == 0) {
    // A denormal single is a normal double: its highest one becomes the leading one.
    const int top = std::bit_width(fraction) - 1;
    return {sign_bit(negative) | (static_cast<std::uint64_t>(874 + top) << 52) |
                ((fraction << (52 - top)) & kFractionMask),
            kFpOk};
  }
  return {sign_bit(negative) | (std::uint64_t{field + 896} << 52) | (fraction << 29), kFpOk};
}

DoubleResult int_to_double(std::uint32_t i) {
  const bool negative = (i & 0x80000000u) != 0;
  const std::uint64_t magnitude = negative ? 0u - i : i;
  if (magnitude == 0) return {0, kFpOk};
  const int top = std::bit_width(magnitude) - 1;
  return {sign_bit(negative) | (static_cast<std::uint64_t>(top + kBias) << 52) |
              ((magnitude << (52 - top)) & kFractionMask),
          kFpOk};
}

WordResult double_to_single(std::uint64_t d, RoundingMode mode) {
  const Fields f = fields_of(d);
  const std::uint32_t sign = f.negative ? kSingleSign : 0;
  if (is_zero(d)) return {sign, kFpOk};
  if (f.exponent_field == kFieldAllOnes) {
    return f.fraction != 0 ? WordResult{kSingleNan, kFpInvalid} : single_infinity(f.negative);
  }
  int exponent = static_cast<int>(f.exponent_field) - kBias;
  if (exponent > kSingleMaxExponent) return single_infinity(f.negative);
  if (exponent < -151) return {sign, kFpOk};
  // The leading one at bit 25, then 23 fraction bits and two guard bits; the rest is dropped.
  auto w = static_cast<std::uint32_t>(f.fraction >> 27) | (1u << 25);
  w = round(w, f.negative, mode);
  while (w > 0x3FFFFFF) {
    w >>= 1;
    ++exponent;
  }
  while ((w & (1u << 25)) == 0) {
    w <<= 1;
    --exponent;
  }
  w >>= 2;
  if (exponent > kSingleMaxExponent) return single_infinity(f.negative);
  while (exponent < kSingleMinExponent) {
    ++exponent;
    w >>= 1;
  }
  if ((w & (1u << 23)) == 0) return {sign | w, kFpOk};  // a denormal or a signed zero
  return {sign | (static_cast<std::uint32_t>(exponent + kSingleMaxExponent) << 23) |
              (w & kSingleFractionMask),
          kFpOk};
}

WordResult double_to_int(std::uint64_t d, RoundingMode mode) {
  const Fields f = fields_of(d);
  if (f.exponent_field == kFieldAllOnes) {
    return {0, f.fraction != 0 ? kFpInvalid : kFpPlusInfinity};  // either infinity
  }
  if (is_zero(d)) return {0, kFpOk};
  const int exponent = static_cast<int>(f.exponent_field) - kBias;
  // Negative magnitudes from 2^31 to just under 2^31 + 2^11 give the most negative integer.
  if (f.negative && exponent == 31 && (f.fraction >> 32) == 0) return {0x80000000u, kFpOk};
  // 33 bits with the leading one at bit 32; a denormal is taken with a leading one as well.
  std::uint64_t m = (f.fraction | (std::uint64_t{1} << 52)) >> 20;
  const int k = std::max(exponent - 30, -32);
  if (k > 0) return {0, infinity_status(f.negative)};
  // Now the magnitude times four: bit 1 is the half, bit 0 the quarter. Below an exponent of -2
  // the leading one stays at the quarter position.
  m >>= -k;
  m = round(m, f.negative, mode) >> 2;
  const auto magnitude = static_cast<std::uint32_t>(m);
  return {f.negative ? 0u - magnitude : magnitude, kFpOk};
}

}  // namespace core
