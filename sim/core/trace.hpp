// The trace file "traza.log" and its on/off switch: every trace line of the simulator goes here.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace sim {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace();

  // Creates (truncates) the file; false when it cannot be created, and lines then go nowhere.
  bool open(const char* path);
  bool is_open() const { return file_ != nullptr; }
  bool enabled() const { return enabled_; }
  void toggle() { enabled_ = !enabled_; }
  // True when a line would be written; lets a caller skip work that only feeds the trace.
  bool active() const { return enabled_ && file_ != nullptr; }
  void flush();

  void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!active()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
  }

 private:
  std::FILE* file_ = nullptr;
  bool enabled_ = false;
};

}  // namespace sim
