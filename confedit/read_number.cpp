// Reading keys one at a time: single-key answers and decimal numbers.
#include "confedit/read_number.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdint>

#include "confedit/texts.hpp"

namespace confedit {
namespace {

constexpr int kBackspaceKey = 8;
constexpr int kNewlineKey = 10;

}  // namespace

int KeyConsole::next_key() {
  // The prompt must be on screen before the editor sits waiting for the answer.
  std::fflush(out_);
  const int key = std::fgetc(in_);
  if (key == EOF) throw EndOfInput{};
  return key;
}

char KeyConsole::wait_for_key(std::string_view keys) {
  for (;;) {
    const char key = static_cast<char>(next_key());
    if (keys.find(key) != std::string_view::npos) return key;
  }
}

char KeyConsole::answer(std::string_view keys) {
  const char key = wait_for_key(keys);
  echo(key);
  return key;
}

unsigned KeyConsole::read_number(unsigned minimum, unsigned maximum) {
  minimum = std::min(minimum, maximum);
  std::uint64_t value = 0;
  // Counting the digits on screen, not testing the value, lets backspace take back a leading 0
  // and keeps it from ever erasing the prompt.
  unsigned digits_shown = 0;
  for (;;) {
    const int key = next_key();
    if (key >= '0' && key <= '9') {
      const std::uint64_t next = value * 10 + static_cast<unsigned>(key - '0');
      if (next > maximum) continue;
      value = next;
      ++digits_shown;
      echo(static_cast<char>(key));
    } else if (key == kBackspaceKey && digits_shown > 0) {
      value /= 10;
      --digits_shown;
      print(texts::kEraseKey);
    } else if (key == kNewlineKey && value >= minimum) {
      return static_cast<unsigned>(value);
    }
  }
}

void KeyConsole::show(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
}

}  // namespace confedit
