// The preprocessed text: the -o file or standard output, written through one large buffer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "fileio/output_file.hpp"

namespace preproc {

class Output {
 public:
  Output();
  ~Output();  // drops an -o file that was not closed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes to path from now on, by fileio::OutputFile's rule: nothing reaches an existing file
  // before close(). False when it may not or cannot be written.
  bool open(const char* path);
  // Writes to fd from now on, a file the caller owns and removes.
  void use_descriptor(int fd);
  bool named() const { return named_; }

  void line(std::string_view text) {
    put(text);
    put('\n');
  }
  void empty_line() { put('\n'); }
  // ";#line N path": the next line is line N of path.
  void line_marker(int number, std::string_view path);
  // ";#noline": the lines up to the next marker are not counted.
  void noline_marker();

  // Flushes and completes the file. False when some of the text could not be written.
  bool close();
  // After a stop: drops what was written to the -o file (a file that existed stays as it was);
  // on standard output the text written so far is flushed.
  void discard();

 private:
  void put(char c) {
    if (used_ == kCapacity) flush();
    buffer_[used_++] = c;
  }
  void put(std::string_view text);
  void flush();
  bool write_out(const char* bytes, std::size_t size);

  static constexpr std::size_t kCapacity = 64 * 1024;
  int fd_;  // standard output until -o names a file
  bool named_ = false;
  fileio::OutputFile file_{0666, fileio::OutputFile::PartialFile::remove, false};
  bool write_failed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace preproc
