// Start-up of procsim: options, loading both files, the interrupt handler, the console loop.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "config/config_loader.hpp"
#include "sim/console/console.hpp"
#include "sim/console/procsim.hpp"
#include "sim/console/program_loader.hpp"
#include "sim/console/texts.hpp"
#include "sim/console/views.hpp"
#include "sim/pipeline/interrupt.hpp"

namespace console {
namespace {

constexpr int kUsageStatus = 255;
constexpr int kLoadStatus = 1;

int usage(const char* program) {
  std::fprintf(stderr, texts::kUsage, texts::kVersion, program);
  return kUsageStatus;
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

void run_console(sim::Machine& machine, const LabelTable& labels, bool full_display, std::FILE* in,
                 std::FILE* out) {
  LineReader reader(in, out);
  Console console(machine, labels, reader, out, full_display);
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
  if (argc - 1 < 2) return usage(program_name);

  std::optional<std::string> config_path;
  bool full_display = false;
  // The invalid-option report describes the current system error; start from none, so the
  // report never depends on what the run-time set before main.
  errno = 0;
  optind = 0;  // a full restart of the option scanner, also for a second call in one process
  for (int option; (option = ::getopt(argc, argv, "tc:")) != -1;) {
    if (option == 'c') {
      config_path = optarg;
    } else if (option == 't') {
      full_display = true;
    } else {
      std::perror(texts::kInvalidOption);
      return usage(program_name);
    }
  }
  if (optind >= argc) {
    std::fputs(texts::kMissingProgram, stderr);
    return usage(program_name);
  }
  if (!config_path) return usage(program_name);
  const char* program_path = argv[argc - 1];
  std::fprintf(stderr, texts::kFiles, config_path->c_str(), program_path);

  const std::optional<config::ConfigRecord> record = config::load_config(config_path->c_str());
  if (!record) {
    std::fputs(texts::kLoadFailed, stderr);
    return kLoadStatus;
  }
  auto machine = std::make_unique<sim::Machine>(*record);
  try {
    LabelTable labels;
    if (!load_program(program_path, *machine, labels)) {
      std::fflush(stdout);
      std::fputs(texts::kLoadFailed, stderr);
      return kLoadStatus;
    }
    install_interrupt_handler();
    run_console(*machine, labels, full_display);
  } catch (const sim::MemoryExhausted& failure) {
    if (failure.page_table_full) show_state(stdout, *machine, false);
    std::fflush(stdout);
    machine->trace.flush();
    return kUsageStatus;
  }
  return 0;
}

}  // namespace console
