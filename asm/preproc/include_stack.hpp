// The open input files (the source and the files it includes) and the include directories.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "asm/preproc/line_reader.hpp"

namespace preproc {

inline constexpr std::size_t kMaxOpenFiles = 8;  // the source and 7 nested includes
inline constexpr std::size_t kMaxIncludeDirectories = 16;

struct FileFrame {
  FileFrame(std::string opened_path, int fd, bool owns_fd)
      : path(std::move(opened_path)), reader(fd, owns_fd) {}

  std::string path;  // as it was opened: markers and error locations show it
  LineReader reader;
  int next_line = 1;    // also the number of the line being handled
  int open_blocks = 0;  // IFDEF/IFNDEF blocks opened in this file and not yet closed
};

// Answers whether an opened input file may be read (see Hooks::accept_input).
using InputCheck = std::function<bool(const struct stat& file, const std::string& path)>;

class IncludeStack {
 public:
  // check is asked about every file pushed from now on; it must outlive the stack.
  void set_input_check(const InputCheck* check) { input_check_ = check; }

  // Stops the run past kMaxIncludeDirectories.
  void add_directory(std::string_view directory);

  // Opens name and makes it the top file. An empty name is standard input ("stdin"); a name
  // starting with "/" is tried only as it is; any other name is tried as it is and then, when
  // search is set, under each include directory in order. Only regular files are opened. Stops
  // the run when kMaxOpenFiles are open or nothing opens, and throws InputRefused when the input
  // check refuses the file.
  void push(std::string_view name, bool search);
  void pop() { frames_.pop_back(); }

  bool empty() const { return frames_.empty(); }
  // Frames keep their address while deeper files are pushed and popped.
  FileFrame& top() { return *frames_.back(); }

 private:
  void check_input(int fd, const std::string& path) const;

  const InputCheck* input_check_ = nullptr;
  std::vector<std::string> directories_;
  std::vector<std::unique_ptr<FileFrame>> frames_;
};

}  // namespace preproc
