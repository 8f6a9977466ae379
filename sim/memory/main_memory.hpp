// Main memory: untimed paged storage, and the timed controller with its queue, access stages,
// interleaved modules, mailboxes, lock and the memory port shared by the caches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sim/core/processor_state.hpp"
#include "sim/core/trace.hpp"

namespace sim {

inline constexpr std::uint32_t kPageBytes = 2048;
inline constexpr std::uint32_t kPageWords = kPageBytes / 4;
inline constexpr unsigned kPageSlots = 128;
// An access whose first word lies above this address finds no memory.
inline constexpr Address kMemoryLimit = 0x2000000;
// Pages an access can reach: up to the page of the second word of an access at kMemoryLimit.
inline constexpr std::uint32_t kReachablePages = kMemoryLimit / kPageBytes + 1;

inline constexpr unsigned kMaxAccessTime = 10;
inline constexpr unsigned kMinAccessTime = 2;  // the last access stage is access time - 2
inline constexpr unsigned kMaxModules = 10;
inline constexpr unsigned kQueueSlots = 10;  // one slot stays free: 9 requests at most

enum RequestType : std::uint8_t { kRead = 1, kWrite = 2, kWriteWithReply = 3 };
// Requester and destination ids: the memory port, and the controller itself.
inline constexpr std::uint8_t kPortRequester = 1;
inline constexpr std::uint8_t kController = 10;
// Clients of the memory port; the load/store unit uses kDataClient when the data cache is off.
enum PortClient : std::uint8_t { kNoClient = 0, kInstructionClient = 1, kDataClient = 2 };

struct MemoryRequest {
  bool valid = false;
  std::uint8_t requester = 0;
  std::uint8_t destination = 0;
  std::uint8_t type = 0;
  std::uint8_t count = 1;  // words: 1 or 2
  Address address = 0;
  Word data[2] = {};
};

struct MemoryReply {
  bool valid = false;
  std::uint8_t destination = 0;
  Word data[2] = {};
};

// The one port into the controller. Only one client may have reads outstanding at a time;
// deliver_memory_reply hands each reply to the owner's receive buffer.
struct MemoryPort {
  struct Receiver {
    bool arrived = false;
    Word data[2] = {};
    // Replies of cancelled reads that memory could no longer withdraw: dropped on arrival.
    unsigned stale_replies = 0;
  };
  std::uint8_t owner = kNoClient;
  unsigned outstanding = 0;
  std::array<Receiver, 3> receivers;  // indexed by PortClient
};

// Thrown when a page cannot be created; its message has been printed on standard error. The
// simulator ends with status 255, after the state display when the page table is full.
struct MemoryExhausted {
  bool page_table_full;
};

class MainMemory {
 public:
  // Trace lines carry the processor's cycle counter.
  MainMemory(Trace& trace, const ProcessorState& cpu, unsigned access_time, unsigned modules);
  MainMemory(const MainMemory&) = delete;
  MainMemory& operator=(const MainMemory&) = delete;

  // Access time is used as min(value, 10), and 0 or 1 as 2; 0 modules as 1, more than 10 as 10.
  void memory_init(unsigned access_time, unsigned modules);

  // Storage without timing, as the program's own accesses reach it (the controller, the load/
  // store unit): count is 1 or 2; the second word is at address + 4. Above kMemoryLimit a read
  // leaves dest unchanged and a write does nothing. A page is created, zero-filled, when a read
  // or a write first touches it, so reads count towards the page limit as writes do.
  void memory_read_direct(Address address, Word* dest, int count);
  void memory_write_direct(Address address, const Word* source, int count);
  void memory_load_words(Address address, const Word* words, std::size_t n);
  // The console's reads (displays, listings, breakpoint checks): a page never written reads as
  // zeros and is not created, so looking at memory can never end the simulator.
  void peek_direct(Address address, Word* dest, int count) const;
  Word read_word(Address address) const {
    Word w = 0;
    peek_direct(address, &w, 1);
    return w;
  }

