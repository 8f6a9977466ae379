// Entry of procsim.
#include "sim/console/procsim.hpp"

int main(int argc, char* argv[]) { return console::run_procsim(argc, argv); }
