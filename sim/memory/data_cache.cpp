// The data cache: timed reads and writes under both write policies, write-allocate and
// read fills through the shared engine, the paths without a cache, and the console's view.
#include "sim/memory/data_cache.hpp"

#include "sim/memory/texts.hpp"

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
  cb_write_allocated = true;
  engine_.reset(geometry);
  read_ = {};
  write_ = {};
}

// ---- Word access ----

bool DataCache::dcache_read_word(Address address, Word* destination) {
  const int block = engine_.find(address);
  if (block >= 0) {
    *destination = engine_.word(block, address);
    engine_.stamp(block);
    return true;
  }
  if (block == CacheEngine::kWaiting) return false;
  trace_.line(texts::kDcacheReadMiss, static_cast<int>(address), static_cast<int>(cpu_.pc),
              static_cast<int>(cpu_.cycle));
  if (!engine_.transfer_in_progress()) {
    ++counters.misses;
    ++counters.read_misses;
  }
  if (!dcache_start_fill(address, false)) trace_.line(texts::kReadFillRefused, 0);
  return false;
}

bool DataCache::dcache_write_word(Address address, Word value) {
  const int block = engine_.find(address);
  if (block >= 0) {
    engine_.word(block, address) = value;
    engine_.stamp(block);
    engine_.descriptor(block).dirty = true;
    return true;
  }
  if (block == CacheEngine::kWaiting) return false;
  trace_.line(texts::kDcacheWriteMiss, static_cast<int>(address), static_cast<int>(cpu_.pc),
              static_cast<int>(cpu_.cycle));
  if (!engine_.transfer_in_progress()) {
    ++counters.misses;
    ++counters.write_misses;
  }
  return !copy_back();  // write-through allocates nothing on a write miss
}

bool DataCache::dcache_start_fill(Address address, bool for_write) {
  if (engine_.transfer_in_progress()) return false;
  const int victim = engine_.choose_victim(address);
  Address fill_start = address & ~7u;
  if (for_write) {
    fill_start = engine_.block_base(address);
    trace_.line(texts::kWriteFill, static_cast<int>(address));
  }
  const BlockDescriptor& v = engine_.descriptor(victim);
  engine_.start_fill(victim, fill_start, copy_back() && v.valid && v.dirty);
  return true;
}

// ---- Timed accesses ----

int DataCache::dcache_read(Address address, Word* destination, int count) {
  if (!present) return read_without_cache(address, destination, count);
  if (!read_.in_progress) {
    if (engine_.transfer_in_progress()) return 0;
    ++counters.accesses;
    ++counters.read_accesses;
    // A one-cycle hit in one block in one go, as the timed read would do it in its first call.
    int block = 0;
    if (geometry.access_time == 1) {
      if (const Word* words = engine_.quick_hit(address, count, block)) {
        destination[0] = words[0];
        if (count == 2) destination[1] = words[1];
        return 1;
      }
    }
    read_.begin(address, count, geometry.access_time);
  }
  return read_.step(engine_, geometry.access_time, destination,
                    [this](Address a, Word* dest) { return dcache_read_word(a, dest); });
}

// Word k (0 or 1) of the write access: false when it must be tried again on the next call.
bool DataCache::write_one(int k) {
  WriteAccess& w = write_;
  const Address address = w.address + 4u * static_cast<Address>(k);
  if (!copy_back()) {
    if (!w.sent[k]) {
      if (!memory_.memory_transaction(kDataClient, kWrite, 1, address, &w.data[k])) return false;
      w.sent[k] = true;
    }
    return dcache_write_word(address, w.data[k]);
  }
  if (cb_write_allocated) {
    if (dcache_write_word(address, w.data[k])) return true;
    // A word of the block already on its way is written into the cache once its double word
    // has arrived; writing it to memory instead could be overtaken by the fill's read of it.
    if (!engine_.filling(address)) cb_write_allocated = false;
    return false;
  }
  if (!memory_.memory_transaction(kDataClient, kWrite, 1, address, &w.data[k])) return false;
  cb_write_allocated = true;
  if (!dcache_start_fill(address, true)) trace_.line(texts::kWriteFillRefused, 0);
  return true;
}

