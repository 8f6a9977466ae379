// The trace file "traza.log" and its on/off switch: every trace line of the simulator goes here.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace sim {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace();

  // Creates (truncates) the file; false when it cannot be created, and lines then go nowhere.
  // The first write to the file that fails (a full disk) is reported on errors, naming the file,
  // and closes it: lines go nowhere from then on.
  bool open(const char* path, std::FILE* errors = stderr);
  bool is_open() const { return file_ != nullptr; }
  bool enabled() const { return enabled_; }
  void toggle() {
    enabled_ = !enabled_;
    note_state();
  }
  // True when a line would be written; lets a caller skip work that only feeds the trace.
  bool active() const { return active_; }
  // Writes out the lines still held, then flushes the file.
  void flush();

  // One predictable branch while the trace is off: the test is inlined at every call and only
  // a line that is written pays for a call.
#if defined(__GNUC__) && !defined(__clang__)
  __attribute__((always_inline, format(printf, 2, 3))) void line(const char* format, ...) {
    if (active()) [[unlikely]]
      write(format, __builtin_va_arg_pack());
  }
#else
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

 private:
  // Lines collect in the buffer and go to the file a megabyte at a time: a trace of a long run
  // is hundreds of megabytes, and a call of the C library per line costs more than the line.
  static constexpr std::size_t kBufferBytes = 1 << 20;
  static constexpr std::size_t kLongestPlainLine = 512;

  void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write_list(const char* format, va_list args);
  void drain();
  void write_failed();
  // Every change of the switch or the file goes through here.
  void note_state() { active_ = enabled_ && file_ != nullptr; }

  std::FILE* file_ = nullptr;
  std::FILE* errors_ = stderr;
  std::string path_;
  bool enabled_ = false;
  // enabled_ with a file open: the one test each line costs while the trace is off.
  bool active_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace sim
