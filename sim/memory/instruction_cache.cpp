// Bringing the instruction cache's configured geometry into range.
#include "sim/memory/instruction_cache.hpp"

#include <algorithm>

namespace sim {

IcacheGeometry adjust_icache_geometry(std::uint32_t block_bytes, std::uint32_t blocks,
                                      unsigned access_time, std::uint32_t blocks_per_set,
                                      unsigned placement) {
  IcacheGeometry g;
  g.block_bytes = std::clamp<std::uint32_t>(block_bytes / 8 * 8, 8, kCacheMaxBytes);
  g.blocks = blocks;
  if (std::uint64_t{g.blocks} * g.block_bytes > kCacheMaxBytes) {
    g.blocks = kCacheMaxBytes / g.block_bytes;
  }
  g.blocks = std::max<std::uint32_t>(g.blocks, 1);
  g.access_time = std::min(access_time, kCacheMaxAccessTime);
  g.blocks_per_set = std::clamp<std::uint32_t>(blocks_per_set, 1, g.blocks);
  const bool known = placement >= config::kDirect && placement <= config::kSetAssociative;
  g.placement =
      known ? static_cast<std::uint8_t>(placement) : std::uint8_t{config::kFullyAssociative};
  g.sets = g.placement == config::kSetAssociative ? g.blocks / g.blocks_per_set : 1;
  return g;
}

void InstructionCache::icache_init(const config::ConfigRecord& record) {
  present = record.icache_enabled != 0;
  geometry = adjust_icache_geometry(record.icache_block_bytes, record.icache_blocks,
                                    record.icache_access_time, record.icache_blocks_per_set,
                                    record.icache_placement);
  accesses = misses = 0;
  engine_.reset(geometry);
  fetch_ = {};
}

}  // namespace sim
