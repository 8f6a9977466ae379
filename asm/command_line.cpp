// Reading procasm's options.
#include "asm/command_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "asm/scanner.hpp"
#include "asm/texts.hpp"

namespace assembler {

void print_usage(std::FILE* err) {
  std::fprintf(err, texts::kUsageLine, texts::kProgramName, texts::kUsage);
}

Options parse_command_line(int argc, char* argv[], std::FILE* err) {
  Options options;
  bool entry_given = false;
  optind = 0;  // glibc: a fresh scan, even when an earlier one in this process stopped halfway
  int c;
  while ((c = ::getopt(argc, argv, "D:I:o:e:m:hps")) != -1) {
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
      default:  // getopt has printed its diagnostic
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
