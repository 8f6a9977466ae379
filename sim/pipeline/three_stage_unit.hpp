// A three-stage pipelined unit: the multiply unit "UMUL" and the floating-point unit.
#pragma once

#include <array>

#include "sim/core/compute.hpp"
#include "sim/pipeline/admission.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

// What differs between the two units besides what they compute.
struct ThreeStageProfile {
  UnitCode code;
  // Written when an instruction with an integer exception reaches the exit stage (PC,
  // destination, cycle); nullptr: no line.
  const char* exception_line;
  // An integer exception (statuses 2 to 19) sends the result to r0 instead of its destination.
  bool exception_discards_result;
};

// The result is computed when the instruction enters; the stages only model time. One new
// instruction per cycle while the entry stage is free; the result is offered to writeback at the
// third advance after admission. A refusal by writeback stalls all three stages.
class ThreeStageUnit final : public Unit {
 public:
  ThreeStageUnit(const ThreeStageProfile& profile, core::ComputeFunction compute)
      : profile_(profile), compute_(compute) {}

  int issue(Machine& m, const IssueRequest& request) override;
  int advance(Machine& m) override;
  void purge(Machine& m) override;
  int cancel(Machine& m, SeqNum seq) override;
  bool busy() const override { return occupied_; }
  bool holds(SeqNum seq) const override {
    for (const UnitRecord& r : stages_) {
      if (r.busy && r.seq == seq) return true;
    }
    return false;
  }
  std::uint32_t pending_destinations() const override {
    std::uint32_t mask = 0;
    for (const UnitRecord& r : stages_) mask |= sim::pending_destinations(r);
    return mask;
  }
  // The advances from now on that only move the stages on: until the oldest instruction reaches
  // the exit stage, whose next advance hands it in.
  unsigned countdown_cycles() const {
    if (stages_[kExit].busy) return 0;
    if (stages_[kMiddle].busy) return 1;
    return stages_[kEntry].busy ? 2 : 0;
  }
  // k such advances at once (k at most countdown_cycles()).
  void skip_countdown(unsigned k) {
    for (; k != 0; --k) {
      stages_[kExit] = stages_[kMiddle];
      stages_[kMiddle] = stages_[kEntry];
      stages_[kEntry].busy = false;
    }
  }

 private:
  // The stages in the order an instruction passes them.
  enum Stage : unsigned { kEntry = 0, kMiddle = 1, kExit = 2 };

  const ThreeStageProfile profile_;
  const core::ComputeFunction compute_;
  std::array<UnitRecord, 3> stages_{};
  // Some stage holds an instruction: worked out again at the end of every operation that changes
  // a stage, since the engine asks every cycle.
  bool occupied_ = false;
  void note_occupancy() {
    occupied_ = stages_[kEntry].busy || stages_[kMiddle].busy || stages_[kExit].busy;
  }
};

}  // namespace sim
