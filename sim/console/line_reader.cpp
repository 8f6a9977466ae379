// The console's line input through GNU Readline, or plain reading when input is not a terminal.
#include "sim/console/line_reader.hpp"

#include <unistd.h>

#include <cstdlib>

// Readline's header needs stdio declared first.
#include <readline/history.h>
#include <readline/readline.h>

namespace console {
namespace {

// Tab inserts itself and nothing is ever completed.
char** no_completion(const char*, int, int) {
  rl_attempted_completion_over = 1;
  return nullptr;
}

}  // namespace

LineReader::LineReader(std::FILE* in, std::FILE* out)
    : in_(in), out_(out), terminal_(in == stdin && ::isatty(STDIN_FILENO) == 1) {
  if (!terminal_) return;
  rl_readline_name = "procsim";  // the name the user's init file can test
  rl_instream = in;
  rl_outstream = out;
  rl_attempted_completion_function = no_completion;
  rl_bind_key('\t', rl_insert);
}

std::optional<std::string> LineReader::read_line(const char* prompt) {
  if (terminal_) {
    char* line = ::readline(prompt);
    if (line == nullptr) return std::nullopt;  // end of input at a terminal: the prompt comes back
    std::string text = line;
    std::free(line);
    return text;
  }
  std::fputs(prompt, out_);
  std::fflush(out_);
  std::string text;
  for (int c; (c = std::getc(in_)) != '\n';) {
    if (c == EOF) {
      if (text.empty()) {
        ended_ = true;
        return std::nullopt;
      }
      break;  // a last line without its newline still counts
    }
    text.push_back(static_cast<char>(c));
  }
  return text;
}

void LineReader::add_history(const std::string& line) {
  if (terminal_) ::add_history(line.c_str());
}

}  // namespace console
