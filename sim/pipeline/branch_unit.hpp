// The branch unit "US": bb0, bb1, br, bsr, jmp and jsr with their ".n" forms, one at a time,
// with static prediction (bb0 not taken, bb1 taken).
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/processor_state.hpp"
#include "sim/pipeline/history_buffer.hpp"
#include "sim/pipeline/pipeline_control.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

enum class BranchKind : std::uint8_t { bb0 = 0, bb1 = 1, br = 2, jmp = 3, bsr = 4, jsr = 5 };

class BranchUnit final : public Unit {
 public:
  int issue(Machine& m, const IssueRequest& request) override;
  int advance(Machine& m) override;
  void purge(Machine& m) override;
  int cancel(Machine& m, SeqNum seq) override;
  bool busy() const override { return busy_; }
  bool holds(SeqNum seq) const override { return busy_ && seq_ == seq; }
  // A call writes r1.
  std::uint32_t pending_destinations() const override {
    return busy_ && (kind_ == BranchKind::bsr || kind_ == BranchKind::jsr) ? 1u : 0u;
  }
  // The branch held has yet to read that register (it waits for it).
  bool will_read(unsigned reg) const { return busy_ && pending_ != 0 && pending_ == reg; }
  // The delay slot of the ".n" branch held.
  bool is_delay_slot(InFlight who) const {
    return busy_ && delayed_ && who.address == address_ + 4 && who.seq > seq_;
  }
  // A jmp or jsr whose target register is still being computed: fetch stays stopped.
  bool awaiting_target() const { return busy_ && awaiting_target_; }
  // Parallel mode: decode tells the unit of every instruction it is about to hand on, oldest
  // first. true when it is the delay slot of the last ".n" branch issued (the first instruction
  // fetched after that branch, if it lies at the branch's address+4).
  bool take_delay_slot(InFlight who);
  // Parallel mode: the bb1 held keeps the word at that address when fetch brought it down the
  // sequential path before the redirect took effect: its squash stops at a target that lies
  // between address+8 and address+32, and the words from there on are its predicted path.
  bool keeps_sequential_word(Address address) const;
  // Parallel mode: an instruction from a bb1's target path that would read or write what the
  // sequential words fetched before that bb1's redirect have written waits in decode: those words
  // are undone if the prediction holds.
  bool holds_back(const Machine& m, InFlight who, std::uint32_t touches) const;

 private:
  void redirect_at_issue(Machine& m, Address target);
  // Parallel mode, ".n" forms: true while the delay slot is still to be fetched; nothing is
  // resolved before it is in the pipeline.
  bool wait_for_delay_slot(Machine& m);
  // Each answers true when the branch is done and the unit is free again.
  bool resolve_bb0(Machine& m);
  bool resolve_bb1(Machine& m);
  bool resolve_jump(Machine& m);
  bool resolve_subroutine_call(Machine& m);
  // The sequential path behind an unconditional branch: address+4 unless it is the delay slot,
  // and address+8 to address+20.
  void squash_behind(Machine& m) const;
  // bb1: the sequential words fetched before its redirect took effect.
  void squash_sequential_words(Machine& m) const;
  // A mispredicted bb1's walk over the sequential words from its address + 4: for each word,
  // the fetch numbers that count (up to the target path's first when the word also has a
  // sequential instance, so that only that one counts) and the first of FETCH, DEC and EXEC
  // holding an instance fetched after the branch within them (-1: none).
  static constexpr unsigned kWalkWords = 5;
  struct WalkWords {
    Address from = 0;
    std::array<SeqNum, kWalkWords> before{};
    std::array<int, kWalkWords> list{};
    // The word's place in the walk; kWalkWords or more for an address outside it.
    unsigned word_of(Address address) const {
      const Address offset = address - from;
      return offset % 4 == 0 ? offset / 4 : kWalkWords;
    }
  };
  WalkWords walk_words(const Machine& m) const;
  // Clears the conditional marks of the walked words' instances (bit k for the word at
  // from + 4k), in FETCH, DEC and EXEC and in the history, as confirming each word would.
  static void confirm_words(Machine& m, const WalkWords& w, std::uint32_t words, SeqNum branch);
  // bb1, at its first advance: where the predicted path starts in fetch order.
  void note_target_path(const Machine& m);
  // bb1: one of those sequential words, by its entry in the history.
  bool is_sequential_word(const HistoryEntry& e) const;
  // The words behind a jump that issued while it waited for its register and have finished: the
  // squash cannot find them any more, so they are undone.
  void undo_finished_behind(Machine& m, Address from, Address to) const;
  // Parallel mode: the delay slot of this ".n" branch has not been fetched yet. Fetch must bring
  // it before it stops for the target register.
  bool delay_slot_missing(const Machine& m) const;
  Address target() const;
  // bb1: where the squash of the sequential words from address+8 on ends.
  Address sequential_end() const;
  Address return_address() const { return address_ + (delayed_ ? 8 : 4); }

  bool busy_ = false;
  Address address_ = 0;
  InstructionWord word_ = 0;
  BranchKind kind_ = BranchKind::br;
  std::uint8_t pending_ = 0;  // the register still awaited; 0 when value_ holds it
  Word value_ = 0;            // the tested register (bb0, bb1) or the target register (jmp, jsr)
  bool delayed_ = false;
  bool awaiting_target_ = false;  // jmp, jsr: the target goes to the PC once the register is read
  Address issue_target_ = kNoAddress;  // where the issue redirected fetch, if it did
  bool delay_slot_seen_ = true;
  // The ".n" branch whose delay slot decode has yet to see (its number), and where that slot
  // lies; kNoSeq when none is awaited.
  InFlight awaited_delay_slot_;
  bool delay_slot_decoded_ = false;
  bool refetching_delay_slot_ = false;
  // bb1: the first number fetch gave after the redirect took effect (the target path's first).
  SeqNum target_seq_ = kNoSeq;
  SeqNum seq_ = kNoSeq;
};

}  // namespace sim
