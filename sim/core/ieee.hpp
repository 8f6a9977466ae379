// The machine's floating-point arithmetic on binary32 and binary64 numbers held as integers.
//
// This is not host IEEE arithmetic, and must never be computed with host floating point: every
// operation works in double precision on a 55-bit mantissa with only two guard bits and no sticky
// bit, rounds to nearest with ties away from zero, turns every overflow into an infinity whatever
// the rounding mode, truncates when it makes a denormal, and creates its own NaN.
#pragma once

#include <cstdint>

#include "sim/core/compute_exceptions.hpp"

namespace core {

// The two-bit FR field of the control register.
enum class RoundingMode : std::uint8_t { nearest = 0, toward_zero = 1, down = 2, up = 3 };

// Status 0 is a normal result (possibly rounded, a zero or a denormal); the others are the
// exception numbers kFpInvalid, kFpDivideByZero, kFpMinusInfinity and kFpPlusInfinity.
inline constexpr Status kFpOk = 0;

struct DoubleResult {
  std::uint64_t value;
  Status status;
  friend bool operator==(const DoubleResult&, const DoubleResult&) = default;
};
struct WordResult {  // a single, an integer or comparison bits
  std::uint32_t value;
  Status status;
  friend bool operator==(const WordResult&, const WordResult&) = default;
};

// The NaN the library creates; a NaN operand is passed on unchanged instead.
inline constexpr std::uint64_t kDoubleNan = 0x7FFFFFFF00000000;
inline constexpr std::uint32_t kSingleNan = 0x7FFFFFFF;
inline constexpr std::uint64_t kDoubleSign = 0x8000000000000000;
inline constexpr std::uint32_t kSingleSign = 0x80000000;

// Comparison bits of fp_compare: 1 equal, 2 not equal, 3 greater, 4 less or equal, 5 less,
// 6 greater or equal; the value 1 alone (bit 0) means unordered.
inline constexpr std::uint32_t kCompareLess = 0x34;
inline constexpr std::uint32_t kCompareGreater = 0x4C;
inline constexpr std::uint32_t kCompareEqual = 0x52;
inline constexpr std::uint32_t kCompareUnordered = 0x01;

DoubleResult fp_add(std::uint64_t a, std::uint64_t b, RoundingMode mode);
// a + (b with its sign bit inverted), also when b is a NaN.
DoubleResult fp_sub(std::uint64_t a, std::uint64_t b, RoundingMode mode);
DoubleResult fp_mul(std::uint64_t a, std::uint64_t b, RoundingMode mode);
DoubleResult fp_div(std::uint64_t a, std::uint64_t b, RoundingMode mode);
// Judged by the sign and status of fp_sub (a, b): two infinities of the same sign are unordered.
WordResult fp_compare(std::uint64_t a, std::uint64_t b, RoundingMode mode);

// Exact; a NaN becomes a positive double NaN with the same fraction, status kFpInvalid.
DoubleResult single_to_double(std::uint32_t s);
DoubleResult int_to_double(std::uint32_t i);  // i is a signed 32-bit integer; always exact
WordResult double_to_single(std::uint64_t d, RoundingMode mode);
// Rounds from only the half and quarter bits of the magnitude; out of range or not a number
// gives 0 with the status.
WordResult double_to_int(std::uint64_t d, RoundingMode mode);

}  // namespace core
