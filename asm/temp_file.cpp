// Exclusive creation and removal of temporary files.
#include "asm/temp_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fileio/signal_cleanup.hpp"

namespace assembler {

TempFile::TempFile(TempFile&& other) noexcept { *this = std::move(other); }

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
    cleanup_slot_ = std::exchange(other.cleanup_slot_, -1);
  }
  return *this;
}

TempFile::~TempFile() { remove(); }

TempFile TempFile::create(const std::string& name) {
  TempFile file;
  std::string path = name;
  // A signal that ends the run finds the file registered as soon as it exists.
  const fileio::SignalsHeld held;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Someone holds the name (perhaps a link planted there): take a fresh one beside it.
    std::string pattern = name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    path = buffer.data();
  }
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return file;
  }
  file.path_ = path;
  file.fd_ = fd;
  file.device_ = st.st_dev;
  file.inode_ = st.st_ino;
  file.cleanup_slot_ = fileio::register_file(path.c_str());
  return file;
}

void TempFile::close_fd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TempFile::remove() {
  close_fd();
  struct stat st {};
  if (!path_.empty() && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ &&
      st.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
  if (cleanup_slot_ >= 0) {
    const fileio::SignalsHeld held;
    fileio::unregister_file(cleanup_slot_);
    cleanup_slot_ = -1;
  }
  path_.clear();
}

}  // namespace assembler
