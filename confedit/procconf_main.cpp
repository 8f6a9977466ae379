// Entry of procconf, the full editor.
#include "confedit/editor.hpp"

int main(int argc, char* argv[]) {
  return confedit::run_editor(argc, argv, confedit::Edition::full);
}
