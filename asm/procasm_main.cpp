// Entry of procasm.
#include "asm/procasm.hpp"

int main(int argc, char* argv[]) { return assembler::run_procasm(argc, argv); }
