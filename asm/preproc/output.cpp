// The preprocessed text: the -o file or standard output, written through one large buffer.
#include "asm/preproc/output.hpp"

#include <sys/stat.h>

#include <charconv>
#include <cstring>

namespace preproc {

Output::Output() : buffer_(new char[kCapacity]) {}

Output::~Output() {
  if (file_ != nullptr) close();
}

bool Output::open(const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return false;
  struct stat info;
  regular_ = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  file_ = file;
  name_ = path;
  return true;
}

void Output::put(std::string_view text) {
  if (text.size() > kCapacity - used_) {
    flush();
    if (text.size() > kCapacity) {
      if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) write_failed_ = true;
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void Output::flush() {
  if (used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) write_failed_ = true;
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
  if (file_ == nullptr) return !write_failed_;
  flush();
  if (std::fflush(file_) != 0) write_failed_ = true;
  if (named() && std::fclose(file_) != 0) write_failed_ = true;
  file_ = nullptr;
  return !write_failed_;
}

void Output::discard() {
  close();
  if (named() && regular_) std::remove(name_.c_str());
}

}  // namespace preproc
