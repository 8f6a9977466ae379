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

 private:
  bool busy_ = false;
  InFlight marker_;
};

}  // namespace sim
