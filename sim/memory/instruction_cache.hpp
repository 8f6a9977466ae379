// The instruction cache: its presence, its (adjusted) geometry, its counters, and fetch through
// it, the read-only use of the shared cache engine.
#pragma once

#include <cstdint>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"
#include "sim/core/trace.hpp"
#include "sim/memory/cache_engine.hpp"
#include "sim/memory/main_memory.hpp"

namespace sim {

using IcacheGeometry = CacheGeometry;

// The instruction cache is never refused: its parameters are brought into range instead.
// A cache of 0 blocks, or 0 blocks per set, is used as 1.
IcacheGeometry adjust_icache_geometry(std::uint32_t block_bytes, std::uint32_t blocks,
                                      unsigned access_time, std::uint32_t blocks_per_set,
                                      unsigned placement);

class InstructionCache {
 public:
  InstructionCache(MainMemory& memory, Trace& trace, const ProcessorState& cpu)
      : engine_(memory, trace, cpu, kInstructionClient, false) {}
  InstructionCache(const InstructionCache&) = delete;
  InstructionCache& operator=(const InstructionCache&) = delete;

  void icache_init(const config::ConfigRecord& record);

  // Fetch through the present cache. op 1 starts or continues a fetch of count words (1 or 2)
  // into destination: 1 when they are there. op 0: 1 when no fetch is in progress, otherwise
  // op 1. op 2 forgets the fetch in progress (a fill under way goes on) and answers 0. A fetch
  // in progress continues with the address and count it started with.
  int fetch_from_cache(int op, Address address, Word* destination, int count);
  // The cache's step of each cycle: the fill, when one is running.
  void icache_cycle() { engine_.fill_cycle(); }
  // A block is being brought in.
  bool icache_busy() const { return engine_.transfer_in_progress(); }

  bool present = false;
  IcacheGeometry geometry;  // as adjusted by icache_init
  Word accesses = 0;
  Word misses = 0;

 private:
  // The word into destination, stamping its block; a miss starts a fill unless one is running.
  bool icache_read_word(Address address, Word* destination);

  CacheEngine engine_;
  TimedRead fetch_;
};

}  // namespace sim
