// The load/store unit: admission into the access queue, the steps of one access at a time, and
// squash and purge.
#include "sim/pipeline/load_store_unit.hpp"

#include <cstdio>

#include "sim/pipeline/admission.hpp"
#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/texts.hpp"

namespace sim {
namespace {

using core::AccessKind;
using core::AccessSize;

// The owner id of main memory's lock for the data side.
constexpr std::uint8_t kDataSide = 1;

// A store reads its registers as soon as each is free. Answers 0 when reg was read into value,
// else reg, still awaited (r0 is always free).
std::uint8_t read_if_free(const Machine& m, unsigned reg, Word& value) {
  if (!m.cpu.register_is_free(reg)) return static_cast<std::uint8_t>(reg);
  m.cpu.read_register(reg, 1, &value);
  return 0;
}

Word read_register(const Machine& m, unsigned reg) {
  Word value = 0;
  m.cpu.read_register(reg, 1, &value);
  return value;
}

std::uint8_t pair_partner(std::uint8_t reg) { return static_cast<std::uint8_t>((reg + 1u) % 32); }

}  // namespace

// ---- Admission ----

int LoadStoreUnit::issue(Machine& m, const IssueRequest& request) {
  const DecodedWord& decoded = decoded_word(m, request);
  const core::MemoryAccess& a = decoded.access;  // nothing decodes while it is in use
  const bool load = a.kind == AccessKind::load;
  if (count_ == kQueueCapacity || (load ? loads_ == kMaxLoads : stores_ == kMaxStores)) return 0;
  QueueEntry e;
  e.seq = request.seq;
  e.address = request.address;
  e.access = a;
  const Word immediate = static_cast<Word>(static_cast<std::int16_t>(isa::imm16(request.word)));
  if (a.kind == AccessKind::store) {
    // Nothing needs to be free: the registers still being computed are read when they are.
    if (!add_history_entry(m, HistoryKind::store, request.id(), 0, 1,
                           instruction_is_speculative(m, request.id()))) {
      return 0;
    }
    e.awaited_data[0] = read_if_free(m, a.rd, e.data[0]);
    if (a.size == AccessSize::double_word) {
      e.awaited_data[1] = read_if_free(m, pair_partner(a.rd), e.data[1]);
    }
    e.awaited_base = read_if_free(m, a.rs1, e.base);
    e.offset = immediate;
    if (a.indexed) e.awaited_index = read_if_free(m, a.rs2, e.offset);
  } else {
    // A load, or an exchange, whose old memory word goes to rd: the shared admission.
    const core::RegisterUse use{
        {a.rd,  static_cast<std::uint8_t>(a.words())},
        {a.rs1, 1                                   },
        {a.rs2, 1                                   }
    };
    if (!admit(m, request.id(), use, decoded.access_must_be_free,
               load ? HistoryKind::ordinary : HistoryKind::store)) {
      return 0;
    }
    e.ready = load;
    e.data[0] = read_register(m, a.rd);
    e.base = read_register(m, a.rs1);
    e.offset = a.indexed ? read_register(m, a.rs2) : immediate;
  }
  queue_[count_++] = e;
  ++(load ? loads_ : stores_);
  m.stages.record_execute_unit(UnitCode::load_store);
  m.units.wake(UnitCode::load_store);
  if (m.recorder) m.recorder->issued(m, request.seq, UnitCode::load_store);
  return 1;
}

// ---- The queue ----

void LoadStoreUnit::remove(unsigned i) {
  --(queue_[i].access.kind == AccessKind::load ? loads_ : stores_);
  for (unsigned j = i; j + 1 < count_; ++j) queue_[j] = queue_[j + 1];
  --count_;
}

void LoadStoreUnit::pick_up_late_registers(const Machine& m) {
  for (unsigned i = 0; i < count_; ++i) {
    QueueEntry& e = queue_[i];
    if (e.access.kind != AccessKind::store) continue;
    for (int k = 0; k < 2; ++k) {
      if (e.awaited_data[k] != 0) e.awaited_data[k] = read_if_free(m, e.awaited_data[k], e.data[k]);
    }
    if (e.awaited_base != 0) e.awaited_base = read_if_free(m, e.awaited_base, e.base);
    if (e.awaited_index != 0) e.awaited_index = read_if_free(m, e.awaited_index, e.offset);
  }
}

bool LoadStoreUnit::awaits_register(const QueueEntry& e) {
  return e.awaited_data[0] != 0 || e.awaited_data[1] != 0 || e.awaited_base != 0 ||
         e.awaited_index != 0;
}

bool LoadStoreUnit::queued_store_reads(unsigned reg) const {
  for (unsigned i = 0; i < count_; ++i) {
    const QueueEntry& e = queue_[i];
    if (e.awaited_data[0] == reg || e.awaited_data[1] == reg || e.awaited_base == reg ||
        e.awaited_index == reg) {
      return true;
    }
  }
  return false;
}

int LoadStoreUnit::advance(Machine& m) {
  if (count_ == 0 && !request_.active) return 0;
  pick_up_late_registers(m);
  if (!request_.active && count_ != 0 && queue_[0].ready && !awaits_register(queue_[0])) {
    activate_head(m);
  }
  if (request_.active) run_request(m);
  if (m.recorder && request_.active && request_.step != Step::complete) {
    m.recorder->data_access_waits(m, request_.seq);
  }
  return 1;
}

void LoadStoreUnit::purge(Machine&) {
  count_ = loads_ = stores_ = 0;
  if (request_.active) request_.abandoned = true;
}

int LoadStoreUnit::cancel(Machine& m, SeqNum seq) {
  for (unsigned i = count_; i-- > 0;) {
    const QueueEntry& e = queue_[i];
    if (e.seq != seq) continue;
    if (e.access.kind != AccessKind::store) {
      m.cpu.release_register(e.access.rd);
      if (e.access.size == AccessSize::double_word)
        m.cpu.release_register(pair_partner(e.access.rd));
    }
    remove(i);
    return 0;
  }
  if (!request_.active || request_.seq != seq) return 1;
  // The access goes on to its end, but nothing will be written: the registers are free now.
  if (!request_.abandoned) release_destinations(m);
  request_.abandoned = true;
  return 0;
}

bool LoadStoreUnit::holds(SeqNum seq) const {
  for (unsigned i = 0; i < count_; ++i) {
    if (queue_[i].seq == seq) return true;
  }
  return request_.active && !request_.abandoned && request_.seq == seq;
}

std::uint32_t LoadStoreUnit::pending_destinations() const {
  std::uint32_t mask = 0;
  const auto add = [&mask](unsigned reg, bool pair) {
    if (reg != 0) mask |= 1u << (reg - 1);
    if (pair && pair_partner(static_cast<std::uint8_t>(reg)) != 0) {
      mask |= 1u << (pair_partner(static_cast<std::uint8_t>(reg)) - 1);
    }
  };
  for (unsigned i = 0; i < count_; ++i) {
    const QueueEntry& e = queue_[i];
    if (e.access.kind != AccessKind::store)
      add(e.access.rd, e.access.size == AccessSize::double_word);
  }
  if (request_.active && !request_.abandoned && request_.kind != AccessKind::store) {
    add(request_.destination, request_.size == AccessSize::double_word);
  }
  return mask;
}

void LoadStoreUnit::commit(Machine&, SeqNum seq) {
  for (unsigned i = 0; i < count_; ++i) {
    if (queue_[i].seq == seq) {
      queue_[i].ready = true;
      return;
    }
  }
}

// ---- The access in progress ----

bool LoadStoreUnit::waits_for_memory(const Machine& m) const {
  const Request& r = request_;
  const bool polls = (r.kind == AccessKind::load && r.step == Step::access) ||
                     (r.kind == AccessKind::store && r.step == Step::write);
  return count_ == 0 && r.active && !r.abandoned && polls && m.dcache.waits_for_memory();
}

void LoadStoreUnit::release_destinations(Machine& m) const {
  if (request_.kind == AccessKind::store) return;
  m.cpu.release_register(request_.destination);
  if (request_.size == AccessSize::double_word) {
    m.cpu.release_register(pair_partner(request_.destination));
  }
}

void LoadStoreUnit::activate_head(Machine& m) {
  const QueueEntry e = queue_[0];
  remove(0);
  Request& r = request_;
  r = Request{};
  r.active = true;
  r.kind = e.access.kind;
  r.size = e.access.size;
  r.is_signed = e.access.is_signed;
  r.write_through = e.access.write_through;
  r.seq = e.seq;
  r.pc = e.address;
  r.address = e.base + e.offset;
  r.destination = r.kind == AccessKind::store ? 0 : e.access.rd;
  r.data[0] = e.data[0];
  r.data[1] = e.data[1];
  switch (r.kind) {
    case AccessKind::load:
      r.step = Step::access;
      break;
    case AccessKind::store:
      if (r.size == AccessSize::byte || r.size == AccessSize::halfword) {
        r.step = Step::access;
      } else {
        r.step = r.write_through ? Step::send_memory : Step::write;
      }
      m.trace.line(texts::kStoreAccess, r.address, static_cast<int>(r.data[0]));
      break;
    case AccessKind::exchange:
      r.step = Step::lock;
      break;
  }
  if (!core::misaligned(r.address, r.size)) return;
  std::fprintf(m.alarms,
               r.size == AccessSize::halfword ? texts::kMisalignedHalfword : texts::kMisalignedWord,
               r.address, m.cpu.get_pc());
  if (m.misaligned_log != nullptr) {
    m.misaligned_log->push_back({r.address, m.cpu.get_pc(), r.pc, r.size == AccessSize::halfword});
  }
  // Memory is not touched and the destination keeps its value. A load gives its destination up
  // and completes aimed at r0; an exchange keeps rd, reserved since admission, and writes it
  // back with the value it held then, which is still its value.
  if (r.kind == AccessKind::load) {
    release_destinations(m);
    r.destination = 0;
  }
  r.size = AccessSize::word;
  r.step = Step::complete;
}

void LoadStoreUnit::run_request(Machine& m) {
  bool go_on = true;
  while (go_on && request_.active) {
    switch (request_.step) {
      case Step::access:
        go_on = request_.kind == AccessKind::load    ? load_step(m)
                : request_.kind == AccessKind::store ? store_read_step(m)
                                                     : exchange_read_step(m);
        break;
      case Step::send_memory:
        go_on = send_memory_step(m);
        break;
      case Step::write:
        go_on = write_step(m);
        break;
      case Step::lock:
        go_on = m.memory.lock_memory(kDataSide) != 0;
        if (go_on) request_.step = Step::access;
        break;
      case Step::unlock:
        m.memory.unlock_memory(kDataSide);
        // rd receives the old word as a word load would.
        request_.data[0] = core::loaded_value(buffer_[0], request_.address, AccessSize::word, false,
                                              m.cpu.little_endian());
        request_.step = Step::complete;
        break;
      case Step::complete:
        go_on = complete_step(m);
        break;
    }
  }
}

bool LoadStoreUnit::load_step(Machine& m) {
  Request& r = request_;
  if (m.dcache.dcache_read(r.address, buffer_, r.size == AccessSize::double_word ? 2 : 1) == 0) {
    return false;
  }
  const bool little_endian = m.cpu.little_endian();
  if (r.size == AccessSize::double_word) {
    r.data[0] = buffer_[0];
    r.data[1] = buffer_[1];
    if (little_endian) core::reverse_double_word(r.data);
  } else {
    r.data[0] = core::loaded_value(buffer_[0], r.address, r.size, r.is_signed, little_endian);
  }
  r.step = Step::complete;
  return true;
}

// A byte or halfword store merges into the word it belongs to. The word is read when no block
// transfer is running and no write to it is still on its way to main memory, so it is the
// newest: from the data cache when it holds it, else from memory.
bool LoadStoreUnit::store_read_step(Machine& m) {
  Request& r = request_;
  if (m.dcache.present && m.dcache.dcache_busy()) return false;
  Word word = 0;
  if (m.dcache.dcache_probe(r.address, &word) == 0) {
    if (m.memory.memory_write_pending(r.address)) return false;
    m.memory.memory_read_direct(r.address, &word, 1);
  }
  r.data[0] = core::merged_store(word, r.address, r.size, r.data[0], m.cpu.little_endian());
  r.step = r.write_through ? Step::send_memory : Step::write;
  return true;
}

bool LoadStoreUnit::exchange_read_step(Machine& m) {
  if (m.dcache.dcache_read(request_.address, buffer_, 1) == 0) return false;
  request_.step = Step::send_memory;
  return false;  // the write waits for the next cycle
}

// A store .wt writes main memory beside the data cache; so does an exchange when the cache
// keeps its writes (copy-back). Without a data cache the write step goes to memory itself.
bool LoadStoreUnit::send_memory_step(Machine& m) {
  Request& r = request_;
  bool needed = m.dcache.present;
  if (r.kind == AccessKind::exchange) {
    needed = needed && m.dcache.geometry.write_policy == config::kCopyBack;
  }
  if (needed) {
    Word copy[2];
    memory_copy(m, copy);
    const int words = r.size == AccessSize::double_word ? 2 : 1;
    if (m.memory.memory_transaction(kDataClient, kWrite, words, r.address, copy) == 0) {
      return false;
    }
  }
  r.step = Step::write;
  return true;
}

bool LoadStoreUnit::write_step(Machine& m) {
  Request& r = request_;
  Word copy[2];
  memory_copy(m, copy);
  if (m.dcache.dcache_write(r.address, copy, r.size == AccessSize::double_word ? 2 : 1) == 0) {
    return false;
  }
  if (r.kind == AccessKind::exchange) {
    r.step = Step::unlock;
  } else {
    r.size = AccessSize::word;  // a store hands in one word for r0
    r.step = Step::complete;
  }
  return true;
}

bool LoadStoreUnit::complete_step(Machine& m) {
  Request& r = request_;
  if (r.abandoned) {
    r.active = false;
    return false;
  }
  const unsigned width = r.size == AccessSize::double_word ? 2 : 1;
  if (!request_writeback(m, {r.seq, r.pc}, kCompleted, r.destination, r.data, width)) return false;
  m.trace.line(texts::kAccessDone, r.address, static_cast<int>(r.destination),
               static_cast<int>(r.data[0]));
  r.active = false;
  return false;
}

void LoadStoreUnit::memory_copy(const Machine& m, Word* copy) const {
  const Request& r = request_;
  copy[0] = r.data[0];
  copy[1] = r.data[1];
  if (!m.cpu.little_endian()) return;
  if (r.size == AccessSize::double_word) {
    core::reverse_double_word(copy);
  } else {
    copy[0] = core::convert(copy[0], r.size);
  }
}

}  // namespace sim
