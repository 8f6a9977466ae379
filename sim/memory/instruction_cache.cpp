// The instruction cache: its geometry, and the fetch access with and without a cache.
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
  memory_fetch_ = {};
}

int InstructionCache::icache_fetch_access(int op, Address address, Word* destination, int count) {
  if (present) {
    // Most fetches hit in the block used last: they are served here, without the call.
    if (op == kFetchWords && !fetch_.in_progress && hits_recent_block(address, destination, count)) {
      return 1;
    }
    return fetch_from_cache(op, address, destination, count);
  }
  if (op == kCancelFetch) return cancel_memory_fetch(address);
  if (!memory_fetch_.in_progress) {
    if (op == kQueryFetch) return 1;
    memory_fetch_ = MemoryFetch{.in_progress = true,
                                .address = address,
                                .count = count,
                                .destination = destination,
                                .phase = 0};
  }
  return fetch_from_memory();
}

int InstructionCache::fetch_from_memory() {
  MemoryFetch& f = memory_fetch_;
  if (f.phase == 0 &&
      memory_.memory_transaction(kInstructionClient, kRead, f.count, f.address, nullptr) != 0) {
    f.phase = 1;
    return 0;
  }
  MemoryPort::Receiver& receiver = memory_.port.receivers[kInstructionClient];
  if (!receiver.arrived) return 0;
  receiver.arrived = false;
  f.destination[0] = receiver.data[0];
  f.destination[1] = receiver.data[1];
  f.in_progress = false;
  return 1;
}

// The read is withdrawn only when it is for the address the squash names: the squash that
// empties the fetch stage names the last word it took out, which is the group's second word as
// often as its first, and the read is for the first. A read left running is answered later, and
// its reply dropped.
int InstructionCache::cancel_memory_fetch(Address address) {
  MemoryFetch& f = memory_fetch_;
  if (!f.in_progress) return 0;
  f.in_progress = false;
  if (f.phase == 0) return 0;  // nothing was sent
  MemoryPort::Receiver& receiver = memory_.port.receivers[kInstructionClient];
  const bool answered = receiver.arrived;
  receiver.arrived = false;
  if (answered) return 0;
  // A read still queued or in the last stage can be withdrawn. One that is not is dropped when
  // it arrives instead of passing for the words of a later fetch.
  const unsigned outstanding = memory_.port.outstanding;
  memory_.memory_cancel_read(address);
  if (memory_.port.outstanding == outstanding) ++receiver.stale_replies;
  return 0;
}

}  // namespace sim
