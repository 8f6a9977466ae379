// The driver of procasm: options, preprocessing into a temporary file, one parsing pass that
// places every word, resolution of forward references, the entry point and the program file.
#include "asm/procasm.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "asm/assembly.hpp"
#include "asm/command_line.hpp"
#include "asm/parser.hpp"
#include "asm/preproc/preprocessor.hpp"
#include "asm/program_writer.hpp"
#include "asm/scanner.hpp"
#include "asm/sections.hpp"
#include "asm/symbols.hpp"
#include "asm/temp_file.hpp"
#include "asm/texts.hpp"
#include "fileio/signal_cleanup.hpp"

namespace assembler {
namespace {

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

// Runs the preprocessor in this process; it scans its own options with getopt, so the scanner's
// position is kept around the call.
int preprocess(const Options& options, const std::string& target, const preproc::Hooks& hooks) {
  std::vector<std::string> args = preprocessor_arguments(options, target);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int saved_optind = optind;
  const int result = preproc::run_preprocessor(static_cast<int>(args.size()), argv.data(), hooks);
  optind = saved_optind;
  return result;
}

// Refuses, by its identity, an input file that is the -o file itself: writing the output would
// destroy it. The name of the first such input is kept for the message.
class OutputIdentity {
 public:
  explicit OutputIdentity(const std::string& output_name) {
    struct stat info {};
    exists_ = ::stat(output_name.c_str(), &info) == 0;
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
  bool accept(const struct stat& input, const std::string& path) {
    if (!exists_ || input.st_dev != device_ || input.st_ino != inode_) return true;
    clash_ = path;
    return false;
  }
  const std::string& clash() const { return clash_; }

 private:
  bool exists_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string clash_;
};

// The preprocessed text, mapped into memory as it is in the file: the scanner reads it in place.
class MappedText {
 public:
  MappedText() = default;
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;
  ~MappedText() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }

  // False when the file cannot be opened, examined or mapped.
  bool map(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && st.st_size > 0) {
      void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                          MAP_PRIVATE | MAP_POPULATE, fd, 0);
      ok = data != MAP_FAILED;
      if (ok) {
        data_ = data;
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    ::close(fd);
    return ok;
  }
  std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

int assemble(int argc, char* argv[], std::FILE* out, std::FILE* err) {
  const Options options = parse_command_line(argc, argv, err);
  if (options.output_name.empty()) {
    std::fprintf(err, texts::kNoOutputName, texts::kProgramName);
    print_usage(err);
    return kStatusFailed;
  }
  if (!options.source) {
    std::fprintf(err, texts::kNoSourceName, texts::kProgramName);
    print_usage(err);
    return kStatusFailed;
  }
  const std::string& source = *options.source;
  const int pid = static_cast<int>(::getpid());

  // The preprocessed text goes to a file this run has just created for itself.
  TempFile preprocessed;
  std::string target = options.output_name;
  preproc::Hooks hooks;
  if (!options.preprocess_only) {
    preprocessed = TempFile::create("/tmp/procpp-tmp." + std::to_string(pid));
    if (!preprocessed.valid()) {
      std::fprintf(out, texts::kCannotOpen, texts::kProgramName,
                   ("/tmp/procpp-tmp." + std::to_string(pid)).c_str());
      return kStatusFailed;
    }
    target = preprocessed.path();
    hooks.output_fd = preprocessed.fd();
  }
  OutputIdentity output(options.output_name);
  hooks.accept_input = [&output](const struct stat& input, const std::string& path) {
    return output.accept(input, path);
  };
  std::fflush(out);
  const int preprocessed_status = preprocess(options, target, hooks);
  if (preprocessed_status == preproc::kInputRefused) {
    std::fprintf(err, texts::kOutputIsInput, texts::kProgramName, options.output_name.c_str(),
                 output.clash().c_str());
    return kStatusFailed;
  }
  if (preprocessed_status != 0) return kStatusPreprocessor;
  if (options.preprocess_only) return 0;
  preprocessed.close_fd();

  MappedText text;
  if (!text.map(target)) {
    std::fprintf(out, texts::kCannotOpen, texts::kProgramName, target.c_str());
    return kStatusFailed;
  }

  FilePtr null_device;
  if (options.silent) {
    null_device.reset(std::fopen("/dev/null", "w"));
    if (null_device) out = err = null_device.get();
  }
  Assembly assembly;
  assembly.out = out;
  assembly.err = err;
  assembly.byte_order = options.byte_order.value_or(ByteOrder::little);
  assembly.current_file_name = source;
  std::fprintf(out, texts::kCompiling, texts::kProgramName, source.c_str());

  SymbolTable symbols(assembly);
  Sections sections(assembly, pid);
  Scanner scanner(text.text(), assembly);
  Parser(scanner, assembly, symbols, sections).parse_program();
  sections.close_section();
  if (!scanner.counting_suspended()) --assembly.line_number;
  std::fprintf(out, texts::kCompiledLines, texts::kProgramName, assembly.line_number);

  if (!symbols.resolve_pending()) assembly.program_ok = false;
  auto entry = static_cast<std::uint32_t>(options.entry_value);
  if (!options.entry_name.empty()) {
    if (const auto value = symbols.lookup(options.entry_name)) {
      entry = static_cast<std::uint32_t>(*value);
    } else {
      std::fprintf(err, texts::kEntryUndefined, texts::kProgramName, options.entry_name.c_str());
      assembly.program_ok = false;
    }
  }

  if (assembly.program_ok) {
    std::fprintf(out, texts::kGenerating, texts::kProgramName);
    std::fflush(out);
    // A section file that lost words would give an incomplete program: that is a failure too.
    if (sections.complete() && write_program_file(assembly, sections.sections(), symbols.symbols(),
                                                  symbols.fixups(), options.output_name, entry)) {
      std::fprintf(out, texts::kGenerated, texts::kProgramName);
      return 0;
    }
    std::fprintf(err, texts::kCannotGenerate, texts::kProgramName);
  } else {
    std::fprintf(out, texts::kNotGenerated, texts::kProgramName);
  }
  // The section files and the preprocessed file go with their owners; the program file was
  // either never touched or has been left as it was.
  return kStatusFailed;
}

}  // namespace

int run_procasm(int argc, char* argv[], std::FILE* out, std::FILE* err) {
  // SIGINT, SIGHUP and SIGTERM remove this run's temporary files and a half-written output.
  fileio::remove_files_on_signals();
  int status;
  try {
    status = assemble(argc, argv, out, err);
  } catch (const Exit& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    status = kStatusFailed;
  }
  std::fflush(out);
  std::fflush(err);
  fileio::restore_signal_handlers();
  return status;
}

int run_procasm(int argc, char* argv[]) { return run_procasm(argc, argv, stdout, stderr); }

}  // namespace assembler
