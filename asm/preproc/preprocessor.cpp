// The entry of the preprocessor: its options, the run over the source and its includes, and
// the report of a stop.
#include "asm/preproc/preprocessor.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "asm/preproc/failure.hpp"
#include "asm/preproc/run_state.hpp"
#include "asm/preproc/texts.hpp"

namespace preproc {

namespace {

// The option scanner prints no diagnostics of its own here: an unknown option gets the
// preprocessor's warning only. The caller's setting comes back at the end.
class QuietOptionScanner {
 public:
  QuietOptionScanner() : saved_(opterr) { opterr = 0; }
  ~QuietOptionScanner() { opterr = saved_; }
  QuietOptionScanner(const QuietOptionScanner&) = delete;
  QuietOptionScanner& operator=(const QuietOptionScanner&) = delete;

 private:
  int saved_;
};

// Scans the options into state and source (empty: standard input). False when -v or -h has
// answered and nothing is to be preprocessed.
bool scan_options(RunState& state, int argc, char* argv[], std::string& source,
                  const Hooks& hooks) {
  const char* program = argc > 0 ? argv[0] : texts::kProgramName;
  if (argc < 1) return true;
  QuietOptionScanner quiet;
  optind = 0;  // a full reset of the scanner, which the caller may have used already
  bool have_source = false;
  int option;
  while ((option = getopt(argc, argv, "vhI:f:o:D:")) != -1) {
    switch (option) {
      case 'D':
        state.defines.define(optarg);
        break;
      case 'I':
        state.files.add_directory(optarg);
        break;
      case 'f':
        if (have_source) pp_fail(texts::kInputAlreadyGiven);
        have_source = true;
        source = optarg;
        break;
      case 'o':
        if (state.output.named()) pp_fail(texts::kOutputAlreadyGiven);
        if (hooks.output_fd >= 0) {
          state.output.use_descriptor(hooks.output_fd);
        } else if (!state.output.open(optarg)) {
          pp_fail(texts::kCannotOpenOutput);
        }
        break;
      case 'v':
        std::fprintf(stderr, texts::kVersionLine, texts::kProgramName, texts::kVersion,
                     texts::kVersionDate, texts::kVersionLanguage);
        return false;
      case 'h':
        std::fprintf(stderr, texts::kHelpTitle, program);
        std::fprintf(stderr, texts::kHelpUsage, program);
        std::fputs(texts::kHelpOptions, stderr);
        return false;
      default:
        std::fprintf(stderr, texts::kUnknownArgument, program, optind);
        break;
    }
  }
  if (optind < argc) std::fprintf(stderr, texts::kExtraArguments, program);
  return true;
}

// Reads the top file line by line until the source file ends. When an included file ends, a
// marker tells where the including file goes on.
void run_files(RunState& state) {
  state.output.line_marker(state.files.top().next_line, state.files.top().path);
  for (;;) {
    FileFrame& file = state.files.top();
    if (file.reader.read(state.line)) {
      if (!state.line.split()) pp_fail(texts::kBadLabel);
      handle_line(state, file);
      ++file.next_line;  // of the file the line came from, even when it pushed another
      continue;
    }
    if (state.macros.defining()) pp_fail(texts::kUnterminatedMacro);
    if (file.open_blocks > 0) pp_fail(texts::kUnterminatedIf);
    state.files.pop();
    if (state.files.empty()) return;
    state.output.line_marker(state.files.top().next_line, state.files.top().path);
  }
}

// The location of a stop is the line being handled, or the line after the end of the file.
void report_stop(RunState& state, const std::string& message) {
  if (!state.files.empty()) {
    FileFrame& file = state.files.top();
    std::fprintf(stderr, texts::kErrorLocation, texts::kProgramName, file.next_line,
                 file.path.c_str());
  }
  if (!message.empty()) {
    std::fprintf(stderr, texts::kErrorMessage, texts::kProgramName, message.c_str());
  }
}

}  // namespace

int run_preprocessor(int argc, char* argv[]) { return run_preprocessor(argc, argv, Hooks{}); }

int run_preprocessor(int argc, char* argv[], const Hooks& hooks) {
  RunState state;
  state.files.set_input_check(&hooks.accept_input);
  try {
    std::string source;
    if (!scan_options(state, argc, argv, source, hooks)) {
      state.output.close();
      return 0;
    }
    state.files.push(source, false);
    run_files(state);
    if (!state.output.close()) pp_fail(texts::kCannotWriteOutput);
    return 0;
  } catch (const Failure& failure) {
    report_stop(state, failure.message);
    state.output.discard();
    return 1;
  } catch (const InputRefused&) {
    state.output.discard();
    return kInputRefused;
  }
}

}  // namespace preproc
