// Entry of procconf-lite, the reduced editor.
#include "confedit/editor.hpp"

int main(int argc, char* argv[]) {
  return confedit::run_editor(argc, argv, confedit::Edition::lite);
}
