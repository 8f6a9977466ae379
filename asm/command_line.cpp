// Reading procasm's options.
#include "asm/command_line.hpp"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "asm/scanner.hpp"
#include "asm/texts.hpp"

namespace assembler {
namespace {

// Above every character, so a failed option tells its kind.
enum LongOption : int { kHelpOption = 0x100, kVersionOption };

constexpr option kLongOptions[] = {
    {"help",    no_argument, nullptr, kHelpOption   },
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr,   0,           nullptr, 0             },
};

}  // namespace

void print_usage(std::FILE* err) {
  std::fprintf(err, texts::kUsageLine, texts::kProgramName, texts::kUsage);
}

Options parse_command_line(int argc, char* argv[], std::FILE* err) {
  Options options;
  bool entry_given = false;
  optind = 0;  // glibc: a fresh scan, even when an earlier one in this process stopped halfway
  int c;
  while ((c = ::getopt_long(argc, argv, "D:I:o:e:m:hps", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'D':
      case 'I':
        options.preprocessor_options.push_back(c == 'D' ? "-D" : "-I");
        options.preprocessor_options.push_back(optarg);
        break;
      case 'o':
        options.output_name = optarg;
        break;
      case 'e':
        // The first -e stands; later ones are ignored.
        if (entry_given) break;
        entry_given = true;
        // A number is the address itself, read as far as it goes ("0x40" is 0).
        if (optarg[0] >= '0' && optarg[0] <= '9') {
          options.entry_value = static_cast<std::int32_t>(decimal_value(optarg));
          options.entry_name.clear();
        } else {
          options.entry_name = optarg;
        }
        break;
      case 'm':
        if (std::strcmp(optarg, "l") == 0) {
          options.byte_order = ByteOrder::little;
        } else if (std::strcmp(optarg, "b") == 0) {
          options.byte_order = ByteOrder::big;
        } else {
          std::fprintf(err, texts::kBadByteOrder, texts::kProgramName);
          print_usage(err);
          throw Exit{kStatusFailed};
        }
        break;
      case 'p':
        options.preprocess_only = true;
        break;
      case 's':
        options.silent = true;
        break;
      case 'h':
        std::fprintf(err, texts::kHelp, texts::kProgramName, texts::kVersion);
        print_usage(err);
        throw Exit{0};
      case kHelpOption:
        std::fputs(texts::kLongHelp, stdout);
        throw Exit{0};
      case kVersionOption:
        std::printf(texts::kVersionLine, texts::kProgramName, texts::kVersion);
        throw Exit{0};
      default:
        // getopt has printed its diagnostic. A long option's ends the run; a short option's
        // keeps its historical report, and parsing goes on.
        if (optopt == 0 || optopt >= kHelpOption) {
          print_usage(err);
          throw Exit{kStatusFailed};
        }
        std::fprintf(err, "%s: %s\n", texts::kInvalidOption, std::strerror(errno));
        break;
    }
  }
  if (optind < argc) options.source = argv[argc - 1];
  return options;
}

std::vector<std::string> preprocessor_arguments(const Options& options, const std::string& target) {
  std::vector<std::string> args{"procpp"};
  args.insert(args.end(), options.preprocessor_options.begin(), options.preprocessor_options.end());
  args.insert(args.end(), {"-f", options.source.value_or(""), "-o", target});
  return args;
}

}  // namespace assembler
