// The editor's run: read the file, run the menu, ask whether to save, and save.
#include "confedit/editor.hpp"

#include <getopt.h>

#include <cctype>
#include <cstdio>

#include "confedit/config_file.hpp"
#include "confedit/menus.hpp"
#include "confedit/read_number.hpp"
#include "confedit/texts.hpp"
#include "fileio/signal_cleanup.hpp"

namespace confedit {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 255;

// What the reduced editor starts a new file from: the memory and execution mode it does not
// let the user change. Serial mode, little-endian, exceptions inhibited, rounding to nearest.
config::ConfigRecord lite_defaults() {
  config::ConfigRecord record;
  record.mem_access_time = 5;
  record.mem_interleave = 1;
  record.icache_enabled = 0;
  record.serial_mode = 1;
  record.control_register = config::kLittleEndianBit | config::kExceptionsInhibitedBit;
  return record;
}

// Above every character, so a failed option tells its kind.
enum LongOption : int { kHelpOption = 0x100, kVersionOption };

constexpr option kLongOptions[] = {
    {"help",    no_argument, nullptr, kHelpOption   },
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr,   0,           nullptr, 0             },
};

// The file name is the first argument, whatever it looks like; only a first argument that
// names a long option ("--" and more) is read as options. The result is the exit status.
int long_options(int argc, char* argv[], Edition edition) {
  optind = 0;
  // "+": no short options, and the scan stops at the first argument that is not an option.
  const int option = ::getopt_long(argc, argv, "+", kLongOptions, nullptr);
  switch (option) {
    case kHelpOption:
      std::fputs(edition == Edition::full ? texts::kHelpFull : texts::kHelpLite, stdout);
      return kSuccess;
    case kVersionOption:
      std::printf(texts::kVersionLine, edition == Edition::full ? "procconf" : "procconf-lite",
                  texts::kVersion);
      return kSuccess;
    default:  // getopt_long has named the option
      std::fputs(texts::kUsage, stderr);
      return kUsageError;
  }
}

bool names_long_option(const char* argument) {
  return argument[0] == '-' && argument[1] == '-' && argument[2] != '\0';
}

}  // namespace

int run_editor(int argc, char* argv[], Edition edition) {
  return run_editor(argc, argv, edition, stdin, stdout);
}

int run_editor(int argc, char* argv[], Edition edition, std::FILE* in, std::FILE* out) {
  if (argc >= 2 && names_long_option(argv[1])) return long_options(argc, argv, edition);
  if (argc < 2) {
    std::fputs(texts::kUsage, out);
    return kFailure;
  }
  const char* path = argv[1];
  config::ConfigRecord record;
  if (!read_config_file(path, record) && edition == Edition::lite) record = lite_defaults();

  KeyConsole console(in, out);
  try {
    editor_main_menu(console, record, edition);
    console.print(texts::kSaveQuestion);
    if (std::tolower(static_cast<unsigned char>(console.answer("sSnN"))) == 'n') {
      console.print(texts::kNewline);
      return kSuccess;
    }
  } catch (const EndOfInput&) {
    // Nobody is left to answer: end without touching the file, and say so in the status.
    return kFailure;
  }

  // A signal in the middle of the save removes the new file being written beside the old one.
  fileio::remove_files_on_signals();
  const SaveResult saved = save_config_file(path, record);
  fileio::restore_signal_handlers();
  switch (saved) {
    case SaveResult::saved:
      std::fputs(texts::kNewline, out);
      return kSuccess;
    case SaveResult::not_created:
      std::fputs(texts::kCreateError, out);
      return kFailure;
    case SaveResult::not_written:
      std::fputs(texts::kWriteError, out);
      std::fputs(texts::kNewline, out);
      return kFailure;
  }
  return kFailure;
}

}  // namespace confedit
