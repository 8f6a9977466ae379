// Placeholder for the editor until it lands.
#include "confedit/editor.hpp"

#include <cstdio>

namespace confedit {

int run_editor(int, char*[], Edition) {
  std::fputs("procconf: editor not built yet\n", stderr);
  return 1;
}

}  // namespace confedit
