// Runs without a person at the keyboard: the preloads, the run of procsim --batch, its report
// and its exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/console/label_table.hpp"
#include "sim/console/report.hpp"
#include "sim/console/run_options.hpp"
#include "sim/pipeline/machine.hpp"

namespace console {

// Exit statuses of procsim.
inline constexpr int kExitEnd = 0;
inline constexpr int kExitLoadFailed = 1;
inline constexpr int kExitCycleCap = 3;
inline constexpr int kExitInterrupted = 4;
inline constexpr int kExitUsage = 255;

struct MemoryImage {
  sim::Address address;
  std::vector<sim::Word> words;
};

// What the options need from the program's labels and from other files, gathered before
// anything runs.
struct Preparation {
  std::vector<MemoryImage> images;  // one per --load, in command-line order
  std::vector<ReportDump> dumps;
};

// Looks up every label the options name, reads every --load file and checks that the report
// can be written. Nothing when all is well; otherwise the exit status, after a message on
// standard error that begins with program.
std::optional<int> prepare_run(const RunOptions& options, const LabelTable& labels,
                               const char* program, Preparation& preparation);

// The --set registers, then the --load words, in command-line order.
void apply_preloads(const RunOptions& options, const Preparation& preparation,
                    sim::Machine& machine);

// The files as the command line names them, for the report.
struct BatchFiles {
  std::string config_path;
  std::string program_path;
};

// Runs as repeated E commands would, until the end of the program, the cycle cap or an
// interrupt, printing what they would print but no state display; then writes the report.
// The result is the exit status.
int run_batch(const RunOptions& options, const Preparation& preparation, const BatchFiles& files,
              sim::Machine& machine, const char* program);

}  // namespace console
