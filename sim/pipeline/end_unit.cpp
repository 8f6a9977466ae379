// The end unit.
#include "sim/pipeline/end_unit.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {

int EndUnit::issue(Machine& m, const IssueRequest& request) {
  if (busy_) return 0;
  busy_ = true;
  address_ = request.address;
  m.stages.record_execute_unit(address_, UnitCode::end);
  return 1;
}

int EndUnit::advance(Machine& m) {
  // The value is irrelevant: r0 stays zero.
  if (busy_ && request_writeback(m, address_, kCompleted, 0, Word{0})) busy_ = false;
  return busy_ ? 1 : 0;
}

void EndUnit::purge(Machine&) { busy_ = false; }

int EndUnit::cancel(Machine&, Address) {
  busy_ = false;
  return 0;
}

}  // namespace sim
