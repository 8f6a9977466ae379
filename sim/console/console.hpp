// The command interpreter: one console line at a time, its syntax checks and its action.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/console/label_table.hpp"
#include "sim/console/line_reader.hpp"
#include "sim/console/run_control.hpp"
#include "sim/pipeline/machine.hpp"

namespace console {

class Console {
 public:
  // full_display: the state display after E and T shows every register in hexadecimal.
  // max_cycles: E and T stop once the runs of this console have simulated that many cycles.
  Console(sim::Machine& machine, const LabelTable& labels, LineReader& reader, std::FILE* out,
          bool full_display, std::uint64_t max_cycles = CycleBudget::kUnlimited);
  // A recorder the console started for G leaves the machine with the console.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Reads and executes one line. False when the user quit, or input that is not a terminal
  // has ended; true otherwise, errors included.
  bool execute_command();
  // Executes one line as if it had been typed.
  bool execute_line(std::string line);

 private:
  void syntax_error();
  void help();
  void registers(std::string_view rest);
  void disassemble(std::string_view rest);
  void breakpoint(std::string_view rest);
  void step(std::string_view rest);
  void view(std::string_view rest);
  void write_word(std::string_view rest);
  void toggle_trace();
  void diagram(std::string_view rest);
  std::optional<std::uint32_t> address(std::string_view text);
  // The optional count after the address: false after a syntax error.
  bool read_count(const std::vector<std::string_view>& tokens, std::uint32_t& count);

  sim::Machine& machine_;
  const LabelTable& labels_;
  LineReader& reader_;
  std::FILE* out_;
  bool full_display_;
  CycleBudget cycles_;
  std::optional<std::string> last_command_;
  // Started by the first G when the machine records nothing yet: recording costs time in every
  // cycle, so a run that never asks for the diagram pays nothing for it.
  std::unique_ptr<sim::Recorder> recorder_;
};

}  // namespace console
