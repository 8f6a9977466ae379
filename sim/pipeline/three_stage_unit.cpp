// The three-stage unit: admission into the entry stage, the move through the stages and the
// hand-over to writeback from the exit stage.
#include "sim/pipeline/three_stage_unit.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {

int ThreeStageUnit::issue(Machine& m, const IssueRequest& request) {
  if (stages_[kEntry].busy) return 0;
  if (!admit_and_compute(m, request, compute_, profile_.code, stages_[kEntry])) return 0;
  occupied_ = true;
  // The next advances only move the stages on: a serial run may skip them.
  m.control.may_be_quiet = true;
  return stages_[kEntry].status;
}

int ThreeStageUnit::advance(Machine& m) {
  UnitRecord& exit = stages_[kExit];
  if (exit.busy && !hand_in(m, exit, profile_.exception_line, profile_.exception_discards_result)) {
    return 1;  // writeback refused: nothing moves this cycle
  }
  exit = stages_[kMiddle];
  stages_[kMiddle] = stages_[kEntry];
  stages_[kEntry].busy = false;
  note_occupancy();
  return busy() ? 1 : 0;
}

void ThreeStageUnit::purge(Machine&) {
  for (UnitRecord& r : stages_) r.busy = false;
  occupied_ = false;
}

int ThreeStageUnit::cancel(Machine& m, SeqNum seq) {
  for (UnitRecord& r : stages_) {
    if (cancel_record(m, r, seq)) {
      note_occupancy();
      return 0;
    }
  }
  return 1;
}

}  // namespace sim
