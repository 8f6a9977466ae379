// Reading an input file line by line through one large buffer.
#include "asm/preproc/line_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "asm/preproc/failure.hpp"
#include "asm/preproc/texts.hpp"

namespace preproc {

namespace {
// One buffer holds a 64 KiB chunk of the file, and lines are copied out of it, so a long file
// needs one read call per chunk, not one per line.
constexpr std::size_t kBufferSize = 64 * 1024;
}

LineReader::LineReader(int fd, bool owns_fd)
    : fd_(fd), owns_fd_(owns_fd), buffer_(new char[kBufferSize]) {}

LineReader::~LineReader() {
  if (owns_fd_) ::close(fd_);
}

// The whole buffer is refilled from its start. at_end_ stays set once read returns 0, so a later
// call reports the end again without reading the descriptor once more.
bool LineReader::fill() {
  if (at_end_) return false;
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.get(), kBufferSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) pp_fail(texts::kCannotReadFile);
  if (n == 0) {
    at_end_ = true;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  return true;
}

bool LineReader::read(SourceLine& line) {
  line.length = 0;
  bool any = false;
  while (line.length < kMaxLineLength) {
    // any records whether this line got characters, so a last line without a newline is still
    // returned; the next call then gives false.
    if (pos_ == end_ && !fill()) return any;
    any = true;
    const char* start = buffer_.get() + pos_;
    // The search is bounded by the room left in line.raw, so a line never exceeds kMaxLineLength
    // even when the newline lies further on.
    std::size_t n = std::min(end_ - pos_, kMaxLineLength - line.length);
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', n));
    std::size_t taken = newline != nullptr ? static_cast<std::size_t>(newline - start) : n;
    std::memcpy(line.raw.data() + line.length, start, taken);
    line.length += taken;
    pos_ += taken;
    if (newline != nullptr) {
      ++pos_;
      return true;
    }
  }
  // All 511 characters are taken. Skipping a newline that comes right after them keeps the next
  // read from returning an empty line. buffer_[pos_] is valid here because a successful fill
  // leaves pos_ 0 and end_ above 0.
  if ((pos_ < end_ || fill()) && buffer_[pos_] == '\n') ++pos_;
  return true;
}

}  // namespace preproc
