// The data cache: the load/store unit's reads and writes through it (or, when it is absent,
// straight through the memory port), its block transfers, counters, and the console's untimed
// view of the cached words.
#pragma once

#include <cstdint>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"
#include "sim/core/trace.hpp"
#include "sim/memory/cache_engine.hpp"
#include "sim/memory/main_memory.hpp"

namespace sim {

struct DcacheGeometry : CacheGeometry {
  std::uint8_t write_policy = config::kWriteThrough;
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
  // sent_to_memory is set whenever an access goes to main memory without a cache: the run
  // driver may then skip the cycles that only wait for the reply (waits_for_memory).
  DataCache(MainMemory& memory, Trace& trace, const ProcessorState& cpu, bool& sent_to_memory)
      : memory_(memory),
        trace_(trace),
        cpu_(cpu),
        engine_(memory, trace, cpu, kDataClient, true),
        sent_to_memory_(sent_to_memory) {}
  DataCache(const DataCache&) = delete;
  DataCache& operator=(const DataCache&) = delete;

  // The record's data-cache fields must have passed config::check_dcache_config.
  void dcache_init(const config::ConfigRecord& record);

  // The load/store unit's accesses, count 1 or 2 words (the second at address + 4). Each is
  // called once per cycle with the same arguments until it answers 1; until then it answers 0.
  // With the cache absent they go through the memory port as client 2.
  int dcache_read(Address address, Word* destination, int count);
  int dcache_write(Address address, const Word* source, int count);
  // A block transfer is running: no access starts until it ends.
  bool dcache_busy() const { return engine_.transfer_in_progress(); }
  // Without a cache: a read or write has gone to main memory and its reply has not arrived, so
  // each call until then only looks for it.
  bool waits_for_memory() const {
    return !present && (read_.in_progress || write_.in_progress) &&
           !memory_.port.receivers[kDataClient].arrived;
  }
  // The cache's step of each cycle: the transfer, when one is running.
  void dcache_cycle() { engine_.fill_cycle(); }

  // The console's and the load/store unit's untimed views: no counters, no stamps, no fills.
  // 1 with the word when the cache holds it (and it has arrived), else 0.
  int dcache_probe(Address address, Word* dest) const;
  // The cached copy when the cache holds the word, otherwise main memory's.
  Word dcache_peek(Address address) const;
  // Writes main memory and, when the cache holds the word, its copy (not marked dirty).
  void dcache_poke(Address address, Word value);

  bool present = false;
  DcacheGeometry geometry;
  DcacheCounters counters;
  // Cleared by a copy-back write miss; the retry then writes memory and allocates the block.
  bool cb_write_allocated = true;

 private:
  struct WriteAccess : TimedAccess {
    Word data[2] = {};
    bool sent[2] = {};  // write-through: the word has gone to memory
  };

  bool copy_back() const { return geometry.write_policy == config::kCopyBack; }
  // The load/store unit's word access: a hit stamps the block (a write marks it dirty); a miss
  // is counted unless a transfer is running. False: not done, try again on a later call.
  bool dcache_read_word(Address address, Word* destination);
  bool dcache_write_word(Address address, Word value);
  bool dcache_start_fill(Address address, bool for_write);
  bool write_one(int k);
  int read_without_cache(Address address, Word* destination, int count);
  int write_without_cache(Address address, const Word* source, int count);
  bool memory_answered(Word* destination, int count);

  MainMemory& memory_;
  Trace& trace_;
  const ProcessorState& cpu_;
  CacheEngine engine_;
  bool& sent_to_memory_;
  TimedRead read_;
  WriteAccess write_;
};

}  // namespace sim
