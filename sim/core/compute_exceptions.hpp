// The status a unit hands to writeback with a result: 1 for a normal result, else the number of
// the exception the instruction raises when it becomes the oldest one in flight.
#pragma once

#include <cstdint>

namespace core {

using Status = std::uint8_t;

inline constexpr Status kNormal = 1;
// Integer exceptions: the unit discards the result (it is written to r0).
inline constexpr Status kDivideByZero = 15;
inline constexpr Status kIntegerOverflow = 16;
// Floating-point exceptions: the result travels with them and is written.
inline constexpr Status kFpInvalid = 20;
inline constexpr Status kFpDivideByZero = 21;
inline constexpr Status kFpMinusInfinity = 22;
inline constexpr Status kFpPlusInfinity = 23;

}  // namespace core
