// The configuration editor shared by procconf and procconf-lite.
#pragma once

#include <cstdio>

namespace confedit {

enum class Edition { full, lite };

// Runs the editor with its command line; the result is the process exit status.
int run_editor(int argc, char* argv[], Edition edition);
// The same with the keys read from in and everything shown on out.
int run_editor(int argc, char* argv[], Edition edition, std::FILE* in, std::FILE* out);

}  // namespace confedit
