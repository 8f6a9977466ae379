// The load/store unit (unit code 4): the access queue in program order and the one access in
// progress through the data cache, or through the memory port when there is no data cache.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/memory_access.hpp"
#include "sim/core/processor_state.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

class LoadStoreUnit final : public Unit {
 public:
  static constexpr unsigned kQueueCapacity = 7;
  static constexpr unsigned kMaxLoads = 4;
  static constexpr unsigned kMaxStores = 3;  // stores and exchanges together

  int issue(Machine& m, const IssueRequest& request) override;
  // Nonzero while an access is queued or in progress.
  int advance(Machine& m) override;
  // Empties the queue; an access in progress runs to its end and drops its result.
  void purge(Machine& m) override;
  // The instruction leaves the queue, or its access in progress will drop its result; either way
  // its destination reservations are released.
  int cancel(Machine& m, SeqNum seq) override;
  // The store or exchange may now change memory.
  void commit(Machine& m, SeqNum seq) override;
  bool busy() const override { return count_ != 0 || request_.active; }
  bool holds(SeqNum seq) const override;
  std::uint32_t pending_destinations() const override;
  // An access is in progress, or the oldest queued one may start (a store or exchange only once
  // it has become the oldest instruction in flight).
  bool can_proceed() const { return request_.active || (count_ != 0 && queue_[0].ready); }

  // A queued store has yet to read that register: it waits for an older instruction to write
  // it.
  bool will_read(unsigned reg) const { return count_ != 0 && reg != 0 && queued_store_reads(reg); }
  unsigned queued() const { return count_; }
  bool access_in_progress() const { return request_.active; }
  // Nothing queued, and the access in progress, a load or a store of its own, waits for main
  // memory's reply (no data cache): each cycle until it arrives only looks for it.
  bool waits_for_memory(const Machine& m) const;

 private:
  // will_read with something queued and reg not r0: the queue is searched.
  bool queued_store_reads(unsigned reg) const;

  // The steps of the access in progress.
  enum class Step : std::uint8_t {
    access = 1,       // load: read; store: read the word a byte or halfword merges into;
                      // exchange: read the old word
    send_memory = 2,  // write main memory beside the cache (.wt, or an exchange under copy-back)
    write = 3,        // write through the data cache
    lock = 4,         // exchange: take main memory for the data side
    unlock = 5,       // exchange: give it back
    complete = 6,     // hand the result to writeback
  };

  struct QueueEntry {
    SeqNum seq = kNoSeq;
    Address address = 0;
    core::MemoryAccess access;
    bool ready = false;  // loads at once; stores and exchanges once they are the oldest
    // Registers a store still waits for: 0 once read (r0 is never waited for).
    std::uint8_t awaited_data[2] = {};
    std::uint8_t awaited_base = 0;
    std::uint8_t awaited_index = 0;
    Word data[2] = {};  // store: rd (and rd+1); exchange: rd
    Word base = 0;
    Word offset = 0;
  };

  struct Request {
    bool active = false;
    bool abandoned = false;  // squashed or purged: the access ends but its result is dropped
    core::AccessKind kind = core::AccessKind::load;
    core::AccessSize size = core::AccessSize::word;
    bool is_signed = false;
    bool write_through = false;
    Step step = Step::access;
    SeqNum seq = kNoSeq;
    Address pc = 0;
    Address address = 0;
    std::uint8_t destination = 0;
    Word data[2] = {};
  };

  // A store that has not read all its registers yet. At the head of the history everything older
  // has written its registers, but the store is performed only once it holds its data and
  // address, whatever else keeps a register reserved.
  static bool awaits_register(const QueueEntry& e);
  void remove(unsigned i);
  void pick_up_late_registers(const Machine& m);
  void activate_head(Machine& m);
  void release_destinations(Machine& m) const;
  // One cycle of the access in progress; each step either stops for the cycle or goes on.
  void run_request(Machine& m);
  bool load_step(Machine& m);
  bool store_read_step(Machine& m);
  bool exchange_read_step(Machine& m);
  bool send_memory_step(Machine& m);
  bool write_step(Machine& m);
  bool complete_step(Machine& m);
  // The data as memory holds it: converted in little-endian mode.
  void memory_copy(const Machine& m, Word* copy) const;

  std::array<QueueEntry, kQueueCapacity> queue_{};
  unsigned count_ = 0;
  unsigned loads_ = 0;
  unsigned stores_ = 0;
  Request request_;
  Word buffer_[2] = {};  // the word(s) read
};

}  // namespace sim
