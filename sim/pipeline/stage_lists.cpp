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

int StageLists::highest_with(int id, Address address, std::uint32_t since) const {
  const StageList& list = lists_[id];
  for (unsigned bits = valid_[id]; bits != 0;) {
    const int i = highest_bit(bits);
    const StageEntry& e = list.entries[i];
    if (e.address == address && e.fetch_cycle >= since) return i;
    bits &= ~(1u << i);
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

bool StageLists::remove(int id, Address address, StageEntry* out) {
  const int found = highest_with(id, address);
  if (found < 0) return false;
  StageList& list = lists_[id];
  if (out != nullptr) *out = list.entries[found];
  // The entries above it move down. Above the highest valid one there is nothing to move: an
  // invalid entry is never read, only overwritten by add.
  const unsigned bits = valid_[id];
  const int top = highest_bit(bits);
  for (int i = found; i < top; ++i) list.entries[i] = list.entries[i + 1];
  list.entries[top].valid = false;
  // The bits below the entry stay, those above move down with their entries.
  const unsigned below = (1u << found) - 1;
  valid_[id] = static_cast<std::uint8_t>((bits & below) | ((bits >> 1) & ~below));
  return true;
}

void StageLists::invalidate(int id, int i) {
  lists_[id].entries[i].valid = false;
  valid_[id] = static_cast<std::uint8_t>(valid_[id] & ~(1u << i));
}

int StageLists::conditional_of(int first, Address address) const {
  for (int id = first == kAllLists ? 0 : first; id < 4; ++id) {
    const StageList& list = lists_[id];
    for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
      const StageEntry& e = list.entries[lowest_bit(bits)];
      if (e.address == address) return e.conditional;
    }
  }
  return -1;
}

int StageLists::list_of(Address address, std::uint32_t since) const {
  for (int id = kFetchList; id <= kExecuteList; ++id) {
    if (highest_with(id, address, since) >= 0) return id;
  }
  return -1;
}

std::uint32_t StageLists::fetch_cycle_of(int id, Address address) const {
  const int found = highest_with(id, address);
  return found < 0 ? 0 : lists_[id].entries[found].fetch_cycle;
}

void StageLists::set_conditional(Address address, std::uint8_t flag) {
  for (int id = kFetchList; id <= kExecuteList; ++id) {
    for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
      StageEntry& e = lists_[id].entries[lowest_bit(bits)];
      if (e.address == address) e.conditional = flag;
    }
  }
}

void StageLists::clear_all_conditional() {
  for (int id = 0; id < 4; ++id) {
    for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
      StageEntry& e = lists_[id].entries[lowest_bit(bits)];
      if (e.conditional == 1) e.conditional = 0;
    }
  }
}

void StageLists::record_execute_unit(Address address, UnitCode unit) {
  const int found = highest_with(kDecodeList, address);
  if (found >= 0) lists_[kDecodeList].entries[found].unit = unit;
}

void StageLists::purge_conditional(std::FILE* out) {
  std::fputs(texts::kPurgeConditional, out);
  for (int id = 0; id < 4; ++id) {
    for (unsigned bits = valid_[id]; bits != 0; bits &= bits - 1) {
      const int i = lowest_bit(bits);
      if (lists_[id].entries[i].conditional == 1) invalidate(id, i);
    }
  }
}

void StageLists::clear() {
  for (StageList& list : lists_) list.entries.fill(StageEntry{});
  valid_.fill(0);
}

bool instruction_is_speculative(const Machine& m, Address address) {
  if (m.serial()) return false;
  if (m.stages.conditional_of(kDecodeList, address) == 1) return true;
  // The word issued right behind an unresolved bb0 or bb1 was fetched in the branch's own group,
  // before the branch made anything conditional, yet it depends on the branch all the same
  // (unless it is the delay slot, which always executes). Left unconditional, a misprediction
  // would keep its result when it is on the wrong path.
  return m.control.run_state == RunState::speculating && !m.units.branch.is_delay_slot(address);
}

void stage_move(Machine& m, int from, int to, Address address, const char* missing_alarm,
                const char* full_alarm) {
  StageEntry entry;
  if (!m.stages.remove(from, address, &entry)) {
    std::fputs(missing_alarm, m.alarms);
    return;
  }
  if (!m.stages.add(to, entry)) std::fputs(full_alarm, m.alarms);
}

// With no FETCH entry left, the access in progress fetches for nobody: fetch would otherwise
// take its words for the next group's.
void cancel_fetch_if_unwanted(Machine& m, Address address) {
  if (m.stages.count(kFetchList) == 0) {
    m.icache.icache_fetch_access(kCancelFetch, address, m.fetch.buffer, 0);
  }
}

void stage_purge_conditional(Machine& m) {
  const bool fetching = m.stages.count(kFetchList) != 0;
  const Address group = m.fetch.fetch_group_pc;
  m.stages.purge_conditional(m.out);
  if (fetching) cancel_fetch_if_unwanted(m, group);
}

namespace {

// Takes the instruction out of the first list from first on that holds it (fetched in cycle
// `since` or later); true when it had reached a unit (its history entry then exists).
bool take_out(Machine& m, Address address, int first, std::uint32_t since) {
  for (int id = first; id <= kWritebackList; ++id) {
    const int found = m.stages.highest_with(id, address, since);
    if (found < 0) continue;
    const StageEntry& entry = m.stages.list(id).entries[found];
    m.stages.invalidate(id, found);
    switch (id) {
      case kFetchList:
        cancel_fetch_if_unwanted(m, address);
        return false;
      case kDecodeList:
        for (DecodeSlot& slot : m.fetch.slots) {
          if (slot.valid && slot.address == address) slot = DecodeSlot{};
        }
        return false;
      case kExecuteList:
        if (Unit* unit = m.units.at(entry.unit)) unit->cancel(m, address);
        return true;
      default:
        writeback_cancel(m, address);
        return true;
    }
  }
  return false;
}

}  // namespace

void withdraw(Machine& m, Address address) { take_out(m, address, kExecuteList, 0); }

void squash(Machine& m, Address address, std::uint32_t since) {
  if (take_out(m, address, kFetchList, since)) history_remove_address(m, address);
}

void squash_conditional_fetches(Machine& m) {
  for (int id = kFetchList; id <= kDecodeList; ++id) {
    for (const StageEntry& e : m.stages.list(id).entries) {
      if (e.valid && e.conditional == 1) squash(m, e.address, e.fetch_cycle);
    }
  }
}

}  // namespace sim
