// The open input files and the search of the include directories.
#include "asm/preproc/include_stack.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "asm/preproc/failure.hpp"
#include "asm/preproc/texts.hpp"
#include "fileio/input_file.hpp"

namespace preproc {

namespace {

// A descriptor for reading path, or -1. Only a regular file is read: a directory, a FIFO or a
// device counts as not found (the search goes on), so that none can block the run or feed it
// without end.
int open_input(const std::string& path) { return fileio::open_regular_for_reading(path.c_str()); }

}  // namespace

void IncludeStack::add_directory(std::string_view directory) {
  if (directories_.size() == kMaxIncludeDirectories) pp_fail(texts::kTooManyDirectories);
  directories_.emplace_back(directory);
}

void IncludeStack::push(std::string_view name, bool search) {
  if (frames_.size() == kMaxOpenFiles) pp_fail(texts::kTooManyFiles);
  if (name.empty()) {
    check_input(STDIN_FILENO, "stdin");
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
  auto frame = std::make_unique<FileFrame>(std::move(path), fd, true);
  check_input(fd, frame->path);
  frames_.push_back(std::move(frame));
}

void IncludeStack::check_input(int fd, const std::string& path) const {
  if (input_check_ == nullptr || !*input_check_) return;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return;
  if (!(*input_check_)(info, path)) throw InputRefused{};
}

}  // namespace preproc
