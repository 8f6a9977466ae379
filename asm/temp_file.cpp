// Exclusive creation and removal of temporary files.
#include "asm/temp_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace assembler {

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TempFile::~TempFile() { remove(); }

TempFile TempFile::create(const std::string& name) {
  TempFile file;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    file.path_ = name;
    file.fd_ = fd;
    return file;
  }
  if (errno != EEXIST) return file;
  // Someone holds the name (perhaps a link planted there): take a fresh one beside it.
  std::string pattern = name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return file;
  file.path_ = buffer.data();
  file.fd_ = fd;
  return file;
}

void TempFile::close_fd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TempFile::remove() {
  close_fd();
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace assembler
