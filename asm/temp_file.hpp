// Temporary files of one run: created exclusively under /tmp and removed by their owner.
#pragma once

#include <string>

namespace assembler {

// Owns one temporary file: its open descriptor (write-only) and its name. The file is removed
// when the owner goes, so no outcome of a run leaves it behind; it is registered with
// fileio's signal clean-up meanwhile, so a signal that ends the run removes it too.
class TempFile {
 public:
  TempFile() = default;
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Creates the file with mode 0600, never opening an existing file or following a link. When
  // the name is taken, an unused name that starts with it is chosen instead. Returns an owner
  // that holds no file (valid() false) when nothing could be created.
  static TempFile create(const std::string& name);

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // Closes the descriptor; the file stays until the owner goes or remove() is called.
  void close_fd();
  void remove();

 private:
  std::string path_;
  int fd_ = -1;
  // The file as created: another file put under the name later is not removed.
  unsigned long device_ = 0;
  unsigned long inode_ = 0;
  int cleanup_slot_ = -1;
};

}  // namespace assembler
