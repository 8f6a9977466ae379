// The end unit: carries the end marker through execution to writeback.
#pragma once

#include "sim/pipeline/unit.hpp"

namespace sim {

class EndUnit final : public Unit {
 public:
  int issue(Machine& m, const IssueRequest& request) override;
  int advance(Machine& m) override;
  void purge(Machine& m) override;
  int cancel(Machine& m, SeqNum seq) override;
  bool busy() const override { return busy_; }
  bool holds(SeqNum seq) const override { return busy_ && marker_.seq == seq; }
  std::uint32_t pending_destinations() const override { return 0; }

 private:
  bool busy_ = false;
  InFlight marker_;
};

}  // namespace sim
