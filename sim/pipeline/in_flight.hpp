// The identity of one instruction in flight: the number fetch gave it, and its address.
#pragma once

#include <cstdint>

#include "isa/fields.hpp"

namespace sim {

using isa::Address;

// Fetch numbers every word it brings, in fetch order, so a younger instruction always has the
// larger number. A loop has several instances of one address in flight at once; the number tells
// them apart wherever the pipeline has to pick one (a verdict, a squash, a move between stage
// lists). The trace and the displays keep showing addresses.
using SeqNum = std::uint64_t;
inline constexpr SeqNum kNoSeq = 0;  // numbers start at 1

struct InFlight {
  SeqNum seq = kNoSeq;
  Address address = 0;
};

}  // namespace sim
