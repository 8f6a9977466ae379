// The configuration editor shared by procconf and procconf-lite.
#pragma once

namespace confedit {

enum class Edition { full, lite };

// Runs the editor with its command line; the result is the process exit status.
int run_editor(int argc, char* argv[], Edition edition);

}  // namespace confedit
