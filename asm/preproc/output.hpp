// The preprocessed text: the -o file or standard output, written through one large buffer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace preproc {

class Output {
 public:
  Output();
  ~Output();  // flushes and closes without reporting: use close() or discard() to finish
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Creates or truncates path and writes there from now on. False when it cannot be opened.
  bool open(const char* path);
  bool named() const { return !name_.empty(); }

  void line(std::string_view text) {
    put(text);
    put('\n');
  }
  void empty_line() { put('\n'); }
  // ";#line N path": the next line is line N of path.
  void line_marker(int number, std::string_view path);
  // ";#noline": the lines up to the next marker are not counted.
  void noline_marker();

  // Flushes and closes. False when some of the text could not be written.
  bool close();
  // After a stop: closes and deletes the -o file. A non-regular file (a device such as
  // /dev/null) is never deleted.
  void discard();

 private:
  void put(char c) {
    if (used_ == kCapacity) flush();
    buffer_[used_++] = c;
  }
  void put(std::string_view text);
  void flush();

  static constexpr std::size_t kCapacity = 64 * 1024;
  std::FILE* file_ = stdout;
  std::string name_;
  bool regular_ = false;
  bool write_failed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace preproc
