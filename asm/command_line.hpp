// The command line of procasm and the argument vector it hands to the preprocessor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "asm/assembly.hpp"

namespace assembler {

struct Options {
  std::string output_name;
  std::string entry_name;  // empty: the entry is entry_value
  std::int32_t entry_value = 0;
  bool preprocess_only = false;
  bool silent = false;
  std::optional<ByteOrder> byte_order;
  std::vector<std::string> preprocessor_options;  // "-D" or "-I" and its value, in order
  std::optional<std::string> source;              // the last operand
};

// Scans the options with getopt. -h ends the run with status 0, a bad -m with 255 (Exit).
Options parse_command_line(int argc, char* argv[], std::FILE* err);
void print_usage(std::FILE* err);

// "procpp", the -D and -I options, "-f" source, "-o" target.
std::vector<std::string> preprocessor_arguments(const Options& options, const std::string& target);

}  // namespace assembler
