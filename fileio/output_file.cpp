// Writing a user's file: by a new file renamed into place, or in place, or not at all.
#include "fileio/output_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "fileio/signal_cleanup.hpp"

namespace fileio {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them
// The new file is named after the target with six random characters added; a long name is
// shortened first so that the new one still fits a folder entry.
constexpr std::size_t kMaxTemporaryStem = 200;

// The folder part of path, with its final slash ("" for a name in the working folder).
std::string folder_prefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string folder_of(const std::string& path) {
  const std::string prefix = folder_prefix(path);
  if (prefix.empty()) return ".";
  return prefix.size() == 1 ? prefix : prefix.substr(0, prefix.size() - 1);
}

// Follows symbolic links until path names something else or nothing. False (ELOOP) on a loop.
bool follow_links(std::string& path) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::vector<char> text(PATH_MAX);
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<std::size_t>(n) == text.size()) return true;  // open reports it
    const std::string link(text.data(), static_cast<std::size_t>(n));
    path = link.front() == '/' ? link : folder_prefix(path) + link;
  }
  errno = ELOOP;
  return false;
}

// As the user's own open for writing would decide, with the effective identity.
bool may_write(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

OutputFile::OutputFile(mode_t new_file_mode, PartialFile partial, bool sync)
    : new_file_mode_(new_file_mode), partial_(partial), sync_(sync) {}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path) {
  discard();
  replacing_ = false;
  regular_ = false;
  truncated_ = false;
  target_ = path;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    if (!may_write(path)) {
      errno = EACCES;
      return false;
    }
    // The name the links lead to, when it is the file that path opens. Links made up by the
    // system (/dev/stdout and the like) lead to no such name: those files are written in place.
    std::string followed = path;
    struct stat found {};
    if (follow_links(followed) && ::stat(followed.c_str(), &found) == 0 &&
        found.st_dev == old.st_dev && found.st_ino == old.st_ino) {
      target_ = followed;
    }
    const bool replaceable = S_ISREG(old.st_mode) && old.st_nlink == 1 &&
                             old.st_uid == ::geteuid() && target_ == followed &&
                             may_write(folder_of(target_));
    // A replacement that cannot be made like the old file is given up for the in-place route.
    if (replaceable && open_replacement(&old)) return true;
    return open_in_place();
  }
  if (errno != ENOENT) return false;
  // Nothing there, or a link that leads nowhere: the file is created where the links lead.
  if (!follow_links(target_)) return false;
  return open_replacement(nullptr);
}

bool OutputFile::open_replacement(const struct stat* old) {
  std::string stem = target_.substr(folder_prefix(target_).size());
  if (stem.size() > kMaxTemporaryStem) stem.resize(kMaxTemporaryStem);
  std::string pattern = folder_prefix(target_) + stem + ".XXXXXX";
  SignalsHeld held;
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  if (old != nullptr) {
    // The group first: a change of group may clear the set-group-ID bit the mode then restores.
    struct stat made {};
    ok = ::fstat(fd, &made) == 0 &&
         (made.st_gid == old->st_gid || ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) == 0) &&
         ::fchmod(fd, old->st_mode & 07777) == 0;
  } else {
    ok = ::fchmod(fd, new_file_mode_ & ~current_umask() & 07777) == 0;
  }
  if (!ok) {
    const int error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    errno = error;
    return false;
  }
  temporary_ = pattern;
  fd_ = fd;
  replacing_ = true;
  regular_ = true;
  finished_ = false;
  cleanup_slot_ = register_file(temporary_.c_str());
  return true;
}

bool OutputFile::open_in_place() {
  // Non-blocking for the open only: a FIFO without a reader is refused, not waited for.
  const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat info {};
  regular_ = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  fd_ = fd;
  finished_ = false;
  return true;
}

// In place, the old contents go only now, just before the first byte is written.
bool OutputFile::start_writing() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (replacing_ || !regular_ || truncated_) return true;
  SignalsHeld held;
  if (partial_ == PartialFile::remove) cleanup_slot_ = register_file(target_.c_str());
  if (::ftruncate(fd_, 0) != 0) return false;
  truncated_ = true;
  return true;
}

bool OutputFile::write(const void* bytes, std::size_t size) {
  if (!start_writing()) return false;
  const char* data = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::seek(off_t offset, int whence) {
  return start_writing() && ::lseek(fd_, offset, whence) >= 0;
}

bool OutputFile::commit() {
  if (finished_ || !start_writing()) return false;
  bool ok = !sync_ || !regular_ || ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok) return false;
  SignalsHeld held;
  if (replacing_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  unregister_file(cleanup_slot_);
  cleanup_slot_ = -1;
  finished_ = true;
  return true;
}

void OutputFile::discard() {
  if (finished_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (replacing_) {
    ::unlink(temporary_.c_str());
  } else if (partial_ == PartialFile::remove && regular_ && truncated_) {
    ::unlink(target_.c_str());
  }
  SignalsHeld held;
  unregister_file(cleanup_slot_);
  cleanup_slot_ = -1;
  finished_ = true;
}

}  // namespace fileio
