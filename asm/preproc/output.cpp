// The preprocessed text: the -o file or standard output, written through one large buffer.
#include "asm/preproc/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace preproc {

Output::Output() : fd_(STDOUT_FILENO), buffer_(new char[kCapacity]) {}

Output::~Output() { discard(); }

bool Output::open(const char* path) {
  // fd_ set to -1 marks file_ as the target, and write_out and close choose on it.
  if (!file_.open(path)) return false;
  fd_ = -1;
  named_ = true;
  return true;
}

void Output::use_descriptor(int fd) {
  fd_ = fd;
  named_ = true;
}

bool Output::write_out(const char* bytes, std::size_t size) {
  if (fd_ < 0) return file_.write(bytes, size);
  // Short writes are continued and EINTR is retried. A result of 0 counts as failure so that the
  // loop cannot run forever.
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void Output::put(std::string_view text) {
  // When the text does not fit in the room left, the buffer is flushed first. A text longer than
  // the whole buffer is then written directly without being copied.
  if (text.size() > kCapacity - used_) {
    flush();
    if (text.size() > kCapacity) {
      if (!write_out(text.data(), text.size())) write_failed_ = true;
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void Output::flush() {
  // After a failed write, later buffers are dropped, and close reports false.
  if (used_ > 0 && !write_failed_ && !write_out(buffer_.get(), used_)) write_failed_ = true;
  used_ = 0;
}

void Output::line_marker(int number, std::string_view path) {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  put(";#line ");
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  put(' ');
  line(path);
}

void Output::noline_marker() { put(";#noline\n"); }

bool Output::close() {
  flush();
  // When a write has failed, commit is never called, so the -o file is not completed and an
  // existing file keeps its contents.
  if (fd_ < 0 && file_.is_open() && (write_failed_ || !file_.commit())) write_failed_ = true;
  return !write_failed_;
}

void Output::discard() {
  // Standard output or the caller's file keep what was done before the stop; a named file
  // does not.
  if (fd_ >= 0) {
    flush();
  } else {
    used_ = 0;
  }
  file_.discard();
}

}  // namespace preproc
