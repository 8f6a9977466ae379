// A one-instruction unit: admission, the hand-over to writeback and cancellation.
#include "sim/pipeline/single_slot_unit.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {

// A busy unit or a refused admission returns 0; otherwise the status that admission left in the
// record is returned.
int SingleSlotUnit::issue(Machine& m, const IssueRequest& request) {
  if (record_.busy) return 0;
  if (!admit_and_compute(m, request, profile_.compute, profile_.code, record_)) return 0;
  trace_record(m, profile_.admitted_line, record_);
  return record_.status;
}

// Returns 1 while the record stays busy after hand_in, and 0 once it was handed over or the unit
// held nothing.
int SingleSlotUnit::advance(Machine& m) {
  if (!record_.busy) return 0;
  hand_in(m, record_, profile_.exception_line);
  trace_record(m, profile_.advance_line, record_);
  return record_.busy ? 1 : 0;
}

void SingleSlotUnit::purge(Machine&) { record_.busy = false; }

int SingleSlotUnit::cancel(Machine& m, SeqNum seq) {
  // Returns 0 when cancel_record succeeds, and 1 otherwise.
  return cancel_record(m, record_, seq) ? 0 : 1;
}

}  // namespace sim
