// The assembler program procasm.
#pragma once

namespace assembler {

// Runs procasm with its command line; the result is the process exit status.
int run_procasm(int argc, char* argv[]);

}  // namespace assembler
