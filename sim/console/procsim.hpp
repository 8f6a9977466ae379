// The simulator program procsim: command line, start-up and the console loop.
#pragma once

namespace console {

// Runs procsim with its command line; the result is the process exit status.
int run_procsim(int argc, char* argv[]);

}  // namespace console
