// Block numbering, victim choice and the block transfer shared by both caches.
#include "sim/memory/cache_engine.hpp"

#include <bit>

#include "sim/memory/texts.hpp"

namespace sim {

// A value of 0 becomes 1, so div and mod never divide by zero. shift_ is -1 for a value that is
// not a power of two, and div and mod then use / and %. For example, 64 gives shift 6, so div(200)
// is 3 and mod(200) is 8; 24 gives -1.
void Divisor::set(std::uint32_t value) {
  value_ = value != 0 ? value : 1;
  shift_ = std::has_single_bit(value_) ? std::countr_zero(value_) : -1;
}

CacheEngine::CacheEngine(MainMemory& memory, Trace& trace, const ProcessorState& cpu,
                         PortClient client, bool victim_trace)
    : memory_(memory), trace_(trace), cpu_(cpu), client_(client), victim_trace_(victim_trace) {
  // Resets with the default geometry (one direct-placed 8-byte block), so the engine is usable
  // before any configuration.
  reset(geometry_);
}

void CacheEngine::reset(const CacheGeometry& geometry) {
  geometry_ = geometry;
  by_block_bytes_.set(geometry.block_bytes);
  by_blocks_.set(geometry.blocks);
  by_sets_.set(geometry.sets);
  // block_bytes is a multiple of 8. An 8-byte block gives 2 words and 1 double word.
  words_per_block_ = geometry.block_bytes / 4;
  double_words_ = geometry.block_bytes / 8;
  blocks_.fill(BlockDescriptor{});
  data_.fill(0);
  // Every block is invalid after a reset, and only valid blocks are chained, so all chains start
  // empty.
  bucket_head_.fill(kNoBlock);
  next_in_bucket_.fill(kNoBlock);
  fill_state_ = FillState::idle;
  memory_.note_fill(client_, false);
  started_ = first_arrival_ = false;
  forget_recent();
}

// Direct placement keeps the block number divided by the block count, set-associative keeps it
// divided by the set count, and other placements keep the whole number. For example, with 16
// direct blocks, number 37 has tag 2 and lives in block 5.
Word CacheEngine::tag_of(Word block_number) const {
  switch (geometry_.placement) {
    case config::kDirect:
      return by_blocks_.div(block_number);
    case config::kSetAssociative:
      return by_sets_.div(block_number);
    default:
      return block_number;
  }
}

int CacheEngine::lookup(Address address) const {
  const Word number = by_block_bytes_.div(address);
  if (geometry_.placement == config::kDirect) {
    const int i = static_cast<int>(by_blocks_.mod(number));
    return blocks_[i].valid && blocks_[i].block_number == number ? i : kNoBlock;
  }
  // Chained blocks are all valid, so matching the number alone is enough.
  for (int i = bucket_head_[number % kBuckets]; i != kNoBlock; i = next_in_bucket_[i]) {
    if (blocks_[i].block_number == number) return i;
  }
  return kNoBlock;
}

void CacheEngine::link(int block) {
  // block_number must already be the new one, because it picks the bucket.
  std::int16_t& head = bucket_head_[blocks_[block].block_number % kBuckets];
  next_in_bucket_[block] = head;
  head = static_cast<std::int16_t>(block);
}

void CacheEngine::unlink(int block) {
  // The block must be chained under its current block_number, which is why store_arrival unlinks
  // before renumbering.
  std::int16_t* link = &bucket_head_[blocks_[block].block_number % kBuckets];
  while (*link != block) link = &next_in_bucket_[*link];
  *link = next_in_bucket_[block];
}

int CacheEngine::find(Address address) const {
  const int block = lookup(address);
  if (block == kNoBlock) return kNoBlock;
  // While fetching, the victim counts as a hit only for double words already received.
  if (fill_state_ == FillState::fetching && block == victim_ && !arrived(address)) return kWaiting;
  return block;
}

// The fill has brought the double word of address: it lies between the fill start and the last
// double word received, circularly.
bool CacheEngine::arrived(Address address) const {
  // Before the first arrival the victim still holds its old block, so nothing of the new one is
  // there.
  if (!first_arrival_) return false;
  const unsigned n = double_words_;
  const unsigned position = by_block_bytes_.mod(address) / 8;
  // For example, with n = 4, start 2 and last 0, positions 2, 3 and 0 have arrived. Position 3
  // gives 1 <= 2 (true); position 1 gives 3 <= 2 (false).
  return (position + n - start_) % n <= (last_arrived_ + n - start_) % n;
}

// Over count blocks from first: the first invalid one; else the one referenced longest ago,
// strictly before this cycle (the lowest index on ties); else the first. oldest: that reference,
// or this cycle.
int CacheEngine::choose_oldest(unsigned first, unsigned count, bool trace_blocks, Word& oldest) {
  // Starting from the current cycle means only a reference strictly earlier can displace the first
  // candidate.
  oldest = cpu_.cycle;
  unsigned chosen = first;
  for (unsigned i = first; i < first + count; ++i) {
    const BlockDescriptor& b = blocks_[i];
    if (!b.valid) return static_cast<int>(i);
    if (trace_blocks)
      trace_.line(texts::kVictimSetBlock, static_cast<int>(i), static_cast<int>(b.last_reference));
    if (b.last_reference < oldest) {
      oldest = b.last_reference;
      chosen = i;
    }
  }
  return static_cast<int>(chosen);
}

int CacheEngine::choose_victim(Address address) {
  // Tested once, so the trace lines below cost nothing while the trace is off.
  const bool traced = victim_trace_ && trace_.active();
  if (traced) trace_.line(texts::kVictimChoice, static_cast<int>(address));
  const Word number = by_block_bytes_.div(address);
  Word oldest = 0;
  switch (geometry_.placement) {
    case config::kDirect: {
      const int block = static_cast<int>(by_blocks_.mod(number));
      if (traced) trace_.line(texts::kVictimDirect, block);
      return block;
    }
    case config::kSetAssociative: {
      const unsigned set = by_sets_.mod(number);
      // A set is a run of blocks_per_set consecutive blocks.
      const unsigned first = set * geometry_.blocks_per_set;
      if (traced) trace_.line(texts::kVictimSet, static_cast<int>(set));
      const int block = choose_oldest(first, geometry_.blocks_per_set, traced, oldest);
      if (traced) {
        trace_.line("%s", blocks_[block].valid ? texts::kVictimTaken : texts::kVictimFree);
        trace_.line(texts::kVictimInSet, block - static_cast<int>(first),
                    static_cast<int>(blocks_[block].tag));
      }
      return block;
    }
    default: {
      // Every block is a candidate here, and no per-block lines are traced.
      const int block = choose_oldest(0, geometry_.blocks, false, oldest);
      if (traced) trace_.line(texts::kVictimOldest, static_cast<int>(oldest), block);
      return block;
    }
  }
}

void CacheEngine::start_fill(int victim, Address fill_start, bool write_back_first) {
  // The victim may be a block remembered.
  forget_recent();
  victim_ = victim;
  fill_start_ = fill_start;
  fill_state_ = write_back_first ? FillState::writing_back : FillState::fetching;
  memory_.note_fill(client_, true);
  started_ = first_arrival_ = false;
}

void CacheEngine::run_transfer() {
  if (fill_state_ == FillState::writing_back) {
    // started_ separates the first issue from the wrap back to position 0 that ends the
    // write-back.
    if (!started_ || issue_ != start_) {
      // One double word of the victim per cycle, from its first, as far as memory takes them.
      if (!started_) issue_ = start_ = 0;
      // This is the victim's old number. It changes only on the first arrival, which comes after
      // the write-back.
      const Address base = blocks_[victim_].block_number * geometry_.block_bytes;
      const Word* source = &data_[static_cast<unsigned>(victim_) * words_per_block_ + issue_ * 2];
      // A refused transaction is retried on the next cycle with the same issue_.
      if (memory_.memory_transaction(client_, kWrite, 2, base + issue_ * 8, source)) {
        started_ = true;
        next_position();
      }
      return;
    }
    // The call falls through, so the first read is tried in this same cycle.
    fill_state_ = FillState::fetching;
    started_ = first_arrival_ = false;
  }
  if (!started_) {
    // The fill begins at the double word that missed. For example, a 32-byte block with offset 16
    // issues 2, 3, 0, 1.
    issue_ = start_ = by_block_bytes_.mod(fill_start_) / 8;
    if (memory_.memory_transaction(client_, kRead, 2, fill_start_, nullptr)) {
      started_ = true;
      next_position();
    }
    return;
  }
  MemoryPort::Receiver& receiver = memory_.port.receivers[client_];
  // At most one reply is taken per cycle. Positions follow arrival order, matching the order of
  // issue.
  if (receiver.arrived) {
    receiver.arrived = false;
    store_arrival(receiver.data);
  }
  if (fill_state_ == FillState::fetching && issue_ != start_) {
    const Address base = block_base(fill_start_);
    // Reads after the first go round the block until issue_ wraps back to start_.
    if (memory_.memory_transaction(client_, kRead, 2, base + issue_ * 8, nullptr)) next_position();
  }
}

void CacheEngine::store_arrival(const Word* data) {
  unsigned position;
  if (!first_arrival_) {
    // The first double word makes the victim the new block.
    first_arrival_ = true;
    position = start_;
    BlockDescriptor& b = blocks_[victim_];
    const bool chained = geometry_.placement != config::kDirect;
    // Unlinking must happen while block_number still names the old block.
    if (chained && b.valid) unlink(victim_);
    b.valid = true;
    b.dirty = false;
    b.block_number = by_block_bytes_.div(fill_start_);
    b.tag = tag_of(b.block_number);
    // Stamped now, so that a strictly older block goes before it in choose_oldest.
    b.last_reference = cpu_.cycle;
    if (chained) link(victim_);
  } else {
    position = last_arrived_ + 1 == double_words_ ? 0 : last_arrived_ + 1;
  }
  Word* target = &data_[static_cast<unsigned>(victim_) * words_per_block_ + position * 2];
  target[0] = data[0];
  target[1] = data[1];
  last_arrived_ = position;
  const unsigned following = position + 1 == double_words_ ? 0 : position + 1;
  // The fill ends once every double word has arrived. With a one-double-word block, this happens
  // at the first arrival.
  if (following == start_) {
    fill_state_ = FillState::idle;
    memory_.note_fill(client_, false);
    started_ = first_arrival_ = false;
  }
}

}  // namespace sim
