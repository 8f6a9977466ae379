// The breakpoint table that the console edits and fetch consults.
#pragma once

#include <array>
#include <cstdint>

#include "isa/fields.hpp"

namespace sim {

struct Breakpoint {
  bool active = false;
  isa::Address address = 0;  // a multiple of 4
};

// At most 15 breakpoints; entries 0..count-1 are the active ones.
struct BreakpointTable {
  static constexpr std::size_t kCapacity = 15;
  std::array<Breakpoint, kCapacity> entries{};
  std::uint8_t count = 0;

  // The two low bits of the address are ignored.
  bool has_breakpoint(isa::Address address) const {
    address &= ~3u;
    for (unsigned i = 0; i < count; ++i) {
      if (entries[i].active && entries[i].address == address) return true;
    }
    return false;
  }
};

}  // namespace sim
