// The machinery both caches share: block numbering and tags, the block descriptors and data,
// victim choice, the block transfer (victim write-back, then the fill that starts at the double
// word that missed) and the timed access of one or two words.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"
#include "sim/core/trace.hpp"
#include "sim/memory/main_memory.hpp"

namespace sim {

inline constexpr std::uint32_t kCacheMaxBytes = 8192;
inline constexpr std::uint32_t kCacheMaxBlocks = kCacheMaxBytes / 8;
inline constexpr unsigned kCacheMaxAccessTime = 5;

struct CacheGeometry {
  std::uint32_t block_bytes = 8;  // a multiple of 8, 8..8192; the data cache's a power of two
  std::uint32_t blocks = 1;       // block_bytes * blocks <= 8192
  unsigned access_time = 0;       // at most 5; 0 makes an access take 256 calls
  std::uint32_t blocks_per_set = 1;
  std::uint8_t placement = config::kDirect;
  std::uint32_t sets = 1;  // blocks / blocks_per_set with set-associative placement
};

struct BlockDescriptor {
  bool valid = false;
  bool dirty = false;
  Word tag = 0;
  Word block_number = 0;  // address / block_bytes of the block held: finds it and its address
  Word last_reference = 0;
};

// Division by a number fixed at configuration time; a power of two divides by shifting.
class Divisor {
 public:
  void set(std::uint32_t value);
  std::uint32_t div(std::uint32_t x) const { return shift_ >= 0 ? x >> shift_ : x / value_; }
  std::uint32_t mod(std::uint32_t x) const { return shift_ >= 0 ? x & (value_ - 1) : x % value_; }

 private:
  std::uint32_t value_ = 1;
  int shift_ = 0;
};

class CacheEngine {
 public:
  static constexpr int kNoBlock = -1;

  // client: the memory-port client whose receive buffer the fill reads. victim_trace: write the
  // victim-choice trace lines (the data cache's).
  CacheEngine(MainMemory& memory, Trace& trace, const ProcessorState& cpu, PortClient client,
              bool victim_trace);
  CacheEngine(const CacheEngine&) = delete;
  CacheEngine& operator=(const CacheEngine&) = delete;

  // Every block invalid, no transfer.
  void reset(const CacheGeometry& geometry);

  // The block holding the word of address when its double word is there; kWaiting when the
  // block is the one being fetched and that double word has still to arrive (before the fill's
  // first arrival the block still holds its old contents, and those wait too); else kNoBlock.
  static constexpr int kWaiting = -2;
  int find(Address address) const;
  Word& word(int block, Address address) { return data_[word_index(block, address)]; }
  Word word(int block, Address address) const { return data_[word_index(block, address)]; }
  void stamp(int block) { blocks_[block].last_reference = cpu_.cycle; }
  // The two blocks used last are remembered by their address ranges, so that the next access
  // within the first needs no lookup, nor one within the second where the caller asks
  // older_words (the instruction cache does: a loop often spans two blocks); both are forgotten
  // when a fill starts or the cache is reset. The words of bytes bytes from address when all lie
  // in the block used last (which is then `block`), else nullptr.
  Word* recent_words(Address address, unsigned bytes, int& block) {
    if (std::uint64_t{address - recent_base_} + bytes > recent_span_) return nullptr;
    return words_in_recent(address, block);
  }
  // The block found now is remembered first; the one that was first is kept second.
  void remember(int block, Address address) {
    older_ = recent_;
    older_base_ = recent_base_;
    older_span_ = recent_span_;
    recent_ = block;
    recent_base_ = block_base(address);
    recent_span_ = geometry_.block_bytes;
  }
  void forget_recent() { recent_span_ = older_span_ = 0; }
  // recent_words in the block remembered second, which then comes first, so that the accesses
  // that stay in it take one test.
  Word* older_words(Address address, unsigned bytes, int& block) {
    if (std::uint64_t{address - older_base_} + bytes > older_span_) return nullptr;
    std::swap(recent_, older_);
    std::swap(recent_base_, older_base_);
    std::swap(recent_span_, older_span_);
    return words_in_recent(address, block);
  }
  // An access of count words (1 or 2) at address that hits in one block, with no transfer under
  // way (the caller checks): the words, in the block used last or in the block found now, which
  // is then remembered first; the hit stamps its block. nullptr on a miss or a pair across two
  // blocks.
  Word* quick_hit(Address address, int count, int& block) {
    const unsigned bytes = count == 2 ? 8 : 4;
    Word* words = recent_words(address, bytes, block);
    if (words == nullptr && (count != 2 || !crosses_block(address))) {
      block = find(address);
      if (block >= 0) {
        remember(block, address);
        words = recent_words(address, bytes, block);
      }
    }
    if (words != nullptr) stamp(block);
    return words;
  }
  BlockDescriptor& descriptor(int block) { return blocks_[block]; }
  const BlockDescriptor& descriptor(int block) const { return blocks_[block]; }

  // The second word of a pair at address lies in the next block.
  bool crosses_block(Address address) const {
    return offset_in_block(address) >= offset_in_block(address + 4);
  }
  std::uint32_t offset_in_block(Address address) const { return by_block_bytes_.mod(address); }
  Address block_base(Address address) const {
    return by_block_bytes_.div(address) * geometry_.block_bytes;
  }

