// The divide unit "UDIV": one instruction at a time, for 13 cycles.
#pragma once

#include <cstdint>

#include "sim/core/compute.hpp"
#include "sim/pipeline/admission.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

// The result and any exception are fixed at admission; the countdown only models the time. An
// instruction admitted in cycle n is offered to writeback at the advance of cycle n+13.
class DivideUnit final : public Unit {
 public:
  static constexpr std::uint8_t kCycles = 13;

  explicit DivideUnit(core::ComputeFunction compute) : compute_(compute) {}

  int issue(Machine& m, const IssueRequest& request) override;
  int advance(Machine& m) override;
  void purge(Machine& m) override;
  int cancel(Machine& m, SeqNum seq) override;
  bool busy() const override { return record_.busy; }
  bool holds(SeqNum seq) const override { return record_.busy && record_.seq == seq; }
  std::uint32_t pending_destinations() const override { return sim::pending_destinations(record_); }
  // The advances from now on that only count down (the last one hands the result in).
  unsigned countdown_cycles() const { return record_.busy && countdown_ > 1 ? countdown_ - 1u : 0; }
  // k such advances at once (k at most countdown_cycles()).
  void skip_countdown(unsigned k) { countdown_ = static_cast<std::uint8_t>(countdown_ - k); }

 private:
  const core::ComputeFunction compute_;
  UnitRecord record_;
  std::uint8_t countdown_ = 0;
};

}  // namespace sim
