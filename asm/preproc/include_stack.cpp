// The open input files and the search of the include directories.
#include "asm/preproc/include_stack.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "asm/preproc/failure.hpp"
#include "asm/preproc/texts.hpp"

namespace preproc {

namespace {

// A descriptor for reading path, or -1. A directory opens on this system but has no lines: it
// counts as not found, so the search goes on.
int open_input(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void IncludeStack::add_directory(std::string_view directory) {
  if (directories_.size() == kMaxIncludeDirectories) pp_fail(texts::kTooManyDirectories);
  directories_.emplace_back(directory);
}

void IncludeStack::push(std::string_view name, bool search) {
  if (frames_.size() == kMaxOpenFiles) pp_fail(texts::kTooManyFiles);
  if (name.empty()) {
    frames_.push_back(std::make_unique<FileFrame>("stdin", STDIN_FILENO, false));
    return;
  }
  std::string path(name);
  int fd = open_input(path);
  if (fd < 0 && search && name.front() != '/') {
    for (const std::string& directory : directories_) {
      path = directory;
      path += '/';
      path += name;
      fd = open_input(path);
      if (fd >= 0) break;
    }
  }
  if (fd < 0) pp_fail(texts::kCannotOpenFile);
  frames_.push_back(std::make_unique<FileFrame>(std::move(path), fd, true));
}

}  // namespace preproc
