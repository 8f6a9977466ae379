// The batch run of procsim: preloads, the run without a console, the report.
#include "sim/console/batch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/console/texts.hpp"

namespace console {
namespace {

// The raw big-endian words of a file: the first byte is the most significant. Nothing when the
// file cannot be read, is not a plain file or is not a whole number of words; the message is
// printed.
std::optional<std::vector<sim::Word>> read_words(const std::string& path, const char* program) {
  // Not blocking on open: a FIFO would otherwise wait here for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    std::fprintf(stderr, texts::kPresetUnreadable, program, path.c_str(), std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  const char* problem = nullptr;
  if (!S_ISREG(status.st_mode)) {
    problem = texts::kPresetNotRegular;
  } else if (status.st_size % 4 != 0) {
    problem = texts::kPresetNotWords;
  } else if (status.st_size > off_t{sim::kMemoryLimit}) {
    problem = texts::kPresetTooLarge;
  }
  if (problem != nullptr) {
    std::fprintf(stderr, problem, program, path.c_str());
    ::close(fd);
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done != bytes.size()) {  // the file changed while it was read
    std::fprintf(stderr, texts::kPresetNotWords, program, path.c_str());
    return std::nullopt;
  }
  std::vector<sim::Word> words(bytes.size() / 4);
  for (std::size_t k = 0; k < words.size(); ++k) {
    words[k] = sim::Word{bytes[4 * k]} << 24 | sim::Word{bytes[4 * k + 1]} << 16 |
               sim::Word{bytes[4 * k + 2]} << 8 | sim::Word{bytes[4 * k + 3]};
  }
  return words;
}

}  // namespace

std::optional<int> prepare_run(const RunOptions& options, const LabelTable& labels,
                               const char* program, Preparation& preparation) {
  const auto missing_label = [&](const char* option, const AddressText& address) {
    std::fprintf(stderr, texts::kOptionNoSuchLabel, program, option, address.label.c_str());
    return kExitUsage;
  };
  for (const DumpRequest& d : options.dumps) {
    const std::optional<std::uint32_t> address = resolve_address(d.address, labels);
    if (!address) return missing_label("dump", d.address);
    // As V: from the word that holds the address.
    preparation.dumps.push_back({d.address.label, *address & ~3u, d.count});
  }
  for (const MemoryPreset& m : options.memory) {
    if (!resolve_address(m.address, labels)) return missing_label("load", m.address);
  }
  for (const MemoryPreset& m : options.memory) {
    std::optional<std::vector<sim::Word>> words = read_words(m.path, program);
    if (!words) return kExitLoadFailed;
    preparation.images.push_back({*resolve_address(m.address, labels) & ~3u, std::move(*words)});
  }
  if (options.report_path) {
    if (const int error = report_path_error(*options.report_path); error != 0) {
      std::fprintf(stderr, texts::kReportNotWritten, program, options.report_path->c_str(),
                   std::strerror(error));
      return kExitLoadFailed;
    }
  }
  return std::nullopt;
}

void apply_preloads(const RunOptions& options, const Preparation& preparation,
                    sim::Machine& machine) {
  for (const RegisterPreset& r : options.registers) {
    machine.cpu.write_register(r.number, 1, &r.value);
  }
  // Straight into memory, as the program file's words are: nothing is cached before the run.
  for (const MemoryImage& image : preparation.images) {
    machine.memory.memory_load_words(image.address, image.words.data(), image.words.size());
  }
}

int run_batch(const RunOptions& options, const Preparation& preparation, const BatchFiles& files,
              sim::Machine& machine, const char* program) {
  RunRecord record;
  record.program_path = files.program_path;
  record.config_path = files.config_path;
  CycleBudget budget{.limit = options.max_cycles};
  machine.misaligned_log = &record.misaligned;
  RunResult result;
  // An exception ends a run of E with its report; the next E goes on after it.
  while ((result = run_program(stdout, machine, 0, budget)).end == RunEnd::exception) {
    record.exceptions.push_back(result);
  }
  machine.misaligned_log = nullptr;
  record.stop = result.end;
  record.cycles = budget.used;
  record.dumps = preparation.dumps;
  if (machine.recorder) record.stalls = machine.recorder->stall_totals(machine.cpu.cycle);
  std::fflush(stdout);
  if (options.report_path && !write_report(*options.report_path, build_report(machine, record))) {
    std::fprintf(stderr, texts::kReportNotWritten, program, options.report_path->c_str(),
                 std::strerror(errno));
    return kExitLoadFailed;
  }
  switch (result.end) {
    case RunEnd::end:
      return kExitEnd;
    case RunEnd::cycle_cap:
      return kExitCycleCap;
    default:
      return kExitInterrupted;
  }
}

}  // namespace console
