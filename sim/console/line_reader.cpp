// The console's line input through GNU Readline, from a terminal or from anything else.
#include "sim/console/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Readline's header needs stdio declared first.
#include <readline/history.h>
#include <readline/readline.h>

// Readline's switch for reading bytes as they come rather than as characters of the locale
// (the simulator never sets a locale, and in the C locale Readline drops bytes above 127).
extern "C" int rl_byte_oriented;

namespace console {
namespace {

// Tab inserts itself and nothing is ever completed.
char** no_completion(const char*, int, int) {
  rl_attempted_completion_over = 1;
  return nullptr;
}

// A screen wider than any line: a long line is echoed as it is, never wrapped or scrolled.
constexpr int kPipedScreenWidth = 1 << 20;

// What input that is not a terminal needs so that the session prints the same bytes whatever
// the terminal description, the size of a terminal on the output and the user's init file say:
// no terminal control sequences (bracketed paste, scrolling, bell, meta key), every byte read
// as itself and echoed as itself, a carriage return kept in the line as it was before Readline
// read piped input rather than ending it.
void prepare_for_piped_input() {
  rl_terminal_name = "dumb";
  rl_change_environment = 0;
  rl_catch_sigwinch = 0;
  rl_initialize();  // reads the init file, so that the settings below are the ones in force
  rl_byte_oriented = 1;
  rl_variable_bind("enable-bracketed-paste", "off");
  rl_variable_bind("horizontal-scroll-mode", "off");
  rl_variable_bind("bell-style", "none");
  rl_variable_bind("enable-meta-key", "off");
  rl_variable_bind("enable-keypad", "off");
  rl_variable_bind("input-meta", "on");
  rl_variable_bind("convert-meta", "off");
  rl_variable_bind("output-meta", "on");
  rl_variable_bind("editing-mode", "emacs");
  rl_set_screen_size(1, kPipedScreenWidth);
  rl_bind_key('\r', rl_insert);
}

}  // namespace

LineReader::LineReader(std::FILE* in, std::FILE* out)
    : in_(in), terminal_(in == stdin && ::isatty(STDIN_FILENO) == 1) {
  rl_readline_name = "procsim";  // the name the user's init file can test
  rl_instream = in;
  rl_outstream = out;
  rl_attempted_completion_function = no_completion;
  if (!terminal_) prepare_for_piped_input();
  rl_bind_key('\t', rl_insert);
}

std::optional<std::string> LineReader::read_line(const char* prompt) {
  char* line = ::readline(prompt);
  if (line == nullptr) {
    // On a terminal the prompt simply comes back. From anything else, Readline answers nothing
    // both at the end of the input and for an end-of-file character on an empty line: only a
    // read that finds nothing more tells the end, and a byte it does find is handed back.
    if (!terminal_) {
      unsigned char next = 0;
      ssize_t n;
      do {
        n = ::read(::fileno(in_), &next, 1);
      } while (n < 0 && errno == EINTR);
      if (n == 1) {
        rl_stuff_char(next);
      } else {
        ended_ = true;
      }
    }
    return std::nullopt;
  }
  std::string text = line;
  std::free(line);
  return text;
}

void LineReader::add_history(const std::string& line) { ::add_history(line.c_str()); }

}  // namespace console
