// The end unit.
#include "sim/pipeline/end_unit.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {

int EndUnit::issue(Machine& m, const IssueRequest& request) {
  if (busy_) return 0;
  busy_ = true;
  marker_ = request.id();
  m.stages.record_execute_unit(UnitCode::end);
  m.units.wake(UnitCode::end);
  if (m.recorder) m.recorder->issued(m, marker_.seq, UnitCode::end);
  return 1;
}

int EndUnit::advance(Machine& m) {
  // The value is irrelevant: r0 stays zero.
  if (busy_ && request_writeback(m, marker_, kCompleted, 0, Word{0})) busy_ = false;
  return busy_ ? 1 : 0;
}

void EndUnit::purge(Machine&) { busy_ = false; }

// It holds one marker at most, whichever the squash names.
int EndUnit::cancel(Machine&, SeqNum) {
  busy_ = false;
  return 0;
}

}  // namespace sim
