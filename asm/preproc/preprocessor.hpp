// The macro preprocessor procpp, run by the assembler inside its own process.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace preproc {

// What the program that runs the preprocessor can add to its argument vector.
struct Hooks {
  // A descriptor the caller opened for the -o file: the text is written there, and the file
  // stays the caller's to close and to remove.
  int output_fd = -1;
  // Asked about every file opened for reading (the source and each include), with the identity
  // of the open file and its path; false stops the run at once, without a message.
  std::function<bool(const struct stat& file, const std::string& path)> accept_input;
};

// run_preprocessor's answer when accept_input refused a file.
inline constexpr int kInputRefused = 2;

// Runs the preprocessor with an argument vector whose first entry is the program name, scanning
// it with getopt and the option string "vhI:f:o:D:" (the caller saves and restores optind; the
// scanner is reset here). Writes the source with its directives handled and its macros expanded,
// framed by ";#line" and ";#noline" markers, to the -o file or standard output.
// Returns 0 when the output is complete, and after -v or -h. On an error it has printed its
// messages, dropped what it wrote to the -o file, and returns 1: the caller ends its process
// with status 1. The -o file is written as fileio::OutputFile does: a file that existed is
// left as it was by a run that fails.
int run_preprocessor(int argc, char* argv[]);
int run_preprocessor(int argc, char* argv[], const Hooks& hooks);

}  // namespace preproc
