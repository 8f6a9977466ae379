// The macro preprocessor procpp, run by the assembler inside its own process.
#pragma once

namespace preproc {

// Runs the preprocessor with an argument vector whose first entry is the program name, scanning
// it with getopt and the option string "vhI:f:o:D:" (the caller saves and restores optind; the
// scanner is reset here). Writes the source with its directives handled and its macros expanded,
// framed by ";#line" and ";#noline" markers, to the -o file or standard output.
// Returns 0 when the output is complete, and after -v or -h. On an error it has printed its
// messages, closed and deleted the -o file, and returns 1: the caller ends its process with
// status 1.
int run_preprocessor(int argc, char* argv[]);

}  // namespace preproc
