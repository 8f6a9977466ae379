// Placeholder for the simulator until its console lands.
#include "sim/console/procsim.hpp"

#include <cstdio>

namespace console {

int run_procsim(int, char*[]) {
  std::fputs("procsim: simulator not built yet\n", stderr);
  return 1;
}

}  // namespace console
