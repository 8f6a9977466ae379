// The stage lists of parallel mode and the squash of wrong-path instructions.
#include "sim/pipeline/stage_lists.hpp"

#include <bit>

#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/texts.hpp"

namespace sim {
namespace {

constexpr unsigned kCapacities[4] = {2, 2, 8, 2};
constexpr const char* kNames[4] = {texts::kFetchName, texts::kDecodeName, texts::kExecuteName,
                                   texts::kWritebackName};

// The index of the highest and of the lowest set bit of a non-empty mask.
int highest_bit(unsigned bits) { return std::bit_width(bits) - 1; }
int lowest_bit(unsigned bits) { return std::countr_zero(bits); }

}  // namespace

StageLists::StageLists() {
  for (int id = 0; id < 4; ++id) {
    lists_[id].name = kNames[id];
    lists_[id].capacity = kCapacities[id];
  }
}

int StageLists::highest_with(int id, Address address, SeqNum younger_than) const {
  const StageList& list = lists_[id];
  for (unsigned bits = valid_[id]; bits != 0;) {
    const int i = highest_bit(bits);
    const StageEntry& e = list.entries[i];
    if (e.address == address && e.seq > younger_than) return i;
    bits &= ~(1u << i);
  }
  return -1;
}

int StageLists::find(int id, SeqNum seq) const {
  const StageList& list = lists_[id];
  for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
    const int i = lowest_bit(bits);
    if (list.entries[i].seq == seq) return i;
  }
  return -1;
}

bool StageLists::add(int id, const StageEntry& entry) {
  const unsigned free = ~valid_[id] & ((1u << kCapacities[id]) - 1);
  if (free == 0) return false;
  const int i = highest_bit(free);
  StageEntry& e = lists_[id].entries[i];
  e = entry;
  e.valid = true;
  valid_[id] = static_cast<std::uint8_t>(valid_[id] | (1u << i));
  return true;
}

bool StageLists::remove(int id, SeqNum seq, StageEntry* out) {
  const int found = find(id, seq);
  if (found < 0) return false;
  if (out != nullptr) *out = lists_[id].entries[found];
  close_gap(id, found);
  return true;
}

void StageLists::close_gap(int id, int found) {
  StageList& list = lists_[id];
  // The entries above it move down. Above the highest valid one there is nothing to move: an
  // invalid entry is never read, only overwritten by add.
  const unsigned bits = valid_[id];
  const int top = highest_bit(bits);
  for (int i = found; i < top; ++i) list.entries[i] = list.entries[i + 1];
  list.entries[top].valid = false;
  // The bits below the entry stay, those above move down with their entries.
  const unsigned below = (1u << found) - 1;
  valid_[id] = static_cast<std::uint8_t>((bits & below) | ((bits >> 1) & ~below));
}

int StageLists::move(int from, int to, SeqNum seq) {
  const int found = find(from, seq);
  return found < 0 ? 1 : move_at(from, found, to);
}

int StageLists::move_at(int from, int i, int to) {
  // The copy goes straight into its new place before the old list closes up.
  const bool added = add(to, lists_[from].entries[i]);
  close_gap(from, i);
  return added ? 0 : 2;
}

void StageLists::invalidate(int id, int i) {
  lists_[id].entries[i].valid = false;
  valid_[id] = static_cast<std::uint8_t>(valid_[id] & ~(1u << i));
}

const StageEntry* StageLists::find_instance(SeqNum seq, int first) const {
  for (int id = first; id < 4; ++id) {
    const int i = find(id, seq);
    if (i >= 0) return &lists_[id].entries[i];
  }
  return nullptr;
}

const StageEntry* StageLists::first_with(Address address, SeqNum younger_than) const {
  for (int id = 0; id < 4; ++id) {
    const StageList& list = lists_[id];
    for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
      const StageEntry& e = list.entries[lowest_bit(bits)];
      if (e.address == address && e.seq > younger_than) return &e;
    }
  }
  return nullptr;
}

int StageLists::list_of(Address address, SeqNum younger_than) const {
  for (int id = kFetchList; id <= kExecuteList; ++id) {
    if (highest_with(id, address, younger_than) >= 0) return id;
  }
  return -1;
}

