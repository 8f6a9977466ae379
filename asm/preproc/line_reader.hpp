// Reading an input file line by line through one large buffer.
#pragma once

#include <cstddef>
#include <memory>

#include "asm/preproc/source_line.hpp"

namespace preproc {

class LineReader {
 public:
  // Reads from fd; closes it at the end only when owns_fd (standard input stays open).
  LineReader(int fd, bool owns_fd);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next line into line.raw: at most kMaxLineLength characters, the rest of a longer
  // line is left for the next reads. A line of exactly kMaxLineLength characters takes its
  // newline with it. False at the end of the input; a read error stops the run.
  bool read(SourceLine& line);

 private:
  bool fill();  // false at the end of the input

  int fd_;
  bool owns_fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace preproc
