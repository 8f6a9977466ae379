// A one-instruction unit: admission, the hand-over to writeback and cancellation.
#include "sim/pipeline/single_slot_unit.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {
namespace {

// Statuses from 2 to 19 are integer exceptions: the result is not written. From 20 on the
// result travels with its floating-point status.
bool discards_result(core::Status status) {
  return status != core::kNormal && status < core::kFpInvalid;
}

void trace(Machine& m, const char* line, const UnitRecord& r) {
  if (line != nullptr) {
    m.trace.line(line, static_cast<int>(r.address), static_cast<int>(r.destination),
                 static_cast<int>(m.cpu.cycle));
  }
}

}  // namespace

int SingleSlotUnit::issue(Machine& m, const IssueRequest& request) {
  if (record_.busy) return 0;
  const core::RegisterUse use = core::register_use(request.word);
  if (!admit(m, request.address, use)) return 0;
  const core::Computed computed =
      compute_at_admission(m, profile_.compute, request.word, read_sources(m, use));
  record_ = UnitRecord{.busy = true,
                       .status = computed.status,
                       .address = request.address,
                       .destination = use.destination.number,
                       .width = computed.width,
                       .result = computed.result};
  m.stages.record_execute_unit(request.address, profile_.code);
  trace(m, profile_.admitted_line, record_);
  return computed.status;
}

int SingleSlotUnit::advance(Machine& m) {
  if (!record_.busy) return 0;
  if (discards_result(record_.status)) {
    trace(m, profile_.exception_line, record_);
    discard_result(m, record_);
  }
  if (offer_result(m, record_)) record_.busy = false;
  trace(m, profile_.advance_line, record_);
  return record_.busy ? 1 : 0;
}

void SingleSlotUnit::purge(Machine&) { record_.busy = false; }

int SingleSlotUnit::cancel(Machine& m, Address address) {
  if (!record_.busy || record_.address != address) return 1;
  release_destination(m, record_);
  record_.busy = false;
  return 0;
}

}  // namespace sim