void StageLists::set_conditional(Address address, SeqNum younger_than, bool conditional) {
  for (int id = kFetchList; id <= kExecuteList; ++id) {
    for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
      StageEntry& e = lists_[id].entries[lowest_bit(bits)];
      if (e.address == address && e.seq > younger_than) {
        e.fetch_state = conditional ? 1 : 0;
      }
    }
  }
}

void StageLists::clear_all_conditional() {
  for (int id = 0; id < 4; ++id) {
    for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
      StageEntry& e = lists_[id].entries[lowest_bit(bits)];
      if (e.conditional()) e.fetch_state = 0;
    }
  }
}

void StageLists::purge_conditional(std::FILE* out) {
  // Written as the abort line is (print_bb0_abort): with its length, without the stream's lock.
  fwrite_unlocked(texts::kPurgeConditional, 1, sizeof texts::kPurgeConditional - 1, out);
  for (int id = 0; id < 4; ++id) {
    for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
      const int i = lowest_bit(bits);
      if (lists_[id].entries[i].conditional()) invalidate(id, i);
    }
  }
}

void StageLists::clear() {
  for (StageList& list : lists_) list.entries.fill(StageEntry{});
  valid_.fill(0);
}

bool instruction_is_speculative(const Machine& m, InFlight who) {
  if (m.serial()) return false;
  const StageEntry* e = m.stages.find_instance(who.seq, kDecodeList);
  if (e != nullptr && e->conditional()) return true;
  // The word issued right behind an unresolved bb0 or bb1 was fetched in the branch's own group,
  // before the branch made anything conditional, yet it depends on the branch all the same
  // (unless it is the delay slot, which always executes). Left unconditional, a misprediction
  // would keep its result when it is on the wrong path.
  return m.control.run_state == RunState::speculating && !m.units.branch.is_delay_slot(who);
}

void stage_issue_move(Machine& m, SeqNum seq) {
  const int i = m.stages.find(kDecodeList, seq);
  if (i < 0) return (void)std::fputs(texts::kDecodeEmpty, m.alarms);
  m.stages.list(kDecodeList).entries[i].unit = m.stages.accepting_unit();
  if (m.stages.move_at(kDecodeList, i, kExecuteList) != 0) {
    std::fputs(texts::kExecuteFull, m.alarms);
  }
}

void stage_move(Machine& m, int from, int to, SeqNum seq, const char* missing_alarm,
                const char* full_alarm) {
  const int outcome = m.stages.move(from, to, seq);
  if (outcome == 1) std::fputs(missing_alarm, m.alarms);
  if (outcome == 2) std::fputs(full_alarm, m.alarms);
}

// With no FETCH entry left, the access in progress fetches for nobody: fetch would otherwise
// take its words for the next group's.
void cancel_fetch_if_unwanted(Machine& m, Address address) {
  if (m.stages.empty(kFetchList)) {
    m.icache.icache_fetch_access(kCancelFetch, address, m.fetch.buffer, 0);
  }
}

// The purge and the squashes run at a misprediction, not every cycle. They stay out of line
// (noinline): the run driver's loop has the rest of the cycle compiled in, and its everyday code
// keeps together in the host's instruction cache.
[[gnu::noinline]] void stage_purge_conditional(Machine& m) {
  const bool fetching = !m.stages.empty(kFetchList);
  const Address group = m.fetch.fetch_group_pc;
  if (m.recorder) m.recorder->conditional_fetches_purged(m);
  m.stages.purge_conditional(m.out);
  if (fetching) cancel_fetch_if_unwanted(m, group);
}

namespace {

// Takes entry i of list id out, with the instruction wherever it is; true when it had reached a
// unit (its history entry then exists).
bool take_out(Machine& m, int id, int i) {
  const StageEntry entry = m.stages.list(id).entries[i];
  m.stages.invalidate(id, i);
  if (m.recorder) m.recorder->squashed(m, entry.seq);
  switch (id) {
    case kFetchList:
      cancel_fetch_if_unwanted(m, entry.address);
      return false;
    case kDecodeList:
      for (DecodeSlot& slot : m.fetch.slots) {
        if (slot.valid && slot.seq == entry.seq) slot = DecodeSlot{};
      }
      return false;
    case kExecuteList:
      if (Unit* unit = m.units.at(entry.unit)) unit->cancel(m, entry.seq);
      return true;
    default:
      writeback_cancel(m, entry.seq);
      return true;
  }
}

void take_out_with_history(Machine& m, int id, int i) {
  const SeqNum seq = m.stages.list(id).entries[i].seq;
  if (take_out(m, id, i)) history_remove(m, seq);
}

}  // namespace

