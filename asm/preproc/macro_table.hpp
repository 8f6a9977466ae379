// Macros: their table, the definition being read, and the expansion of a call.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "asm/preproc/source_line.hpp"

namespace preproc {

inline constexpr std::size_t kMaxMacros = 64;
inline constexpr std::size_t kMaxParameters = 16;
inline constexpr std::size_t kMaxBodyLines = 128;

struct Macro {
  std::string name;
  std::vector<std::string> parameters;  // a parameter may have an empty name
  std::vector<std::string> body;        // raw lines, comments and labels included
};

// The arguments of one call: views into the call line.
using Arguments = std::array<std::string_view, kMaxParameters>;

// One expanded line, at most kMaxLineLength characters.
class ExpandedLine {
 public:
  void clear() { length_ = 0; }
  void append(std::string_view text);  // stops the run past kMaxLineLength characters
  std::string_view text() const { return {data_.data(), length_}; }

 private:
  std::array<char, kMaxLineLength> data_;
  std::size_t length_ = 0;
};

class MacroTable {
 public:
  MacroTable() { macros_.reserve(kMaxMacros); }

  const Macro* find(std::string_view name) const;

  // Starts the definition of name: a macro of that name is emptied (after the redefinition
  // notice) and keeps its place, any other name takes a new entry. No definition may be open.
  // Stops the run when the table is full.
  Macro& begin_definition(std::string_view name);
  bool defining() const { return defining_ != kNone; }
  void add_body_line(std::string_view text);  // stops the run past kMaxBodyLines
  void end_definition() { defining_ = kNone; }

 private:
  static constexpr std::size_t kNone = kMaxMacros;
  std::vector<Macro> macros_;  // in order of first definition; never reallocates
  std::size_t defining_ = kNone;
};

// Reads "(" parameter { "," parameter } ")" and only blanks after it into macro.parameters.
void read_parameters(Cursor& cursor, Macro& macro);

// Reads the arguments of a call of macro, the cursor just after its "(", and checks that only
// blanks follow the ")". Stops the run on a malformed call.
void read_arguments(Cursor& cursor, const Macro& macro, Arguments& arguments);

// Expands one body line: each identifier naming a parameter becomes its argument; numbers and
// other identifiers are copied whole. A non-empty label goes first, followed by ":".
void expand_line(std::string_view body_line, const Macro& macro, const Arguments& arguments,
                 std::string_view label, ExpandedLine& out);

}  // namespace preproc