  bool transfer_in_progress() const { return fill_state_ != FillState::idle; }
  // The block of address is the one a transfer is bringing in.
  bool filling(Address address) const {
    return transfer_in_progress() &&
           by_block_bytes_.div(address) == by_block_bytes_.div(fill_start_);
  }
  // The block to replace for the block of address. Associative: the first invalid candidate,
  // else the one referenced longest ago strictly before this cycle (lowest index on ties), else
  // the first candidate.
  int choose_victim(Address address);
  // Starts bringing in the block that holds fill_start (a multiple of 8), replacing victim;
  // write_back_first sends the victim's double words to memory before the first read.
  void start_fill(int victim, Address fill_start, bool write_back_first);
  // One cycle of the transfer; nothing when there is none.
  void fill_cycle() {
    if (fill_state_ != FillState::idle) run_transfer();
  }

 private:
  enum class FillState : std::uint8_t { idle = 0, writing_back = 1, fetching = 2 };

  int lookup(Address address) const;
  bool arrived(Address address) const;

  unsigned word_index(int block, Address address) const {
    return static_cast<unsigned>(block) * words_per_block_ + by_block_bytes_.mod(address) / 4;
  }
  void run_transfer();
  void store_arrival(const Word* data);
  void next_position() { issue_ = issue_ + 1 == double_words_ ? 0 : issue_ + 1; }
  Word tag_of(Word block_number) const;
  void unlink(int block);
  void link(int block);
  int choose_oldest(unsigned first, unsigned count, bool trace_blocks, Word& oldest);

  MainMemory& memory_;
  Trace& trace_;
  const ProcessorState& cpu_;
  PortClient client_;
  bool victim_trace_;

  CacheGeometry geometry_;
  Divisor by_block_bytes_;
  Divisor by_blocks_;
  Divisor by_sets_;
  unsigned words_per_block_ = 2;
  unsigned double_words_ = 1;
  std::array<BlockDescriptor, kCacheMaxBlocks> blocks_;
  std::array<Word, kCacheMaxBytes / 4> data_{};

  // Associative placements find a block by its number through chained buckets; only valid
  // blocks are chained. Direct placement indexes the block.
  static constexpr unsigned kBuckets = 2 * kCacheMaxBlocks;
  std::array<std::int16_t, kBuckets> bucket_head_;
  std::array<std::int16_t, kCacheMaxBlocks> next_in_bucket_;

  // The transfer. Positions are double-word indexes within the block; the fill issues from the
  // start position round the block, and the arrived double words run from the start position to
  // last_arrived, circularly.
  FillState fill_state_ = FillState::idle;
  int victim_ = 0;
  Address fill_start_ = 0;
  unsigned issue_ = 0;
  unsigned start_ = 0;
  unsigned last_arrived_ = 0;
  bool started_ = false;
  bool first_arrival_ = false;

  // The words from address on in the block remembered first, which address lies in.
  Word* words_in_recent(Address address, int& block) {
    block = recent_;
    return &data_[static_cast<unsigned>(recent_) * words_per_block_ + (address - recent_base_) / 4];
  }

  // The blocks remembered by remember(), the latest first; a span of 0 remembers none.
  int recent_ = 0;
  Address recent_base_ = 0;
  std::uint32_t recent_span_ = 0;
  int older_ = 0;
  Address older_base_ = 0;
  std::uint32_t older_span_ = 0;
};

// An access of one or two words in progress, called once per cycle until it answers 1. Its
// countdown is a byte: it starts at the access time and the access works on the call that finds
// it at 1, so T = 0 wraps round and takes 256 calls. A step that cannot go on sets it back to 1
// and is tried again on the next call; the second word of a pair in the next block waits a
// second access time.
struct TimedAccess {
  bool in_progress = false;
  std::uint8_t remaining = 0;
  std::uint8_t phase = 0;  // 0 the word at address, 1 the word at address + 4
  int count = 1;
  Address address = 0;

  void begin(Address a, int words, unsigned access_time) {
    in_progress = true;
    remaining = static_cast<std::uint8_t>(access_time);
    phase = 0;
    count = words == 2 ? 2 : 1;
    address = a;
  }
  // This call is the one the countdown was waiting for.
  bool due() { return remaining-- == 1; }
  // After the first word: 0 when the second must wait for another access time, else 1.
  int second_word(const CacheEngine& engine, unsigned access_time) {
    phase = 1;
    if (!engine.crosses_block(address)) return 1;
    remaining = static_cast<std::uint8_t>(access_time);
    return 0;
  }
  int retry() {
    remaining = 1;
    return 0;
  }
  int finish() {
    in_progress = false;
    return 1;
  }
};

// A timed read: the words go to the destination of the call that reads them.
struct TimedRead : TimedAccess {
  // read_word(address, destination) -> bool: the word is there and copied.
  template <typename ReadWord>
  int step(const CacheEngine& engine, unsigned access_time, Word* destination, ReadWord read_word) {
    if (!due()) return 0;
    if (phase == 0) {
      if (!read_word(address, &destination[0])) return retry();
      if (count != 2) return finish();
      if (!second_word(engine, access_time)) return 0;
    }
    if (!read_word(address + 4, &destination[1])) return retry();
    return finish();
  }
};

}  // namespace sim
