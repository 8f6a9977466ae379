// How a stop travels from the line that caused it back to run_preprocessor.
#pragma once

#include <string>
#include <string_view>

namespace preproc {

// Thrown by pp_fail; run_preprocessor reports the message, drops the output and returns 1.
struct Failure {
  std::string message;  // may be empty: then only the location line is printed
};

// Thrown when the caller's hook refused an input file; nothing is reported here.
struct InputRefused {};

[[noreturn]] inline void pp_fail(std::string_view message) { throw Failure{std::string(message)}; }

}  // namespace preproc
