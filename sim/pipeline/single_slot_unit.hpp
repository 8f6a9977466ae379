// A unit that holds one instruction, computes it at admission and offers the result to writeback
// from the next cycle on: the two integer units and the bit-field unit.
#pragma once

#include "sim/core/compute.hpp"
#include "sim/pipeline/admission.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

// What differs between twin units: the code and whole trace lines (nullptr: no line). Each line
// takes the PC, the destination and the cycle.
struct SingleSlotProfile {
  UnitCode code;
  core::ComputeFunction compute;
  const char* admitted_line;
  const char* exception_line;
  const char* advance_line;
};

class SingleSlotUnit final : public Unit {
 public:
  explicit SingleSlotUnit(const SingleSlotProfile& profile) : profile_(profile) {}

  int issue(Machine& m, const IssueRequest& request) override;
  int advance(Machine& m) override;
  void purge(Machine& m) override;
  int cancel(Machine& m, SeqNum seq) override;
  bool busy() const override { return record_.busy; }
  bool holds(SeqNum seq) const override { return record_.busy && record_.seq == seq; }
  std::uint32_t pending_destinations() const override { return sim::pending_destinations(record_); }

  const UnitRecord& record() const { return record_; }

 private:
  const SingleSlotProfile profile_;
  UnitRecord record_;
};

}  // namespace sim
