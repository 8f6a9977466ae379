// Runs the assembler in this process on a source text, in a scratch folder of its own, and
// reads back what it printed and the program file it wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "isa/program_file.hpp"

namespace asm_test {

struct Program {
  isa::ProgramHeader header;
  std::vector<std::pair<std::string, std::uint32_t>> labels;
  std::vector<std::uint32_t> words;  // the code image
};

struct Run {
  int status = -1;
  std::string out;                                 // what procasm printed on standard output
  std::string err;  // and on standard error, with the preprocessor's and option scanner's lines
  std::optional<std::vector<unsigned char>> file;  // p.bin, when the run left one
  std::optional<Program> program() const;
  // The code image; empty when no program file was written.
  std::vector<std::uint32_t> words() const;
};

// Assembles the source, saved as prog.s, with "-o p.bin", the extra options before them.
Run assemble(const std::string& source, const std::vector<std::string>& options = {});
// Runs procasm in-process with this command line (without the program name) in a scratch folder
// that holds the given files (names may include folders).
Run run_in_scratch(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& files);

// Names in /tmp that belong to this process's runs (preprocessed text, sections).
std::vector<std::string> leftover_temp_files();

// The stdout of a run that stopped with a fatal error at the line.
std::string fatal_output(int line, const std::string& message);

}  // namespace asm_test