void withdraw(Machine& m, SeqNum seq) {
  for (int id = kExecuteList; id <= kWritebackList; ++id) {
    const int i = m.stages.find(id, seq);
    if (i >= 0) {
      take_out(m, id, i);
      return;
    }
  }
}

[[gnu::noinline]] void squash(Machine& m, Address address, SeqNum younger_than,
                              SeqNum spared_from) {
  // Only the valid entries are visited, from the highest down.
  for (int id = kFetchList; id <= kWritebackList; ++id) {
    const StageList& list = m.stages.list(id);
    for (unsigned bits = m.stages.valid_bits(id); bits != 0;) {
      const int i = highest_bit(bits);
      bits &= ~(1u << i);
      const StageEntry& e = list.entries[i];
      if (e.address != address || e.seq <= younger_than) continue;
      if (e.seq >= spared_from && id != kFetchList) {
        ++m.control.guards.arrived_words_spared;
        continue;
      }
      return take_out_with_history(m, id, i);
    }
  }
}

[[gnu::noinline]] void squash_fetched_conditional(Machine& m, Address address,
                                                  SeqNum younger_than) {
  for (int id = kFetchList; id <= kWritebackList; ++id) {
    const StageList& list = m.stages.list(id);
    for (unsigned bits = m.stages.valid_bits(id); bits != 0; bits &= bits - 1) {
      const int i = lowest_bit(bits);
      const StageEntry& e = list.entries[i];
      if (e.address == address && e.seq > younger_than && e.fetch_state != 0) {
        return take_out_with_history(m, id, i);
      }
    }
  }
}

namespace {

// A range squash (at most 32 words from `from` up to `to`): one look over the lists finds the
// words with an entry that `counts`, then `take(address)` runs for each, from the lowest. Taking
// entries out changes no other entry, so no word would be found later.
template <typename Counts, typename Take>
void squash_listed_words(const Machine& m, Address from, Address to, Counts counts, Take take) {
  const Address span = to - from;
  std::uint32_t listed = 0;
  for (int id = kFetchList; id <= kWritebackList; ++id) {
    const StageList& list = m.stages.list(id);
    for (unsigned bits = m.stages.valid_bits(id); bits != 0; bits &= bits - 1) {
      const StageEntry& e = list.entries[lowest_bit(bits)];
      const Address offset = e.address - from;
      if (offset < span && offset % 4 == 0 && counts(e)) listed |= 1u << (offset / 4);
    }
  }
  for (; listed != 0; listed &= listed - 1) {
    take(from + 4 * static_cast<Address>(std::countr_zero(listed)));
  }
}

}  // namespace

[[gnu::noinline]] void squash_range(Machine& m, Address from, Address to, SeqNum younger_than,
                                    SeqNum spared_from) {
  if (to - from > 4 * 32) {
    for (Address a = from; a != to; a += 4) squash(m, a, younger_than, spared_from);
    return;
  }
  squash_listed_words(
      m, from, to, [&](const StageEntry& e) { return e.seq > younger_than; },
      [&](Address a) { squash(m, a, younger_than, spared_from); });
}

[[gnu::noinline]] void squash_fetched_conditional_range(Machine& m, Address from, Address to,
                                                        SeqNum younger_than) {
  squash_listed_words(
      m, from, to, [&](const StageEntry& e) { return e.seq > younger_than && e.fetch_state != 0; },
      [&](Address a) { squash_fetched_conditional(m, a, younger_than); });
}

[[gnu::noinline]] void squash_conditional_fetches(Machine& m) {
  for (int id = kFetchList; id <= kDecodeList; ++id) {
    // Taking an entry out invalidates it in place: the others keep their places and bits.
    for (unsigned bits = m.stages.valid_bits(id); bits != 0; bits &= bits - 1) {
      const int i = lowest_bit(bits);
      if (m.stages.list(id).entries[i].conditional()) take_out_with_history(m, id, i);
    }
  }
}

}  // namespace sim
