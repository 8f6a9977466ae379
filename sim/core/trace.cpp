// Opening, flushing and closing the trace file.
#include "sim/core/trace.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "sim/core/texts.hpp"

namespace sim {

Trace::~Trace() {
  if (file_ == nullptr) return;
  drain();
  if (file_ != nullptr && std::fclose(file_) != 0) {
    file_ = nullptr;
    write_failed();
  }
}

namespace {

// Appends the digits of value in that base to out; answers the new end.
template <unsigned Base>
char* put_unsigned(char* out, unsigned value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value % Base];
    value /= Base;
  } while (value != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// Formats the conversions trace lines use (%d, %u, %x, %s, %c and %%, with no flags, width or
// precision) exactly as printf would, into text. false when the format holds anything else or
// the line would not fit: the caller then leaves it to vfprintf.
bool format_plain(char* text, std::size_t size, std::size_t& length, const char* format,
                  va_list args) {
  char* out = text;
  char* const end = text + size;
  for (const char* p = format; *p != '\0'; ++p) {
    // Room for one conversion of a number, whatever comes.
    if (end - out < 16) return false;
    if (*p != '%') {
      *out++ = *p;
      continue;
    }
    switch (*++p) {
      case 'd': {
        const int value = va_arg(args, int);
        if (value < 0) *out++ = '-';
        out = put_unsigned<10>(out, value < 0 ? 0u - static_cast<unsigned>(value) : value);
        break;
      }
      case 'u':
        out = put_unsigned<10>(out, va_arg(args, unsigned));
        break;
      case 'x':
        out = put_unsigned<16>(out, va_arg(args, unsigned));
        break;
      case 'c':
        *out++ = static_cast<char>(va_arg(args, int));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s == nullptr) return false;
        for (; *s != '\0'; ++s) {
          if (out == end) return false;
          *out++ = *s;
        }
        break;
      }
      case '%':
        *out++ = '%';
        break;
      default:
        return false;
    }
  }
  length = static_cast<std::size_t>(out - text);
  return true;
}

}  // namespace

bool Trace::open(const char* path, std::FILE* errors) {
  if (file_ != nullptr) {
    drain();
    if (file_ != nullptr) std::fclose(file_);
  }
  errors_ = errors;
  path_ = path;
  file_ = std::fopen(path, "w");
  note_state();
  if (file_ != nullptr && buffer_ == nullptr) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
  }
  return file_ != nullptr;
}

void Trace::drain() {
  if (used_ != 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) write_failed();
  used_ = 0;
}

void Trace::write_failed() {
  const int error = errno;
  std::fprintf(errors_, texts::kTraceWriteFailed, path_.c_str(), std::strerror(error));
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  note_state();
  used_ = 0;
}

void Trace::write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_list(format, args);
  va_end(args);
}

// Most lines are formatted here rather than by vfprintf, which takes several times as long.
void Trace::write_list(const char* format, va_list args) {
  if (kBufferBytes - used_ < kLongestPlainLine) drain();
  va_list again;
  va_copy(again, args);
  std::size_t length = 0;
  if (format_plain(buffer_.get() + used_, kLongestPlainLine, length, format, args)) {
    used_ += length;
  } else {
    drain();
    if (file_ != nullptr && std::vfprintf(file_, format, again) < 0) write_failed();
  }
  va_end(again);
}

#if !defined(__GNUC__) || defined(__clang__)
void Trace::line(const char* format, ...) {
  if (!active()) return;
  va_list args;
  va_start(args, format);
  write_list(format, args);
  va_end(args);
}
#endif

void Trace::flush() {
  if (file_ == nullptr) return;
  drain();
  if (file_ != nullptr && std::fflush(file_) != 0) write_failed();
}

}  // namespace sim
