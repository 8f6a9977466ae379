// The editors' dialogue: keys read one at a time, echoed by the editor itself.
#pragma once

#include <cstdio>
#include <string_view>

namespace confedit {

// Standard input ended (or failed) while the editor waited for a key: a script ran out of keys
// or the terminal went away. The editor then ends without writing anything.
struct EndOfInput {};

class KeyConsole {
 public:
  // Nothing is done to the terminal mode: keys arrive as the terminal hands them over.
  KeyConsole(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  // Waits until one of `keys` arrives; other keys are dropped unseen. Nothing is echoed.
  char wait_for_key(std::string_view keys);
  // Like wait_for_key, then echoes the key.
  char answer(std::string_view keys);
  // A decimal number from minimum to maximum, typed digit by digit. A digit that would pass the
  // maximum is refused, backspace takes back the last digit shown, newline ends the number once
  // it reaches the minimum. A minimum above the maximum is lowered to it.
  unsigned read_number(unsigned minimum, unsigned maximum);

  void print(const char* text) { std::fputs(text, out_); }
  void show(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void echo(char key) { std::fputc(key, out_); }

 private:
  int next_key();

  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace confedit