  // The controller step: phase 0 before the cycle's other work, phase 1 after it.
  void memory_phase(int phase) {
    // completed_ is already false while the controller is idle: phase 0 clears it before
    // finding it idle, and only controller_step sets it.
    if (activity_[kControllerBusy] == 0) return;
    if (phase == 0) {
      completed_ = false;
      const bool idle = !request_.valid && head_ == tail_ && stages_in_use_ == 0 && !pending_.valid;
      activity_[kControllerBusy] = !idle;
      if (!idle) controller_step();
    } else if (!completed_ && (request_.valid || (head_ != tail_ && !head_waits_))) {
      // With no request in the mailbox, and none queued or only a head that waits for a module,
      // there is nothing to accept or start.
      accept_and_start();
    }
  }
  // 1 accepted, 0 refused (mailbox full, or locked by another requester).
  int memory_post_request(std::uint8_t requester, std::uint8_t destination, std::uint8_t type,
                          int count, Address address, const Word* data);
  // 1 when a reply for that requester was taken into dest (two words).
  int memory_take_reply(std::uint8_t requester, Word* dest);
  int lock_memory(std::uint8_t owner);
  void unlock_memory(std::uint8_t owner);
  bool memory_mailboxes_busy() const { return request_.valid || reply_.valid; }
  // Neither phase, the delivery of a reply nor either cache's fill step has anything to do:
  // the test most cycles pay for the whole memory system.
  bool system_at_rest() const {
    std::uint32_t bytes;
    std::memcpy(&bytes, activity_.data(), sizeof bytes);
    return bytes == 0;
  }
  // A cache's fill starts (true) or ends (false).
  void note_fill(PortClient client, bool under_way) { activity_[client + 1] = under_way; }
  bool memory_busy() const { return queued() != 0 || stages_in_use_ != 0 || pending_.valid; }
  // Withdraws a read of that address from the last stage or from the queue. The withdrawn read
  // is never answered, so it frees its modules and no longer counts as outstanding at the port.
  void memory_cancel_read(Address address);
  // True while a write (type 2) to the word of address is unfinished: in the request mailbox,
  // the queue or a stage, as the word itself or as the second word of a pair. A byte or
  // halfword store merges into the memory word, so it must not read it before such a write.
  bool memory_write_pending(Address address) const;
  // A cache's or the load/store unit's request through the port: 1 accepted, 0 refused.
  int memory_transaction(PortClient client, std::uint8_t type, int count, Address address,
                         const Word* data);
  // Hands a finished read to the port owner's receive buffer; a reply nobody owns is dropped.
  void deliver_memory_reply();
  // The cycles from now on in which both phases and the delivery of a reply do nothing but move
  // the stages on: nothing in the request or reply mailboxes, the queue or the pending reply,
  // and the oldest access still short of the last stage. kAlwaysQuiet while no stage holds one.
  static constexpr unsigned kAlwaysQuiet = ~0u;
  unsigned quiet_cycles() const;
  // k such cycles at once (k at most quiet_cycles()).
  void skip_quiet_cycles(unsigned k);

  MemoryPort port;

  unsigned access_time() const { return access_time_; }
  unsigned module_count() const { return modules_; }
  unsigned pages_in_use() const { return pages_in_use_; }
  unsigned queued() const { return (tail_ + kQueueSlots - head_) % kQueueSlots; }
  // Stage i of the access pipeline (0 the newest), for tests and displays.
  const MemoryRequest& stage(unsigned i) const { return stages_[(base_ + i) % stage_count_]; }

 private:
  struct PageSlot {
    bool valid = false;
    Address base = 0;
    std::unique_ptr<Word[], void (*)(void*)> words{nullptr, nullptr};
  };

  const Word* page_of(Address word_address) const { return direct_[word_address / kPageBytes]; }
  // The page of a program's access, created when first touched.
  Word* page_of_access(Address word_address);
  Word* create_page(Address base);

  MemoryRequest& stage_at(unsigned i) { return stages_[(base_ + i) % stage_count_]; }
  void shift_stages();
  void perform_last_stage();
  void accept_and_start();
  // Phase 0 with something in the request mailbox, the queue, the stages or the pending reply.
  void controller_step();
  void offer_pending_reply();
  unsigned module_of(Address address) const { return (address / 8) % modules_; }
  void free_modules(const MemoryRequest& r);
  void drop_outstanding_read();
  const char* kind(std::uint8_t type) const;

  Trace& trace_;
  const ProcessorState& cpu_;

  // Storage: the page table (linear probing over 128 slots) decides which pages may exist;
  // direct_ finds an existing page by its number without probing.
  std::array<PageSlot, kPageSlots> slots_;
  std::unique_ptr<Word*[]> direct_;
  unsigned pages_in_use_ = 0;

  // Controller.
  unsigned access_time_ = kMinAccessTime;
  unsigned modules_ = 1;
  unsigned stage_count_ = 1;  // access time - 1 stages, the last one performs the access
  std::array<bool, kMaxModules> module_busy_{};
  MemoryRequest request_;
  MemoryReply reply_;
  bool locked_ = false;
  std::uint8_t lock_owner_ = 0;
  std::array<MemoryRequest, kQueueSlots> queue_;
  unsigned head_ = 0;
  unsigned tail_ = 0;
  // The queue's head was found waiting for a busy module: phase 1 need not look at it again.
  // Only the end of an access (or a cancelled read) frees a module, and a cancel may take the
  // head itself away: both clear it.
  bool head_waits_ = false;
  // The stages form a ring: shifting every stage one step older only moves base_.
  std::array<MemoryRequest, kMaxAccessTime> stages_;
  unsigned base_ = 0;
  unsigned stages_in_use_ = 0;
  unsigned writes_in_stages_ = 0;
  MemoryReply pending_;  // a finished read or write-with-reply not yet in the reply mailbox
  bool completed_ = false;
  // One byte for each part of the memory system that may have work, so that system_at_rest
  // tests them all at once; every change of one of these states writes its byte.
  // kControllerBusy: something was in the request mailbox, the queue, the stages or the pending
  // reply when phase 0 last looked, or a request has been posted since (while it is 0 neither
  // phase has anything to do). kReplyWaiting: the reply mailbox is full. kInstructionClient + 1
  // and kDataClient + 1: that cache is filling a block.
  static constexpr unsigned kControllerBusy = 0;
  static constexpr unsigned kReplyWaiting = 1;
  static_assert(kInstructionClient + 1 < 4 && kDataClient + 1 < 4);
  std::array<std::uint8_t, 4> activity_{};
};

}  // namespace sim