int DataCache::dcache_write(Address address, const Word* source, int count) {
  if (!present) return write_without_cache(address, source, count);
  WriteAccess& w = write_;
  if (!w.in_progress) {
    if (engine_.transfer_in_progress()) return 0;
    ++counters.accesses;
    ++counters.write_accesses;
    // Copy-back with the block there: a one-cycle hit in one block in one go, as the timed
    // write would do it in its first call.
    int block = 0;
    if (geometry.access_time == 1 && copy_back() && cb_write_allocated) {
      if (Word* words = engine_.quick_hit(address, count, block)) {
        words[0] = source[0];
        if (count == 2) words[1] = source[1];
        engine_.descriptor(block).dirty = true;
        return 1;
      }
    }
    w.begin(address, count, geometry.access_time);
    w.data[0] = source[0];
    w.data[1] = w.count == 2 ? source[1] : 0;
    w.sent[0] = w.sent[1] = false;
  }
  if (!w.due()) return 0;
  // A write-through pair goes to memory as one transaction, unless it starts in the last 8
  // bytes of its block; it is then sent word by word.
  if (!copy_back() && w.count == 2 && !w.sent[0] && !w.sent[1] &&
      engine_.offset_in_block(w.address) < geometry.block_bytes - 8) {
    if (!memory_.memory_transaction(kDataClient, kWrite, 2, w.address, w.data)) return w.retry();
    w.sent[0] = w.sent[1] = true;
  }
  if (w.phase == 0) {
    if (!write_one(0)) return w.retry();
    if (w.count == 1) return w.finish();
    if (!w.second_word(engine_, geometry.access_time)) return 0;
  }
  if (!write_one(1)) return w.retry();
  return w.finish();
}

// ---- Without a data cache: straight through the memory port ----

bool DataCache::memory_answered(Word* destination, int count) {
  MemoryPort::Receiver& receiver = memory_.port.receivers[kDataClient];
  if (!receiver.arrived) return false;
  receiver.arrived = false;
  for (int i = 0; i < count; ++i) destination[i] = receiver.data[i];
  return true;
}

int DataCache::read_without_cache(Address address, Word* destination, int count) {
  if (!read_.in_progress) {
    if (!memory_.memory_transaction(kDataClient, kRead, count, address, nullptr)) return 0;
    read_.begin(address, count, 0);
    sent_to_memory_ = true;
    return 0;
  }
  return memory_answered(destination, read_.count) ? read_.finish() : 0;
}

// The write is acknowledged by a reply. Both words of a pair are written: a one-word write
// would lose the second word of a double-word store.
int DataCache::write_without_cache(Address address, const Word* source, int count) {
  if (!write_.in_progress) {
    const int words = count == 2 ? 2 : 1;
    if (!memory_.memory_transaction(kDataClient, kWriteWithReply, words, address, source)) {
      return 0;
    }
    write_.begin(address, words, 0);
    sent_to_memory_ = true;
    return 0;
  }
  return memory_answered(nullptr, 0) ? write_.finish() : 0;
}

// ---- The console's view ----

int DataCache::dcache_probe(Address address, Word* dest) const {
  if (!present) return 0;
  const int block = engine_.find(address);
  if (block < 0) return 0;
  *dest = engine_.word(block, address);
  return 1;
}

Word DataCache::dcache_peek(Address address) const {
  Word w = 0;
  if (dcache_probe(address, &w)) return w;
  return memory_.read_word(address);
}

void DataCache::dcache_poke(Address address, Word value) {
  memory_.memory_write_direct(address, &value, 1);
  if (!present) return;
  const int block = engine_.find(address);
  if (block >= 0) engine_.word(block, address) = value;
}

}  // namespace sim
