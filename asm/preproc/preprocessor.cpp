// Interim preprocessor: copies a source without directives behind its line marker. The full
// preprocessor replaces this file.
#include "asm/preproc/preprocessor.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace preproc {

int run_preprocessor(int argc, char* argv[]) {
  std::string in_name;
  std::string out_name;
  optind = 1;
  int c;
  while ((c = getopt(argc, argv, "vhI:f:o:D:")) != -1) {
    if (c == 'f') in_name = optarg;
    if (c == 'o') out_name = optarg;
  }
  std::FILE* out = out_name.empty() ? stdout : std::fopen(out_name.c_str(), "w");
  std::FILE* in = in_name.empty() ? stdin : std::fopen(in_name.c_str(), "r");
  if (out == nullptr || in == nullptr) {
    std::fputs("procpp: No pude abrir el fichero\n", stderr);
    if (in != nullptr && in != stdin) std::fclose(in);
    if (out != nullptr && out != stdout) std::fclose(out);
    if (!out_name.empty()) std::remove(out_name.c_str());
    return 1;
  }
  std::fprintf(out, ";#line 1 %s\n", in_name.empty() ? "stdin" : in_name.c_str());
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
  if (in != stdin) std::fclose(in);
  if (out != stdout) std::fclose(out);
  return 0;
}

}  // namespace preproc
