// The state one assembly shares between the driver, scanner, grammar and back end, and the way
// a fatal error ends the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace assembler {

// Thrown to end the run; run_procasm catches it and returns the status. Temporary files belong
// to RAII owners, so unwinding to run_procasm removes them whatever the outcome.
struct Exit {
  int status;
};

inline constexpr int kStatusFailed = 255;
inline constexpr int kStatusPreprocessor = 1;
inline constexpr int kStatusTokenTooLarge = 2;

enum class ByteOrder : std::uint8_t { big = 1, little = 2 };

// Codes of the warnings about labels; each warning also means the program is not generated.
enum class WarningCode : std::uint8_t {
  table_full = 1,
  already_defined = 2,
  not_defined = 3,
  not_aligned = 4,
};

struct Assembly {
  std::FILE* out = stdout;  // INFO lines and fatal errors
  std::FILE* err = stderr;  // ERROR and WARNING lines
  ByteOrder byte_order = ByteOrder::little;
  std::string current_file_name;  // the source, then whatever the last line marker named
  std::int32_t line_number = 1;
  bool program_ok = true;

  // Prints "file(line) - message" on out and ends the run with status 255.
  [[noreturn]] void fatal_error(const std::string& message) const;
  // Prints the warning on err and clears program_ok.
  void warn(WarningCode code, std::string_view label);
};

}  // namespace assembler
