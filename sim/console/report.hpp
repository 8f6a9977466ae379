// The JSON report of a batch run: what the run did and the state it left, and writing it so
// that no reader ever finds half a report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/console/run_control.hpp"
#include "sim/pipeline/machine.hpp"

namespace console {

// Raised whenever a key changes meaning or goes away; new keys at the end keep it.
inline constexpr int kReportFormat = 1;

struct ReportDump {
  std::string label;  // empty when the address was a number
  sim::Address address;
  std::uint32_t count;
};

// What the batch run saw; the state itself is read from the machine.
struct RunRecord {
  std::string program_path;
  std::string config_path;
  RunEnd stop = RunEnd::end;  // end, cycle_cap, or breakpoint for the interrupt
  std::uint64_t cycles = 0;
  std::vector<RunResult> exceptions;
  std::vector<sim::MisalignedAccess> misaligned;
  std::vector<ReportDump> dumps;
  // The stall totals of the pipeline diagram, when the run was recorded.
  std::optional<sim::StallTotals> stalls;
};

// The report as text: keys in a fixed order, nothing that differs between two runs of the same
// input, a newline at the end.
std::string build_report(const sim::Machine& machine, const RunRecord& record);

// Before the run, so a long run is not wasted: 0 when the report can be written to path, or
// the reason (an errno value; EISDIR for a folder). "-" is standard output.
int report_path_error(const std::string& path);
// Writes a new file beside path and renames it into place; "-" writes to standard output.
// False with errno set when it could not; nothing is left behind then.
bool write_report(const std::string& path, const std::string& text);

}  // namespace console
