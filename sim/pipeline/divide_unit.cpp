// The divide unit: admission, the countdown and the hand-over to writeback.
#include "sim/pipeline/divide_unit.hpp"

#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/texts.hpp"

namespace sim {

int DivideUnit::issue(Machine& m, const IssueRequest& request) {
  if (record_.busy) return 0;
  if (!admit_and_compute(m, request, compute_, UnitCode::divide, record_)) return 0;
  countdown_ = kCycles;
  // The next advances only count down: a serial run may skip them.
  m.control.may_be_quiet = true;
  return record_.status;
}

int DivideUnit::advance(Machine& m) {
  if (!record_.busy) return 0;
  if (--countdown_ != 0) {
    m.control.may_be_quiet = true;
    return 1;
  }
  // Refused by writeback: the next advance counts down to 0 again and retries.
  if (!hand_in(m, record_, texts::kUdivException)) countdown_ = 1;
  return record_.busy ? 1 : 0;
}

void DivideUnit::purge(Machine&) { record_.busy = false; }

int DivideUnit::cancel(Machine& m, SeqNum seq) {
  return cancel_record(m, record_, seq) ? 0 : 1;
}

}  // namespace sim
