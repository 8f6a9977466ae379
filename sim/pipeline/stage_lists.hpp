// The stage lists of parallel mode: which instruction addresses are in fetch, decode, execution
// and writeback, with the conditional mark each carries from fetch to issue.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "sim/pipeline/unit.hpp"

namespace sim {

enum StageListId : int { kFetchList = 0, kDecodeList = 1, kExecuteList = 2, kWritebackList = 3 };
inline constexpr int kAllLists = -1;  // for conditional_of: search every list

struct StageEntry {
  bool valid = false;
  std::uint8_t conditional = 0;  // the run state when fetch entered the address; 1 = conditional
  UnitCode unit = kNoUnit;
  Address address = 0;
  std::uint32_t fetch_cycle = 0;
};

// Each list has room for 8 entries, of which its capacity are used. Entries are not kept
// contiguous: one can become invalid in place.
struct StageList {
  const char* name = "";
  unsigned capacity = 0;
  std::array<StageEntry, 8> entries{};
};

class StageLists {
 public:
  StageLists();  // names and capacities; empty

  StageList& list(int id) { return lists_[id]; }
  const StageList& list(int id) const { return lists_[id]; }

  // Into the highest free entry; false when the list is full.
  bool add(int id, const StageEntry& entry);
  // Takes out the highest entry holding the address (into *out when given); the entries above
  // it move down. false when no entry holds it.
  bool remove(int id, Address address, StageEntry* out = nullptr);
  // The conditional flag of the first entry with the address, from list first on (every list
  // for kAllLists); -1 when none.
  int conditional_of(int first, Address address) const;
  // 0, 1 or 2 for the first of FETCH, DEC, EXEC holding the address (fetched in cycle `since`
  // or later); -1 otherwise.
  int list_of(Address address, std::uint32_t since = 0) const;
  // The fetch cycle of the highest entry of that list holding the address; 0 when none.
  std::uint32_t fetch_cycle_of(int id, Address address) const;
  // Sets the flag of every entry with the address in FETCH, DEC and EXEC.
  void set_conditional(Address address, std::uint8_t flag);
  // Every conditional entry becomes unconditional (a branch resolved as predicted).
  void clear_all_conditional();
  unsigned count(int id) const { return kBitsSet[valid_[id]]; }
  // The unit that accepted the instruction in decode: the EXEC entry will carry it.
  void record_execute_unit(Address address, UnitCode unit);
  // Prints "PIPE(PURGE)" and invalidates every entry whose flag is 1, in place.
  void purge_conditional(std::FILE* out);
  void clear();
  // True while nothing is listed: serial mode, or a drained parallel pipeline.
  bool all_empty() const { return (valid_[0] | valid_[1] | valid_[2] | valid_[3]) == 0; }
  // Takes entry i of a list out in place, as a purge does (the entries above it stay).
  void invalidate(int id, int i);
  // The highest entry of that list holding the address, fetched in cycle `since` or later; -1
  // when none.
  int highest_with(int id, Address address, std::uint32_t since = 0) const;

 private:
  std::array<StageList, 4> lists_;
  // Bit i set while entry i of the list is valid: the lists are searched on every move, squash
  // and count, and most of their entries are empty, so only the set bits are visited. Every
  // change of an entry's valid flag goes through this class and updates its bit.
  std::array<std::uint8_t, 4> valid_{};
  // The number of bits set in each byte: without a population-count instruction in the target
  // std::popcount is a library call, and the lists are counted every cycle.
  static constexpr std::array<std::uint8_t, 256> kBitsSet = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 1; i < 256; ++i) table[i] = static_cast<std::uint8_t>(table[i / 2] + i % 2);
    return table;
  }();
};

// An instruction issued while a bb0 or bb1 is unresolved (its stage entry from DEC on is marked
// 1, or it issues behind the branch), other than the branch's delay slot. Never in serial mode.
bool instruction_is_speculative(const Machine& m, Address address);
// The end of a misprediction recovery: the conditional entries go ("PIPE(PURGE)" on m.out),
// and with them the fetch access they were waiting for.
void stage_purge_conditional(Machine& m);
// An issued instruction leaves its unit or the writeback buffer; its history entry stays.
void withdraw(Machine& m, Address address);
// A misprediction: every word fetched under the prediction and not yet issued is on the wrong
// path (the branch unit has confirmed those that are not) and leaves fetch and decode.
void squash_conditional_fetches(Machine& m);
// A wrong-path instruction leaves the pipeline wherever it is: the fetch access, a decode slot,
// its unit, or the writeback buffer; its history entry goes too.
// Only an instance fetched in cycle `since` or later is touched: in a loop, an older instance
// of the same address (still executing, say a division) is on the right path.
void squash(Machine& m, Address address, std::uint32_t since = 0);
// Moves an address from one list to the next; a missing entry or a full list writes its alarm.
void stage_move(Machine& m, int from, int to, Address address, const char* missing_alarm,
                const char* full_alarm);

}  // namespace sim
