// Fatal errors and label warnings of one assembly.
#include "asm/assembly.hpp"

#include "asm/texts.hpp"

namespace assembler {

// Prints the location on out, not on err, using the current file name and line number.
void Assembly::fatal_error(const std::string& message) const {
  std::fprintf(out, texts::kFatalError, texts::kProgramName, current_file_name.c_str(), line_number,
               message.c_str());
  throw Exit{kStatusFailed};
}

void Assembly::warn(WarningCode code, std::string_view label) {
  static constexpr const char* kTexts[] = {texts::kTableFull, texts::kAlreadyDefined,
                                           texts::kNotDefined, texts::kNotAligned};
  // Codes start at 1, so kTexts is indexed by n - 1: not_aligned (4) prints kNotAligned, the
  // fourth entry. The code number itself is printed as well.
  const int n = static_cast<int>(code);
  std::fprintf(err, texts::kWarning, texts::kProgramName, line_number, n, kTexts[n - 1],
               std::string(label).c_str());
  program_ok = false;
}

}  // namespace assembler
