// Opening, flushing and closing the trace file.
#include "sim/core/trace.hpp"

namespace sim {

Trace::~Trace() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Trace::open(const char* path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path, "w");
  return file_ != nullptr;
}

void Trace::flush() {
  if (file_ != nullptr) std::fflush(file_);
}

}  // namespace sim
