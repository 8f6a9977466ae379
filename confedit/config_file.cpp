// Reading and saving the configuration file, the latter through a new file renamed into place.
#include "confedit/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace confedit {
namespace {

using config::ConfigRecord;
using config::kConfigRecordBytes;

constexpr mode_t kNewFileMode = 0644;
constexpr int kNameAttempts = 100;

// A file being written beside its target. Unless it has been renamed over the target, it is
// removed when the owner goes, so a failed save leaves nothing behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      name_ = target + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
      // O_EXCL: never write through a file or link someone else put under that name.
      fd_ = open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) name_.clear();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!name_.empty()) unlink(name_.c_str());
  }

  bool created() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Data reaches the disk before the name moves, so a crash cannot leave an empty file in place.
  bool sync_and_close() {
    const bool synced = fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    return synced && closed;
  }

  bool rename_over(const std::string& target) {
    if (std::rename(name_.c_str(), target.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  std::string name_;
  int fd_ = -1;
};

bool write_all(int fd, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool read_config_file(const char* path, ConfigRecord& record) {
  record = ConfigRecord{};
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char bytes[kConfigRecordBytes];
  std::size_t got = 0;
  while (got < kConfigRecordBytes) {
    const ssize_t n = read(fd, bytes + got, kConfigRecordBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got == kConfigRecordBytes) record = config::record_from_file_bytes(bytes);
  return true;
}

SaveResult save_config_file(const char* path, const ConfigRecord& record) {
  ConfigRecord saved = record;
  // Only the four characters: the zero after them is already there in a record the editor built.
  std::memcpy(saved.config_magic, config::kConfigMagic, 4);
  unsigned char bytes[kConfigRecordBytes];
  config::record_to_file_bytes(saved, bytes);

  std::string target = path;
  struct stat old;
  const bool exists = stat(path, &old) == 0;
  if (exists) {
    // Renaming over a directory or a device is no way to write a configuration.
    if (!S_ISREG(old.st_mode)) return SaveResult::not_created;
    // A symbolic link stays a link: the file it leads to is the one replaced.
    if (char* real = realpath(path, nullptr)) {
      target = real;
      std::free(real);
    }
  }
  TemporaryFile file(target);
  if (!file.created()) return SaveResult::not_created;
  // The replacement keeps the permissions of the file it replaces.
  if (exists) fchmod(file.fd(), old.st_mode & 07777);
  if (!write_all(file.fd(), bytes, kConfigRecordBytes) || !file.sync_and_close()) {
    return SaveResult::not_written;
  }
  if (!file.rename_over(target)) return SaveResult::not_created;
  return SaveResult::saved;
}

}  // namespace confedit
