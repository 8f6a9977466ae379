// Macros: their table, the definition being read, and the expansion of a call.
#include "asm/preproc/macro_table.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "asm/preproc/failure.hpp"
#include "asm/preproc/texts.hpp"

namespace preproc {

void ExpandedLine::append(std::string_view text) {
  // The test compares against the room left rather than adding to length_, so it cannot overflow.
  // For example, with length_ 500, a 12-character text stops the run because only 11 places are
  // left.
  if (text.size() > data_.size() - length_) pp_fail(texts::kExpandedLineTooLong);
  std::memcpy(data_.data() + length_, text.data(), text.size());
  length_ += text.size();
}

// Names are unique in the table, because begin_definition reuses the entry of a known name. The
// first match is therefore the only one.
const Macro* MacroTable::find(std::string_view name) const {
  for (const Macro& macro : macros_) {
    if (macro.name == name) return &macro;
  }
  return nullptr;
}

Macro& MacroTable::begin_definition(std::string_view name) {
  auto found = std::find_if(macros_.begin(), macros_.end(),
                            [name](const Macro& macro) { return macro.name == name; });
  if (found != macros_.end()) {
    // The name is copied into a std::string because a string_view need not end in a null
    // character, and %s needs one.
    std::string printable(name);
    std::fprintf(stderr, texts::kMacroRedefined, texts::kProgramName, printable.c_str());
    // Emptying the entry in place keeps its index, so its position in macros_ does not change.
    found->parameters.clear();
    found->body.clear();
  } else {
    // The constructor reserves kMaxMacros entries and this check keeps the table at that size.
    // push_back therefore never reallocates, and references and pointers to macros stay valid.
    if (macros_.size() == kMaxMacros) pp_fail(texts::kTooManyMacros);
    try {
      macros_.push_back(Macro{std::string(name), {}, {}});
    } catch (const std::bad_alloc&) {
      pp_fail(texts::kNoMacroMemory);
    }
    found = macros_.end() - 1;
  }
  // defining_ is an index, not a pointer. kNone equals kMaxMacros, which is never a valid index.
  defining_ = static_cast<std::size_t>(found - macros_.begin());
  return *found;
}

void MacroTable::add_body_line(std::string_view text) {
  // An open definition is required, since defining_ must index a macro. handle_line and call_macro
  // call this only when defining() is true.
  std::vector<std::string>& body = macros_[defining_].body;
  if (body.size() == kMaxBodyLines) pp_fail(texts::kTooManyBodyLines);
  body.emplace_back(text);
}

void read_parameters(Cursor& cursor, Macro& macro) {
  if (cursor.take() != '(') pp_fail(texts::kBadParameters);
  for (;;) {
    // An empty identifier is accepted. "()" gives one parameter with an empty name, and "(,)"
    // stops the run as a duplicate.
    std::string_view name = cursor.identifier();
    int separator = cursor.take();
    if (separator != ')' && separator != ',') pp_fail(texts::kBadParameters);
    if (macro.parameters.size() == kMaxParameters) pp_fail(texts::kTooManyParameters);
    if (std::find(macro.parameters.begin(), macro.parameters.end(), name) !=
        macro.parameters.end()) {
      pp_fail(texts::kDuplicateParameter);
    }
    macro.parameters.emplace_back(name);
    if (separator == ')') break;
  }
  if (!cursor.only_blanks_left()) pp_fail(texts::kTrailingGarbage);
}

void read_arguments(Cursor& cursor, const Macro& macro, Arguments& arguments) {
  // Arguments are raw text: blanks belong to them, and nothing nests inside them.
  std::size_t count = 0;
  if (!cursor.at_end()) {
    const std::size_t wanted = macro.parameters.size();
    // Each of the first wanted - 1 arguments runs up to a ",", and the last runs up to the ")".
    // With two parameters, "a, b)" gives "a" and " b".
    for (; count + 1 < wanted; ++count) {
      if (!cursor.take_until(',', arguments[count])) pp_fail(texts::kBadCall);
    }
    std::string_view& last = arguments[count++];
    if (!cursor.take_until(')', last)) pp_fail(texts::kBadCall);
    // A "," inside the last argument means too many arguments were given. With two parameters,
    // "a,b,c)" leaves "b,c" as the last one and stops the run.
    if (last.find(',') != std::string_view::npos) pp_fail(texts::kExtraArgumentsInCall);
  }
  // This test can fail only when the text after "(" is empty. read_parameters always gives at
  // least one parameter, so such a call never matches.
  if (count != macro.parameters.size()) pp_fail(texts::kArgumentCountMismatch);
  if (!cursor.only_blanks_left()) pp_fail(texts::kTrailingGarbage);
}

void expand_line(std::string_view body_line, const Macro& macro, const Arguments& arguments,
                 std::string_view label, ExpandedLine& out) {
  out.clear();
  if (!label.empty()) {
    out.append(label);
    out.append(":");
  }
  std::size_t i = 0;
  // The body line is cut into three kinds of run. A run of other characters is copied. A run that
  // starts with a digit is copied whole, so "10h" stays even when h is a parameter. An identifier
  // is replaced by its argument. With parameter x and argument " 5", "ld a,x" becomes "ld a, 5".
  while (i < body_line.size()) {
    std::string_view rest = body_line.substr(i);
    std::size_t n = word_length(rest);
    if (n == 0) {
      // Up to the next letter, digit or "_".
      while (n < rest.size() && !is_identifier_char(rest[n])) ++n;
      out.append(rest.substr(0, n));
    } else if (is_digit(rest.front())) {
      out.append(rest.substr(0, n));  // a number with its suffix letters: never split
    } else {
      std::string_view word = rest.substr(0, n);
      auto found = std::find(macro.parameters.begin(), macro.parameters.end(), word);
      out.append(found == macro.parameters.end()
                     ? word
                     : arguments[static_cast<std::size_t>(found - macro.parameters.begin())]);
    }
    i += n;
  }
}

}  // namespace preproc
