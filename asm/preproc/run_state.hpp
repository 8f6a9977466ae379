// Everything one run of the preprocessor works on, and the handling of one line.
#pragma once

#include "asm/preproc/define_table.hpp"
#include "asm/preproc/include_stack.hpp"
#include "asm/preproc/macro_table.hpp"
#include "asm/preproc/output.hpp"
#include "asm/preproc/source_line.hpp"

namespace preproc {

struct RunState {
  Output output;
  IncludeStack files;
  DefineTable defines;
  MacroTable macros;
  SourceLine line;        // the line being handled
  ExpandedLine expanded;  // the expansion line of a macro call
};

// Handles state.line, read from file (the top file when the line starts): directives, macro
// definitions and calls, plain lines. Writes its output lines; stops the run on an error.
void handle_line(RunState& state, FileFrame& file);

}  // namespace preproc
