// Start-up of procsim: options, loading both files, the interrupt handler, the console loop.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/config_loader.hpp"
#include "sim/console/batch.hpp"
#include "sim/console/console.hpp"
#include "sim/console/procsim.hpp"
#include "sim/console/program_loader.hpp"
#include "sim/console/run_options.hpp"
#include "sim/console/texts.hpp"
#include "sim/console/timeline_file.hpp"
#include "sim/console/views.hpp"
#include "sim/pipeline/interrupt.hpp"

namespace console {
namespace {

int usage(const char* program) {
  std::fprintf(stderr, texts::kUsage, texts::kVersion, program);
  return kExitUsage;
}

// The long options' codes lie above every character, so a failed option tells its kind.
enum LongOption : int {
  kBatchOption = 0x100,
  kMaxCyclesOption,
  kReportOption,
  kDumpOption,
  kSetOption,
  kLoadOption,
  kTimelineOption,
  kHelpOption,
  kVersionOption,
};

constexpr option kLongOptions[] = {
    {"batch",      no_argument,       nullptr, kBatchOption    },
    {"max-cycles", required_argument, nullptr, kMaxCyclesOption},
    {"report",     required_argument, nullptr, kReportOption   },
    {"dump",       required_argument, nullptr, kDumpOption     },
    {"set",        required_argument, nullptr, kSetOption      },
    {"load",       required_argument, nullptr, kLoadOption     },
    {"timeline",   required_argument, nullptr, kTimelineOption },
    {"help",       no_argument,       nullptr, kHelpOption     },
    {"version",    no_argument,       nullptr, kVersionOption  },
    {nullptr,      0,                 nullptr, 0               },
};

// Takes the value of one long option into options; false when it is malformed.
bool take_value(int option, const char* value, RunOptions& options) {
  switch (option) {
    case kMaxCyclesOption: {
      const std::optional<std::uint64_t> cycles = parse_max_cycles(value);
      if (cycles) options.max_cycles = *cycles;
      return cycles.has_value();
    }
    case kReportOption:
      if (*value != '\0') options.report_path = value;
      return *value != '\0';
    case kDumpOption: {
      const std::optional<DumpRequest> dump = parse_dump(value);
      if (dump) options.dumps.push_back(*dump);
      return dump.has_value();
    }
    case kSetOption: {
      const std::optional<RegisterPreset> preset = parse_register_preset(value);
      if (preset) options.registers.push_back(*preset);
      return preset.has_value();
    }
    case kLoadOption: {
      const std::optional<MemoryPreset> preset = parse_memory_preset(value);
      if (preset) options.memory.push_back(*preset);
      return preset.has_value();
    }
    case kTimelineOption:
      if (timeline::format_of(value)) options.timeline_path = value;
      return timeline::format_of(value).has_value();
    default:
      return false;
  }
}

const char* long_option_name(int option) {
  for (const struct option& o : kLongOptions) {
    if (o.val == option) return o.name;
  }
  return "";
}

// A lone "--" ends the options; anything longer names a long option.
bool names_long_option(const char* argument) {
  return argument[0] == '-' && argument[1] == '-' && argument[2] != '\0';
}

// The handler stays installed for the whole run and touches nothing but the flag; reads
// interrupted by it are restarted.
extern "C" void on_interrupt(int) { sim::interrupt_flag = 1; }

void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void run_console(sim::Machine& machine, const LabelTable& labels, bool full_display,
                 std::uint64_t max_cycles, std::FILE* in, std::FILE* out) {
  LineReader reader(in, out);
  Console console(machine, labels, reader, out, full_display, max_cycles);
  if (!machine.trace.open(texts::kTraceFile)) std::fputs(texts::kTraceNotCreated, stderr);
  std::fputc('\n', out);
  if (full_display) {
    config::show_config(out, machine.config, machine.cpu.serial_mode, machine.cpu.control());
  }
  show_state(out, machine, full_display, &labels);
  // The trace is written out before every prompt, so traza.log is whole whenever the user
  // looks at it between commands.
  do {
    std::fflush(out);
    machine.trace.flush();
  } while (console.execute_command());
  std::fflush(out);
  machine.trace.flush();
}

int run_procsim(int argc, char* argv[]) {
  const char* program_name = argv[0];
  // One argument is too few, unless it is a long option such as --help.
  if (argc - 1 < 2 && !(argc == 2 && names_long_option(argv[1]))) return usage(program_name);

  std::optional<std::string> config_path;
  bool full_display = false;
  RunOptions options;
  // The invalid-option report describes the current system error; start from none, so the
  // report never depends on what the run-time set before main.
  errno = 0;
  optind = 0;  // a full restart of the option scanner, also for a second call in one process
  for (int option; (option = ::getopt_long(argc, argv, "tc:", kLongOptions, nullptr)) != -1;) {
    switch (option) {
      case 'c':
        config_path = optarg;
        break;
      case 't':
        full_display = true;
        break;
      case kBatchOption:
        options.batch = true;
        break;
      case kHelpOption:
        std::fputs(texts::kHelp, stdout);
        return 0;
      case kVersionOption:
        std::printf(texts::kVersionLine, texts::kVersion);
        return 0;
      case kMaxCyclesOption:
      case kReportOption:
      case kDumpOption:
      case kSetOption:
      case kLoadOption:
      case kTimelineOption:
        if (take_value(option, optarg, options)) break;
        std::fprintf(stderr, texts::kOptionValue, program_name, long_option_name(option), optarg);
        return usage(program_name);
      default:
        // A long option's own line (unknown, ambiguous, value missing or not allowed) has
        // named it; a short option keeps its historical report.
        if (optopt == 0 || optopt >= kBatchOption) return usage(program_name);
        std::perror(texts::kInvalidOption);
        return usage(program_name);
    }
  }
  if (optind >= argc) {
    std::fputs(texts::kMissingProgram, stderr);
    return usage(program_name);
  }
  if (!config_path) return usage(program_name);
  for (const auto& [given, name] : {
           std::pair{options.report_path.has_value(), "report"},
           std::pair{!options.dumps.empty(),          "dump"  }
  }) {
    if (given && !options.batch) {
      std::fprintf(stderr, texts::kOptionNeedsBatch, program_name, name);
      return usage(program_name);
    }
  }
  const char* program_path = argv[argc - 1];
  std::fprintf(stderr, texts::kFiles, config_path->c_str(), program_path);

  const std::optional<config::ConfigRecord> record = config::load_config(config_path->c_str());
  if (!record) {
    std::fputs(texts::kLoadFailed, stderr);
    return kExitLoadFailed;
  }
  std::unique_ptr<sim::Recorder> recorder;  // outlives the machine that points to it
  auto machine = std::make_unique<sim::Machine>(*record);
  try {
    LabelTable labels;
    if (!load_program(program_path, *machine, labels)) {
      std::fflush(stdout);
      std::fputs(texts::kLoadFailed, stderr);
      return kExitLoadFailed;
    }
    Preparation preparation;
    if (const std::optional<int> status = prepare_run(options, labels, program_name, preparation)) {
      return *status;
    }
    apply_preloads(options, preparation, *machine);
    std::optional<TimelineFile> timeline;
    if (options.timeline_path) {
      timeline.emplace(*options.timeline_path);
      if (const int error = timeline->open(); error != 0) {
        std::fprintf(stderr, texts::kTimelineNotWritten, program_name, timeline->path().c_str(),
                     std::strerror(error));
        return kExitLoadFailed;
      }
    }
    // Only the diagram of the whole run records from the start (the report then has its stall
    // totals too); otherwise the console starts recording at the first G, and a run that never
    // asks for a diagram pays nothing for the recorder.
    if (timeline) {
      recorder = std::make_unique<sim::Recorder>(sim::Recorder::kRunCapacity);
      machine->recorder = recorder.get();
    }
    install_interrupt_handler();
    int status = kExitEnd;
    if (options.batch) {
      status = run_batch(options, preparation, BatchFiles{*config_path, program_path}, *machine,
                         program_name);
    } else {
      run_console(*machine, labels, full_display, options.max_cycles);
    }
    if (timeline && !timeline->write(*machine, *recorder, program_path)) {
      std::fprintf(stderr, texts::kTimelineNotWritten, program_name, timeline->path().c_str(),
                   std::strerror(errno));
      return kExitLoadFailed;
    }
    return status;
  } catch (const sim::MemoryExhausted& failure) {
    if (failure.page_table_full) show_state(stdout, *machine, false);
    std::fflush(stdout);
    machine->trace.flush();
    return kExitUsage;
  }
  return kExitEnd;
}

}  // namespace console
