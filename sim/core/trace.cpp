// Opening, flushing and closing the trace file.
#include "sim/core/trace.hpp"

#include <cstdarg>

namespace sim {

Trace::~Trace() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Trace::open(const char* path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path, "w");
  return file_ != nullptr;
}

void Trace::write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
}

#if !defined(__GNUC__) || defined(__clang__)
void Trace::line(const char* format, ...) {
  if (!active()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
}
#endif

void Trace::flush() {
  if (file_ != nullptr) std::fflush(file_);
}

}  // namespace sim
