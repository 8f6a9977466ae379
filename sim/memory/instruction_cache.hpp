// The instruction cache: its presence, its (adjusted) geometry and its counters.
#pragma once

#include <cstdint>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"

namespace sim {

inline constexpr std::uint32_t kCacheMaxBytes = 8192;
inline constexpr unsigned kCacheMaxAccessTime = 5;

struct IcacheGeometry {
  std::uint32_t block_bytes = 8;  // a multiple of 8, 8..8192, not always a power of two
  std::uint32_t blocks = 1;       // block_bytes * blocks <= 8192
  unsigned access_time = 0;       // at most 5
  std::uint32_t blocks_per_set = 1;
  std::uint8_t placement = config::kFullyAssociative;
  std::uint32_t sets = 1;  // blocks / blocks_per_set with set-associative placement
};

// The instruction cache is never refused: its parameters are brought into range instead.
// A cache of 0 blocks, or 0 blocks per set, is used as 1.
IcacheGeometry adjust_icache_geometry(std::uint32_t block_bytes, std::uint32_t blocks,
                                      unsigned access_time, std::uint32_t blocks_per_set,
                                      unsigned placement);

struct InstructionCache {
  void icache_init(const config::ConfigRecord& record);

  bool present = false;
  IcacheGeometry geometry;
  Word accesses = 0;
  Word misses = 0;
};

}  // namespace sim
