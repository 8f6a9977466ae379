// Reading console lines: GNU Readline on a terminal, plain lines from anything else.
//
// From a pipe or a file the prompt is printed on the console's output and the line is read
// without any terminal handling, so the output holds exactly the prompts and the command
// output, never an echo of the input or a terminal control sequence.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace console {

class LineReader {
 public:
  // Uses Readline only when in is the standard input and a terminal.
  LineReader(std::FILE* in, std::FILE* out);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The line without its newline; nothing at the end of input.
  std::optional<std::string> read_line(const char* prompt);
  // True once input that is not a terminal has ended: no further line will come.
  bool ended() const { return ended_; }
  void add_history(const std::string& line);

 private:
  std::FILE* in_;
  std::FILE* out_;
  bool terminal_;
  bool ended_ = false;
};

}  // namespace console
