// The stage lists of parallel mode: which instruction addresses are in fetch, decode, execution
// and writeback, with the conditional mark each carries from fetch to issue.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "sim/pipeline/in_flight.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

enum StageListId : int { kFetchList = 0, kDecodeList = 1, kExecuteList = 2, kWritebackList = 3 };

struct StageEntry {
  bool valid = false;
  // The run state when fetch entered the word. 1 (a bb0 or bb1 unresolved) makes it
  // conditional; the one rule that looks at other values is the bb1 squash of the predicted path,
  // which takes any nonzero state for conditional.
  std::uint8_t fetch_state = 0;
  UnitCode unit = kNoUnit;
  Address address = 0;
  std::uint32_t fetch_cycle = 0;
  SeqNum seq = kNoSeq;

  bool conditional() const { return fetch_state == 1; }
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
  // Takes the instruction's entry out (into *out when given); the entries above it move down.
  // false when the list does not hold it.
  bool remove(int id, SeqNum seq, StageEntry* out = nullptr);
  // remove from one list, then add to the other: 0 done, 1 the instruction was not in `from`,
  // 2 it was taken out of `from` but `to` is full.
  int move(int from, int to, SeqNum seq);
  // move and remove for entry i of the list, found by find.
  int move_at(int from, int i, int to);
  void remove_at(int id, int i) { close_gap(id, i); }
  // The entry of that list holding the instruction; -1 when none.
  int find(int id, SeqNum seq) const;
  // The instruction's entry in the first list from `first` on that holds it; nullptr when none.
  const StageEntry* find_instance(SeqNum seq, int first = kFetchList) const;
  // The first entry with the address, in list order and each list from entry 0, among the
  // instructions younger than `younger_than`; nullptr when none.
  const StageEntry* first_with(Address address, SeqNum younger_than) const;
  // 0, 1 or 2 for the first of FETCH, DEC, EXEC holding the address (an instruction younger than
  // `younger_than`); -1 otherwise.
  int list_of(Address address, SeqNum younger_than = kNoSeq) const;
  // Every entry with the address in FETCH, DEC and EXEC, younger than `younger_than`, is marked
  // conditional or not.
  void set_conditional(Address address, SeqNum younger_than, bool conditional);
  // Every conditional entry becomes unconditional (a branch resolved as predicted).
  void clear_all_conditional();
  unsigned count(int id) const { return kBitsSet[valid_[id]]; }
  bool empty(int id) const { return valid_[id] == 0; }
  // Bit i set while entry i of the list is valid.
  unsigned valid_bits(int id) const { return valid_[id]; }
  // The unit that accepts the instruction being issued: its EXEC entry will carry it
  // (stage_issue_move).
  void record_execute_unit(UnitCode unit) { accepting_unit_ = unit; }
  UnitCode accepting_unit() const { return accepting_unit_; }
  // Prints "PIPE(PURGE)" and invalidates every conditional entry, in place.
  void purge_conditional(std::FILE* out);
  void clear();
  // True while nothing is listed: serial mode, or a drained parallel pipeline.
  bool all_empty() const { return (valid_[0] | valid_[1] | valid_[2] | valid_[3]) == 0; }
  // Takes entry i of a list out in place, as a purge does (the entries above it stay).
  void invalidate(int id, int i);
  // The highest entry of that list with the address, among the instructions younger than
  // `younger_than`; -1 when none.
  int highest_with(int id, Address address, SeqNum younger_than) const;

 private:
  // Entry i of a list is gone: the entries above it move down.
  void close_gap(int id, int i);

  std::array<StageList, 4> lists_;
  // Bit i set while entry i of the list is valid: the lists are searched on every move, squash
  // and count, and most of their entries are empty, so only the set bits are visited. Every
  // change of an entry's valid flag goes through this class and updates its bit.
  std::array<std::uint8_t, 4> valid_{};
  UnitCode accepting_unit_ = kNoUnit;
  // The number of bits set in each byte: without a population-count instruction in the target
  // std::popcount is a library call, and the lists are counted every cycle.
  static constexpr std::array<std::uint8_t, 256> kBitsSet = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 1; i < 256; ++i) table[i] = static_cast<std::uint8_t>(table[i / 2] + i % 2);
    return table;
  }();
};

// An instruction issued while a bb0 or bb1 is unresolved (its stage entry from DEC on is
// conditional, or it issues behind the branch), other than the branch's delay slot. Never in
// serial mode.
bool instruction_is_speculative(const Machine& m, InFlight who);
// The end of a misprediction recovery: the conditional entries go ("PIPE(PURGE)" on m.out),
// and with them the fetch access they were waiting for.
void stage_purge_conditional(Machine& m);
// An issued instruction leaves its unit or the writeback buffer; its history entry stays.
void withdraw(Machine& m, SeqNum seq);
// A misprediction: every word fetched under the prediction and not yet issued is on the wrong
// path (the branch unit has confirmed those that are not) and leaves fetch and decode.
void squash_conditional_fetches(Machine& m);
// A wrong-path instruction leaves the pipeline wherever it is: the fetch access, a decode slot,
// its unit, or the writeback buffer; its history entry goes too. The squash looks for the
// address among the instructions younger than the branch that asks for it: in a loop, an older
// instance of the same address (still executing, say a division) is on the right path.
// From spared_from on, an instruction is taken out only while fetch is still bringing it (it is
// then fetched again): a bb1's predicted path fetched before the branch resolves.
void squash(Machine& m, Address address, SeqNum younger_than, SeqNum spared_from = ~SeqNum{0});
// The first instance of the address younger than the branch that fetch brought while a branch
// was unresolved (any nonzero run state at fetch) leaves the pipeline, as squash does.
void squash_fetched_conditional(Machine& m, Address address, SeqNum younger_than);
// squash of each word from `from` up to `to`, lowest first.
void squash_range(Machine& m, Address from, Address to, SeqNum younger_than,
                  SeqNum spared_from = ~SeqNum{0});
// squash_fetched_conditional of each word from `from` up to `to` (at most 32 words), lowest first.
void squash_fetched_conditional_range(Machine& m, Address from, Address to, SeqNum younger_than);
// An issued instruction moves from DEC to EXEC with the unit that accepted it; a missing entry
// or a full list writes its alarm.
void stage_issue_move(Machine& m, SeqNum seq);
// Moves an instruction from one list to the next; a missing entry or a full list writes its
// alarm.
void stage_move(Machine& m, int from, int to, SeqNum seq, const char* missing_alarm,
                const char* full_alarm);

}  // namespace sim
