// The instruction cache: its presence, its (adjusted) geometry and its counters.
#pragma once

#include <cstdint>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"
#include "sim/memory/main_memory.hpp"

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

// The operations of icache_fetch_access.
enum FetchOp : int {
  kQueryFetch = 0,   // 1 when no fetch is in progress; otherwise moves it on, as kFetchWords
  kFetchWords = 1,   // start or continue a fetch: 1 once the words are in the destination
  kCancelFetch = 2,  // forget the fetch in progress
};

struct InstructionCache {
  explicit InstructionCache(MainMemory& memory) : memory_(memory) {}
  InstructionCache(const InstructionCache&) = delete;
  InstructionCache& operator=(const InstructionCache&) = delete;

  void icache_init(const config::ConfigRecord& record);

  // Fetch's one way to instruction words: count (1 or 2) words from address into destination.
  // 0 while the access is still in progress: the caller asks again in a later cycle, and a fetch
  // in progress continues with the address, count and destination it was started with.
  int icache_fetch_access(int op, Address address, Word* destination, int count);

  bool present = false;
  IcacheGeometry geometry;
  Word accesses = 0;
  Word misses = 0;

 private:
  struct FetchAccess {
    bool in_progress = false;
    std::uint8_t remaining = 0;  // cycles left of a cache access
    Address address = 0;
    int count = 1;
    Word* destination = nullptr;
    int phase = 0;  // without a cache: 1 once main memory has accepted the read
  };

  // Without a cache: one read of count words through the memory port.
  int fetch_from_memory();
  int fetch_from_cache();
  int cancel_fetch();

  MainMemory& memory_;
  FetchAccess fetch_;
};

}  // namespace sim
