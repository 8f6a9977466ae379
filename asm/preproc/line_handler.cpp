// The handling of one line: directives, macro definitions and calls, plain lines.
#include <string_view>
#include <utility>

#include "asm/preproc/failure.hpp"
#include "asm/preproc/run_state.hpp"
#include "asm/preproc/texts.hpp"

namespace preproc {

namespace {

enum class Directive {
  none,
  ifdef,
  ifndef,
  else_branch,
  endif,
  define,
  undef,
  include,
  error,
  macro,
  endmacro
};

// Directives are the first identifier of the work copy, compared exactly.
Directive directive_named(std::string_view word) {
  static constexpr std::pair<std::string_view, Directive> kNames[] = {
      {"IFDEF",    Directive::ifdef      },
      {"IFNDEF",   Directive::ifndef     },
      {"ELSE",     Directive::else_branch},
      {"ENDIF",    Directive::endif      },
      {"DEFINE",   Directive::define     },
      {"UNDEF",    Directive::undef      },
      {"INCLUDE",  Directive::include    },
      {"ERROR",    Directive::error      },
      {"MACRO",    Directive::macro      },
      {"ENDMACRO", Directive::endmacro   },
  };
  // Most lines are instructions in lower case: one test sends them on.
  if (word.size() < 4 || word.size() > 8 || word[0] < 'A' || word[0] > 'Z') return Directive::none;
  for (const auto& [name, directive] : kNames) {
    if (word == name) return directive;
  }
  return Directive::none;
}

void refuse_in_definition(const RunState& state) {
  if (state.macros.defining()) pp_fail(texts::kNotInMacro);
}

void expect_end(Cursor& cursor) {
  if (!cursor.only_blanks_left()) pp_fail(texts::kTrailingGarbage);
}

// The one identifier that IFDEF, IFNDEF, DEFINE and UNDEF take; without it the run stops with
// an empty message.
std::string_view name_operand(Cursor& cursor) {
  std::string_view name = cursor.identifier();
  if (name.empty()) pp_fail("");
  expect_end(cursor);
  return name;
}

// IFDEF, IFNDEF, ELSE and ENDIF, handled even inside a false block.
void handle_condition(RunState& state, FileFrame& file, Directive directive, Cursor& cursor) {
  refuse_in_definition(state);
  switch (directive) {
    case Directive::ifdef:
    case Directive::ifndef: {
      std::string_view name = name_operand(cursor);
      state.defines.push_condition(state.defines.is_defined(name) ==
                                   (directive == Directive::ifdef));
      ++file.open_blocks;
      break;
    }
    case Directive::else_branch:
      expect_end(cursor);
      state.defines.invert_condition();
      break;
    default:  // ENDIF
      expect_end(cursor);
      state.defines.pop_condition();
      // A block must be closed in the file that opened it.
      if (file.open_blocks == 0) pp_fail(texts::kUnterminatedIf);
      --file.open_blocks;
      break;
  }
  state.output.empty_line();
}

void start_definition(RunState& state, Cursor& cursor) {
  if (state.macros.defining()) pp_fail(texts::kAlreadyDefining);
  if (state.line.label.empty()) pp_fail(texts::kMacroWithoutName);
  Macro& macro = state.macros.begin_definition(state.line.label);
  read_parameters(cursor, macro);
  state.output.empty_line();
}

void end_definition(RunState& state, Cursor& cursor) {
  if (!state.macros.defining()) pp_fail(texts::kNotDefining);
  expect_end(cursor);
  state.macros.end_definition();
  state.output.empty_line();
}

// A call: the expanded lines go to the output between markers that keep the assembler's line
// numbers on the call line; inside a definition they become body lines of the macro being
// defined instead.
void call_macro(RunState& state, FileFrame& file, const Macro& macro, Cursor& cursor) {
  cursor.take();  // the "("
  Arguments arguments;
  read_arguments(cursor, macro, arguments);
  const bool defining = state.macros.defining();
  if (!defining) {
    state.output.line_marker(file.next_line, file.path);
    state.output.noline_marker();
  }
  // A macro called inside its own definition expands the lines it had when the call began.
  const std::size_t lines = macro.body.size();
  for (std::size_t i = 0; i < lines; ++i) {
    expand_line(macro.body[i], macro, arguments, i == 0 ? state.line.label : std::string_view{},
                state.expanded);
    if (defining) {
      state.macros.add_body_line(state.expanded.text());
    } else {
      state.output.line(state.expanded.text());
    }
  }
  if (defining) {
    state.output.empty_line();
  } else {
    state.output.line_marker(file.next_line + 1, file.path);
  }
}

void include_file(RunState& state, Cursor& cursor) {
  refuse_in_definition(state);
  std::string_view name = cursor.word();
  if (name.empty()) pp_fail(texts::kMissingIncludeName);
  expect_end(cursor);
  state.files.push(name, true);
  state.output.line_marker(state.files.top().next_line, state.files.top().path);
}

}  // namespace

void handle_line(RunState& state, FileFrame& file) {
  Cursor cursor(state.line.work);
  const std::string_view first = cursor.identifier();
  const Directive directive = directive_named(first);
  switch (directive) {
    case Directive::ifdef:
    case Directive::ifndef:
    case Directive::else_branch:
    case Directive::endif:
      handle_condition(state, file, directive, cursor);
      return;
    default:
      break;
  }
  if (!state.defines.emitting()) {
    state.output.empty_line();
    return;
  }
  if (directive == Directive::macro) return start_definition(state, cursor);
  if (directive == Directive::endmacro) return end_definition(state, cursor);
  if (!first.empty() && cursor.peek() == '(') {
    if (const Macro* macro = state.macros.find(first)) {
      return call_macro(state, file, *macro, cursor);
    }
  }
  switch (directive) {
    case Directive::define:
      refuse_in_definition(state);
      state.defines.define(name_operand(cursor));
      state.output.empty_line();
      return;
    case Directive::undef:
      refuse_in_definition(state);
      state.defines.undefine(name_operand(cursor));
      state.output.empty_line();
      return;
    case Directive::include:
      return include_file(state, cursor);
    case Directive::error:
      pp_fail(cursor.rest());
    default:
      break;
  }
  if (state.macros.defining()) {
    state.macros.add_body_line(state.line.text());
    state.output.empty_line();
  } else {
    state.output.line(state.line.text());
  }
}

}  // namespace preproc
