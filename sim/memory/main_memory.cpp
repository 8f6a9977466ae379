// Paged storage and the timed main-memory controller.
#include "sim/memory/main_memory.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sim/memory/texts.hpp"

namespace sim {

// direct_ starts as kReachablePages null pointers, one per page an access can reach; memory_init
// then sets the timing and clears storage.
MainMemory::MainMemory(Trace& trace, const ProcessorState& cpu, unsigned access_time,
                       unsigned modules)
    : trace_(trace), cpu_(cpu), direct_(new Word*[kReachablePages]()) {
  memory_init(access_time, modules);
}

void MainMemory::memory_init(unsigned access_time, unsigned modules) {
  // Access time 5 gives 4 stages, the last of which performs the access; the minimum of 2 gives a
  // single stage that is both first and last.
  access_time_ = std::clamp(access_time, kMinAccessTime, kMaxAccessTime);
  modules_ = std::clamp(modules, 1u, kMaxModules);
  stage_count_ = access_time_ - 1;
  module_busy_.fill(false);
  // Resetting the slots frees every page through its deleter, so direct_ must be cleared as well,
  // or it would keep pointers to freed pages.
  for (PageSlot& slot : slots_) slot = PageSlot{};
  std::fill_n(direct_.get(), kReachablePages, nullptr);
  pages_in_use_ = 0;
}

// ---- Storage ----

Word* MainMemory::create_page(Address base) {
  // The page table is probed from the page's home slot onwards; it is full when every slot
  // holds another page.
  const unsigned home = (base / kPageBytes) % kPageSlots;
  // Linear probing: base 0x1000 is page 2, so slot 2 is tried first, then 3, and so on, wrapping
  // after 127; a slot already holding this base is returned as it is.
  for (unsigned i = 0; i < kPageSlots; ++i) {
    PageSlot& slot = slots_[(home + i) % kPageSlots];
    if (slot.valid && slot.base == base) return slot.words.get();
    if (slot.valid) continue;
    // calloc zero-fills, so a new page reads as zeros; errno is saved before printing, which may
    // change it.
    void* bytes = std::calloc(kPageWords, sizeof(Word));
    if (bytes == nullptr) {
      const int error = errno;
      std::fputs(texts::kHostMemoryExhausted, stderr);
      std::fprintf(stderr, texts::kHostErrorNumber, error);
      // false: the host refused the allocation, as opposed to the table being full below.
      throw MemoryExhausted{false};
    }
    slot.valid = true;
    slot.base = base;
    slot.words = {static_cast<Word*>(bytes), std::free};
    direct_[base / kPageBytes] = slot.words.get();
    ++pages_in_use_;
    return slot.words.get();
  }
  // All 128 slots hold other pages, so at most 128 distinct 2048-byte pages can exist.
  std::fputs(texts::kPageTableFull, stderr);
  throw MemoryExhausted{true};
}

Word* MainMemory::page_of_access(Address word_address) {
  Word* page = direct_[word_address / kPageBytes];
  // The base clears the offset bits: word 0x1804 lies in the page at 0x1800.
  return page != nullptr ? page : create_page(word_address & ~(kPageBytes - 1));
}

void MainMemory::memory_read_direct(Address address, Word* dest, int count) {
  // Only the first word is checked: a pair at kMemoryLimit has its second word in page
  // kMemoryLimit / kPageBytes, the last entry of direct_.
  if (address > kMemoryLimit) return;
  for (int i = 0; i < count && i < 2; ++i) {
    // The address is rounded down to its word: 0x1003 with count 2 reads 0x1000 and 0x1004, and
    // 0x1804 is index 1 of its page.
    const Address a = (address & ~3u) + 4u * i;
    dest[i] = page_of_access(a)[(a % kPageBytes) / 4];
  }
}

void MainMemory::peek_direct(Address address, Word* dest, int count) const {
  if (address > kMemoryLimit) return;
  for (int i = 0; i < count && i < 2; ++i) {
    const Address a = (address & ~3u) + 4u * i;
    // page_of never creates a page, so this stays const and an untouched page reads 0.
    const Word* page = page_of(a);
    dest[i] = page != nullptr ? page[(a % kPageBytes) / 4] : 0;
  }
}

void MainMemory::memory_write_direct(Address address, const Word* source, int count) {
  if (address > kMemoryLimit) return;
  for (int i = 0; i < count && i < 2; ++i) {
    const Address a = (address & ~3u) + 4u * i;
    page_of_access(a)[(a % kPageBytes) / 4] = source[i];
  }
}

void MainMemory::memory_load_words(Address address, const Word* words, std::size_t n) {
  // Each word is checked against kMemoryLimit on its own, so words beyond it are dropped.
  for (std::size_t i = 0; i < n; ++i) memory_write_direct(address + 4u * i, &words[i], 1);
}

// ---- Controller ----

const char* MainMemory::kind(std::uint8_t type) const {
  return type == kWrite ? texts::kWriteKind : texts::kReadKind;
}

void MainMemory::shift_stages() {
  // The oldest entry (empty or just performed) becomes the new stage 0.
  base_ = (base_ + stage_count_ - 1) % stage_count_;
  stages_[base_].valid = false;
}

void MainMemory::free_modules(const MemoryRequest& r) {
  module_busy_[module_of(r.address)] = false;
  if (r.count == 2) module_busy_[module_of(r.address + 4)] = false;
  // A freed module may let a waiting queue head start, so phase 1 must look at it again.
  head_waits_ = false;
}

void MainMemory::perform_last_stage() {
  MemoryRequest& last = stage_at(stage_count_ - 1);
  switch (last.type) {
    case kRead:
      // The data is read when the last stage performs the access; controller_step only gets here
      // for a read while pending_ is empty, so no earlier reply is overwritten.
      pending_ = MemoryReply{
          true, last.requester, {0, 0}
      };
      memory_read_direct(last.address, pending_.data, last.count);
      break;
    case kWrite:
      memory_write_direct(last.address, last.data, last.count);
      break;
    case kWriteWithReply:
      memory_write_direct(last.address, last.data, last.count);
      pending_ = MemoryReply{
          true, last.requester, {0, 0}
      };
      break;
    default:
      std::fputs(texts::kBadMemoryOperation, stderr);
      break;
  }
  free_modules(last);
  trace_.line(texts::kMemoryOut, kind(last.type), static_cast<int>(last.address),
              static_cast<int>(cpu_.cycle));
  last.valid = false;
  --stages_in_use_;
  if (last.type == kWrite) --writes_in_stages_;
  shift_stages();
}

void MainMemory::offer_pending_reply() {
  // Called at both ends of controller_step, so a reply finished this step reaches the mailbox in
  // the same cycle when the mailbox is free.
  if (pending_.valid && !reply_.valid) {
    reply_ = pending_;
    activity_[kReplyWaiting] = 1;
    pending_.valid = false;
  }
}

void MainMemory::accept_and_start() {
  // The queue is full when tail_ + 1 meets head_, leaving one slot unused; a refused request stays
  // in the mailbox until a later call.
  if (request_.valid && request_.destination == kController && (tail_ + 1) % kQueueSlots != head_) {
    queue_[tail_] = request_;
    tail_ = (tail_ + 1) % kQueueSlots;
    request_.valid = false;
  }
  if (head_ == tail_) return;
  MemoryRequest& first = stage_at(0);
  if (first.valid) return;
  const MemoryRequest& head = queue_[head_];
  const unsigned m1 = module_of(head.address);
  // With 4 modules a pair at 0x1C needs module 3 for 0x1C and module 0 for 0x20, while a pair at
  // 0x18 needs only module 3.
  const unsigned m2 = head.count == 2 ? module_of(head.address + 4) : m1;
  if (module_busy_[m1] || module_busy_[m2]) {
    head_waits_ = true;
    return;
  }
  module_busy_[m1] = module_busy_[m2] = true;
  first = head;
  first.valid = true;
  head_ = (head_ + 1) % kQueueSlots;
  ++stages_in_use_;
  if (first.type == kWrite) ++writes_in_stages_;
  trace_.line(texts::kMemoryIn, kind(first.type), static_cast<int>(first.address),
              static_cast<int>(cpu_.cycle));
}

// Out of line: inlined into the run driver's loop, this step (which most cycles skip) took the
// registers the rest of the cycle needs.
[[gnu::noinline]] void MainMemory::controller_step() {
  offer_pending_reply();
  const MemoryRequest& last = stage_at(stage_count_ - 1);
  // When the last stage is empty the ring still shifts so older accesses move towards it; with no
  // stage in use nothing moves.
  if (!last.valid) {
    if (stages_in_use_ != 0) shift_stages();
  } else if (last.type == kWrite || !pending_.valid) {
    perform_last_stage();
    completed_ = true;
  }  // otherwise a finished read waits for the reply mailbox and the pipeline stalls
  // completed_ also stops phase 1, so no access enters the stages in a cycle in which one has
  // finished.
  if (!completed_) accept_and_start();
  offer_pending_reply();
}

int MainMemory::memory_post_request(std::uint8_t requester, std::uint8_t destination,
                                    std::uint8_t type, int count, Address address,
                                    const Word* data) {
  // Any count other than 2 is stored as 1; the busy byte ensures the next phase 0 looks at the
  // mailbox.
  if (request_.valid || (locked_ && lock_owner_ != requester)) return 0;
  activity_[kControllerBusy] = 1;
  request_.valid = true;
  request_.requester = requester;
  request_.destination = destination;
  request_.type = type;
  request_.count = count == 2 ? 2 : 1;
  request_.address = address;
  request_.data[0] = data != nullptr ? data[0] : 0;
  request_.data[1] = data != nullptr && count == 2 ? data[1] : 0;
  return 1;
}

int MainMemory::memory_take_reply(std::uint8_t requester, Word* dest) {
  if (!reply_.valid || reply_.destination != requester) return 0;
  dest[0] = reply_.data[0];
  dest[1] = reply_.data[1];
  reply_.valid = false;
  activity_[kReplyWaiting] = 0;
  return 1;
}

int MainMemory::lock_memory(std::uint8_t owner) {
  // The lock does not nest: the owner's own second call also gets 0.
  if (locked_) return 0;
  locked_ = true;
  lock_owner_ = owner;
  return 1;
}

void MainMemory::unlock_memory(std::uint8_t owner) {
  if (locked_ && lock_owner_ == owner) locked_ = false;
}

void MainMemory::drop_outstanding_read() {
  if (port.outstanding == 0) return;
  // When the last outstanding read goes, another client may take the port.
  if (--port.outstanding == 0) port.owner = kNoClient;
}

void MainMemory::memory_cancel_read(Address address) {
  // Only the last stage and the queue are searched, and only the first matching read is removed; a
  // read in an earlier stage or the pending reply stays, and the caller sees this because
  // outstanding is unchanged.
  MemoryRequest& last = stage_at(stage_count_ - 1);
  if (last.valid && last.type == kRead && last.address == address) {
    free_modules(last);
    last.valid = false;
    --stages_in_use_;
    drop_outstanding_read();
    return;
  }
  for (unsigned i = head_; i != tail_; i = (i + 1) % kQueueSlots) {
    if (queue_[i].type != kRead || queue_[i].address != address) continue;
    // Entries after the match move one slot towards the head; queued requests hold no modules, so
    // none are freed.
    for (unsigned j = i; (j + 1) % kQueueSlots != tail_; j = (j + 1) % kQueueSlots) {
      queue_[j] = queue_[(j + 1) % kQueueSlots];
    }
    tail_ = (tail_ + kQueueSlots - 1) % kQueueSlots;
    head_waits_ = false;
    drop_outstanding_read();
    return;
  }
}

bool MainMemory::memory_write_pending(Address address) const {
  const Address w = address & ~3u;
  // A write covers the word as its first word or, for a pair, as its second.
  const auto writes = [w](const MemoryRequest& r) {
    const Address first = r.address & ~3u;
    // A pair written at 0x100 covers 0x104, so address 0x106 (word 0x104) is pending; only kWrite
    // counts, not kWriteWithReply.
    return r.type == kWrite && (first == w || (r.count == 2 && first + 4 == w));
  };
  if (request_.valid && writes(request_)) return true;
  for (unsigned i = head_; i != tail_; i = (i + 1) % kQueueSlots) {
    if (writes(queue_[i])) return true;
  }
  // The stage scan is skipped when no write is in a stage.
  if (writes_in_stages_ == 0) return false;
  for (unsigned i = 0; i < stage_count_; ++i) {
    if (stages_[i].valid && writes(stages_[i])) return true;
  }
  return false;
}

int MainMemory::memory_transaction(PortClient client, std::uint8_t type, int count, Address address,
                                   const Word* data) {
  trace_.line(texts::kTransaction, static_cast<int>(address), kind(type),
              static_cast<int>(cpu_.cycle));
  // A write expects no reply, so it neither takes the port nor counts as outstanding.
  if (type == kWrite) {
    return memory_post_request(kPortRequester, kController, type, count, address, data);
  }
  if (port.owner != kNoClient && port.owner != client) return 0;
  if (!memory_post_request(kPortRequester, kController, type, count, address, data)) return 0;
  port.owner = client;
  ++port.outstanding;
  return 1;
}

unsigned MainMemory::quiet_cycles() const {
  if (request_.valid || reply_.valid || pending_.valid || head_ != tail_) return 0;
  if (stages_in_use_ == 0) return kAlwaysQuiet;
  // The last stage performs its access; each cycle before that only shifts the stages. The
  // stages are looked at from the last one down, through the ring without a division each.
  unsigned at = (base_ + stage_count_ - 1) % stage_count_;
  // With 4 stages and only stage 1 holding an access, stages 3 and 2 are empty and 2 is returned:
  // two cycles only shift, and the third performs the access.
  for (unsigned empty = 0; empty < stage_count_; ++empty) {
    if (stages_[at].valid) return empty;
    at = at == 0 ? stage_count_ - 1 : at - 1;
  }
  return kAlwaysQuiet;
}

void MainMemory::skip_quiet_cycles(unsigned k) {
  completed_ = false;
  if (stages_in_use_ == 0) return;
  // k shifts in one turn of the ring: the k stages that come round to the front are empty, as k
  // is at most quiet_cycles(), so none needs clearing.
  base_ = (base_ + stage_count_ - k % stage_count_) % stage_count_;
}

void MainMemory::deliver_memory_reply() {
  Word data[2];
  if (!memory_take_reply(kPortRequester, data)) return;
  const std::uint8_t owner = port.owner;
  // The mailbox has already been emptied, so an unowned reply is lost here.
  if (owner == kNoClient) return;
  drop_outstanding_read();
  MemoryPort::Receiver& receiver = port.receivers[owner];
  // A stale reply still counts as outstanding, so it is dropped only after that count has been
  // reduced.
  if (receiver.stale_replies != 0) {
    --receiver.stale_replies;
    return;
  }
  receiver.arrived = true;
  receiver.data[0] = data[0];
  receiver.data[1] = data[1];
}

}  // namespace sim
