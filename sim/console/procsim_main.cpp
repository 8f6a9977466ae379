// Entry of procsim.
#include <unistd.h>

#include <cstdio>

#include "sim/console/procsim.hpp"

int main(int argc, char* argv[]) {
  // Written to a file or a pipe, a long run's messages ("Abortando BB0" at every bb0 that
  // mispredicts) would cost a system call every few kilobytes; a terminal keeps its line
  // buffering. The console writes its output out before every prompt either way.
  if (::isatty(STDOUT_FILENO) == 0) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
  return console::run_procsim(argc, argv);
}
