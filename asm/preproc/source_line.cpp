// Cutting the comment and the label off a line.
#include "asm/preproc/source_line.hpp"

namespace preproc {

bool SourceLine::split() {
  std::string_view all = text();
  work = all.substr(0, all.find(';'));
  label = {};
  std::size_t colon = work.find(':');
  if (colon == std::string_view::npos) return true;
  Cursor before(work.substr(0, colon));
  label = before.identifier();
  if (label.empty() || !before.only_blanks_left()) return false;
  work.remove_prefix(colon + 1);
  return true;
}

}  // namespace preproc
