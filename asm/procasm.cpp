// Placeholder for the assembler until its driver lands.
#include "asm/procasm.hpp"

#include <cstdio>

namespace assembler {

int run_procasm(int, char*[]) {
  std::fputs("procasm: assembler not built yet\n", stderr);
  return 1;
}

}  // namespace assembler
