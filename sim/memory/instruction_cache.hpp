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

// The operations of icache_fetch_access.
enum FetchOp : int {
  kQueryFetch = 0,   // 1 when no fetch is in progress; otherwise moves it on, as kFetchWords
  kFetchWords = 1,   // start or continue a fetch: 1 once the words are in the destination
  kCancelFetch = 2,  // forget the fetch in progress
};

class InstructionCache {
 public:
  InstructionCache(MainMemory& memory, Trace& trace, const ProcessorState& cpu)
      : memory_(memory), engine_(memory, trace, cpu, kInstructionClient, false) {}
  InstructionCache(const InstructionCache&) = delete;
  InstructionCache& operator=(const InstructionCache&) = delete;

  void icache_init(const config::ConfigRecord& record);

  // Fetch's one way to instruction words: count (1 or 2) words from address into destination.
  // 0 while the access is still in progress: the caller asks again in a later cycle, and a fetch
  // in progress continues with the address and count it was started with.
  int icache_fetch_access(int op, Address address, Word* destination, int count);
  // The cache's step of each cycle: the fill, when one is running.
  void icache_cycle() { engine_.fill_cycle(); }
  // A block is being brought in.
  bool icache_busy() const { return engine_.transfer_in_progress(); }
  // Without a cache: a fetch has its read in main memory, and no reply has arrived for it.
  bool waits_for_memory() const {
    return !present && memory_fetch_.in_progress && memory_fetch_.phase == 1 &&
           !memory_.port.receivers[kInstructionClient].arrived;
  }

  bool present = false;
  IcacheGeometry geometry;  // as adjusted by icache_init
  Word accesses = 0;
  Word misses = 0;

 private:
  // A new one-cycle fetch whose words lie in the block used last, with no fill under way: counted,
  // stamped and read as fetch_from_cache would. false: nothing done.
  bool hits_recent_block(Address address, Word* destination, int count) {
    if (geometry.access_time != 1 || engine_.transfer_in_progress()) return false;
    int block = 0;
    const Word* words = engine_.recent_words(address, count == 2 ? 8 : 4, block);
    if (words == nullptr) return false;
    ++accesses;
    engine_.stamp(block);
    destination[0] = words[0];
    if (count == 2) destination[1] = words[1];
    return true;
  }
  // Fetch through the present cache, op as for icache_fetch_access. A cancel forgets the fetch
  // in progress; a fill under way goes on.
  int fetch_from_cache(int op, Address address, Word* destination, int count);
  // The word into destination, stamping its block; a miss starts a fill unless one is running.
  bool icache_read_word(Address address, Word* destination);

  // Without a cache: one read of count words through the memory port.
  struct MemoryFetch {
    bool in_progress = false;
    Address address = 0;
    int count = 1;
    Word* destination = nullptr;
    int phase = 0;  // 1 once main memory has accepted the read
  };
  int fetch_from_memory();
  int cancel_memory_fetch(Address address);

  MainMemory& memory_;
  CacheEngine engine_;
  TimedRead fetch_;
  MemoryFetch memory_fetch_;
};

}  // namespace sim
