// The assembler program procasm.
#pragma once

#include <cstdio>

namespace assembler {

// Runs procasm with its command line; the result is the process exit status.
int run_procasm(int argc, char* argv[]);
// The same with its own streams for what procasm prints on standard output and standard error
// (the preprocessor and the option scanner still print on the process's standard error).
int run_procasm(int argc, char* argv[], std::FILE* out, std::FILE* err);

}  // namespace assembler
