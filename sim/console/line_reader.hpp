// Reading console lines through GNU Readline, from a terminal or from anything else.
//
// From a pipe or a file Readline prints the prompt and echoes each line after it, as at a
// terminal; the echo never holds a terminal control sequence, so a scripted session prints the
// same bytes whatever the terminal (TERM, the user's init file, a terminal on the output).
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace console {

class LineReader {
 public:
  // Reads from in and echoes on out. Readline keeps its terminal behaviour only when in is the
  // standard input and a terminal.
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
  bool terminal_;
  bool ended_ = false;
};

}  // namespace console
