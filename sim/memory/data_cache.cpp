// The data cache's geometry and the console's untimed view of the cached words.
#include "sim/memory/data_cache.hpp"

namespace sim {

void DataCache::dcache_init(const config::ConfigRecord& record) {
  present = record.dcache_enabled != 0;
  geometry.block_bytes = record.dcache_block_bytes;
  geometry.blocks = record.dcache_blocks;
  geometry.access_time = record.dcache_access_time;
  geometry.blocks_per_set = record.dcache_blocks_per_set;
  geometry.placement = record.dcache_placement;
  geometry.write_policy = record.dcache_write_policy;
  geometry.sets = geometry.placement == config::kSetAssociative && geometry.blocks_per_set != 0
                      ? geometry.blocks / geometry.blocks_per_set
                      : 1;
  counters = {};
}

int DataCache::dcache_probe(Address, Word*) const { return 0; }

Word DataCache::dcache_peek(Address address) const {
  Word w = 0;
  if (present && dcache_probe(address, &w)) return w;
  return memory_.read_word(address);
}

void DataCache::dcache_poke(Address address, Word value) {
  memory_.memory_write_direct(address, &value, 1);
}

}  // namespace sim
