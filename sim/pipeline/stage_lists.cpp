// The stage lists of parallel mode and the squash of wrong-path instructions.
#include "sim/pipeline/stage_lists.hpp"

#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/texts.hpp"

namespace sim {
namespace {

constexpr unsigned kCapacities[4] = {2, 2, 8, 2};
constexpr const char* kNames[4] = {texts::kFetchName, texts::kDecodeName, texts::kExecuteName,
                                   texts::kWritebackName};

// The highest entry holding the address, fetched in cycle `since` or later; -1 when none.
int highest_with(const StageList& list, Address address, std::uint32_t since = 0) {
  for (int i = static_cast<int>(list.capacity); i-- > 0;) {
    const StageEntry& e = list.entries[i];
    if (e.valid && e.address == address && e.fetch_cycle >= since) return i;
  }
  return -1;
}

}  // namespace

StageLists::StageLists() {
  for (int id = 0; id < 4; ++id) {
    lists_[id].name = kNames[id];
    lists_[id].capacity = kCapacities[id];
  }
}

bool StageLists::add(int id, const StageEntry& entry) {
  StageList& list = lists_[id];
  for (int i = static_cast<int>(list.capacity); i-- > 0;) {
    if (!list.entries[i].valid) {
      list.entries[i] = entry;
      list.entries[i].valid = true;
      return true;
    }
  }
  return false;
}

bool StageLists::remove(int id, Address address, StageEntry* out) {
  StageList& list = lists_[id];
  const int found = highest_with(list, address);
  if (found < 0) return false;
  if (out != nullptr) *out = list.entries[found];
  for (unsigned i = found; i + 1 < list.capacity; ++i) list.entries[i] = list.entries[i + 1];
  list.entries[list.capacity - 1] = StageEntry{};
  return true;
}

int StageLists::conditional_of(int first, Address address) const {
  for (int id = first == kAllLists ? 0 : first; id < 4; ++id) {
    const StageList& list = lists_[id];
    for (unsigned i = 0; i < list.capacity; ++i) {
      if (list.entries[i].valid && list.entries[i].address == address) {
        return list.entries[i].conditional;
      }
    }
  }
  return -1;
}

int StageLists::list_of(Address address, std::uint32_t since) const {
  for (int id = kFetchList; id <= kExecuteList; ++id) {
    if (highest_with(lists_[id], address, since) >= 0) return id;
  }
  return -1;
}

std::uint32_t StageLists::fetch_cycle_of(int id, Address address) const {
  const int found = highest_with(lists_[id], address);
  return found < 0 ? 0 : lists_[id].entries[found].fetch_cycle;
}

void StageLists::set_conditional(Address address, std::uint8_t flag) {
  for (int id = kFetchList; id <= kExecuteList; ++id) {
    for (StageEntry& e : lists_[id].entries) {
      if (e.valid && e.address == address) e.conditional = flag;
    }
  }
}

void StageLists::clear_all_conditional() {
  for (StageList& list : lists_) {
    for (StageEntry& e : list.entries) {
      if (e.valid && e.conditional == 1) e.conditional = 0;
    }
  }
}

unsigned StageLists::count(int id) const {
  unsigned n = 0;
  // Entries above the capacity are never used.
  const StageList& list = lists_[id];
  for (unsigned i = 0; i < list.capacity; ++i) n += list.entries[i].valid ? 1 : 0;
  return n;
}

void StageLists::record_execute_unit(Address address, UnitCode unit) {
  const int found = highest_with(lists_[kDecodeList], address);
  if (found >= 0) lists_[kDecodeList].entries[found].unit = unit;
}

void StageLists::purge_conditional(std::FILE* out) {
  std::fputs(texts::kPurgeConditional, out);
  for (StageList& list : lists_) {
    for (StageEntry& e : list.entries) {
      if (e.valid && e.conditional == 1) e.valid = false;
    }
  }
}

void StageLists::clear() {
  for (StageList& list : lists_) list.entries.fill(StageEntry{});
}

bool StageLists::all_empty() const {
  for (const StageList& list : lists_) {
    for (const StageEntry& e : list.entries) {
      if (e.valid) return false;
    }
  }
  return true;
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
    StageList& list = m.stages.list(id);
    const int found = highest_with(list, address, since);
    if (found < 0) continue;
    StageEntry& entry = list.entries[found];
    entry.valid = false;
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
