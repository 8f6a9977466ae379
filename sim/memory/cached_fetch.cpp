// Fetch through a present instruction cache.
#include "sim/memory/instruction_cache.hpp"

namespace sim {

// Out of line: inlined into icache_fetch_access, this path made the fetch without a cache save
// the registers it needs on every call.
[[gnu::noinline]] int InstructionCache::fetch_from_cache(int op, Address address, Word* destination,
                                                         int count) {
  if (op == kCancelFetch) {
    fetch_.in_progress = false;
    return 0;
  }
  if (!fetch_.in_progress) {
    if (op == kQueryFetch) return 1;
    ++accesses;
    // The common case in one go: a one-cycle access whose words lie in one block that is there,
    // with no fill under way (a fill could be bringing that very block). It reads and stamps as
    // the timed access below would in its first call.
    int block = 0;
    if (geometry.access_time == 1 && !engine_.transfer_in_progress()) {
      // A loop that spans two blocks finds the other one here, without the search.
      const Word* words = engine_.older_words(address, count == 2 ? 8 : 4, block);
      if (words != nullptr) {
        engine_.stamp(block);
      } else {
        words = engine_.quick_hit(address, count, block);
      }
      if (words != nullptr) {
        destination[0] = words[0];
        if (count == 2) destination[1] = words[1];
        return 1;
      }
    }
    fetch_.begin(address, count, geometry.access_time);
  }
  return fetch_.step(engine_, geometry.access_time, destination,
                     [this](Address a, Word* dest) { return icache_read_word(a, dest); });
}

bool InstructionCache::icache_read_word(Address address, Word* destination) {
  const int block = engine_.find(address);
  if (block >= 0) {
    *destination = engine_.word(block, address);
    engine_.stamp(block);
    return true;
  }
  if (block == CacheEngine::kWaiting || engine_.transfer_in_progress()) return false;
  ++misses;
  engine_.start_fill(engine_.choose_victim(address), address & ~7u, false);
  return false;
}

}  // namespace sim
