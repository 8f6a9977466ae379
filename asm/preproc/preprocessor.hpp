// The macro preprocessor procpp, run by the assembler inside its own process.
#pragma once

namespace preproc {

// Runs the preprocessor with an argument vector whose first entry is the program name, scanning
// it with getopt and the option string "vhI:f:o:D:" (the caller saves and restores optind).
// Returns 0 when the output is complete. On an error it has printed its messages, closed and
// deleted the -o file, and returns 1: the caller ends its process with status 1.
int run_preprocessor(int argc, char* argv[]);

}  // namespace preproc
