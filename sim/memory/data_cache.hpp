// The data cache: its presence, geometry, counters and the console's untimed view of it.
#pragma once

#include <cstdint>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"
#include "sim/memory/main_memory.hpp"

namespace sim {

struct DcacheGeometry {
  std::uint32_t block_bytes = 8;  // a power of two, 8..8192
  std::uint32_t blocks = 1;       // a power of two, block_bytes * blocks <= 8192
  unsigned access_time = 0;       // 0..5
  std::uint32_t blocks_per_set = 1;
  std::uint8_t placement = config::kDirect;
  std::uint8_t write_policy = config::kWriteThrough;
  std::uint32_t sets = 1;  // blocks / blocks_per_set with set-associative placement
};

struct DcacheCounters {
  Word accesses = 0;
  Word read_accesses = 0;
  Word write_accesses = 0;
  Word misses = 0;
  Word read_misses = 0;
  Word write_misses = 0;
};

class DataCache {
 public:
  explicit DataCache(MainMemory& memory) : memory_(memory) {}
  DataCache(const DataCache&) = delete;
  DataCache& operator=(const DataCache&) = delete;

  // The record's data-cache fields must have passed config::check_dcache_config.
  void dcache_init(const config::ConfigRecord& record);

  // The console's views: no counters, no stamps, no fills.
  // 1 with the word when the cache holds it, else 0. No block is valid until the cache's fill
  // engine runs, so for now every word lives only in main memory.
  int dcache_probe(Address address, Word* dest) const;
  // The cached copy when the cache holds the word, otherwise main memory's.
  Word dcache_peek(Address address) const;
  // Writes main memory and, when the cache holds the word, its copy (not marked dirty).
  void dcache_poke(Address address, Word value);

  bool present = false;
  DcacheGeometry geometry;
  DcacheCounters counters;

 private:
  MainMemory& memory_;
};

}  // namespace sim
