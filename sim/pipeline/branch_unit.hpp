// The branch unit "US": bb0, bb1, br, bsr, jmp and jsr with their ".n" forms, one at a time,
// with static prediction (bb0 not taken, bb1 taken).
#pragma once

#include <cstdint>

#include "sim/core/processor_state.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

enum class BranchKind : std::uint8_t { bb0 = 0, bb1 = 1, br = 2, jmp = 3, bsr = 4, jsr = 5 };

class BranchUnit final : public Unit {
 public:
  int issue(Machine& m, const IssueRequest& request) override;
  int advance(Machine& m) override;
  void purge(Machine& m) override;
  int cancel(Machine& m, Address address) override;
  bool busy() const override { return busy_; }

 private:
  // Each answers true when the branch is done and the unit is free again.
  bool resolve_bb0(Machine& m);
  bool resolve_bb1(Machine& m);
  bool resolve_jump(Machine& m);
  bool resolve_subroutine_call(Machine& m);
  // The sequential path behind an unconditional branch: address+4 unless it is the delay slot,
  // and address+8 to address+20.
  void squash_behind(Machine& m) const;
  Address target() const;
  Address return_address() const { return address_ + (delayed_ ? 8 : 4); }

  bool busy_ = false;
  Address address_ = 0;
  InstructionWord word_ = 0;
  BranchKind kind_ = BranchKind::br;
  std::uint8_t pending_ = 0;  // the register still awaited; 0 when value_ holds it
  Word value_ = 0;            // the tested register (bb0, bb1) or the target register (jmp, jsr)
  bool delayed_ = false;
};

}  // namespace sim
