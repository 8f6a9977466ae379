// Writing a file that the user names: a new file renamed into place when that is safe,
// otherwise the existing file written in place, never a file the user may not write.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace fileio {

// The route a save takes, decided when the file is opened:
// - a symbolic link is followed to the file it leads to (which may not exist yet);
// - an existing file the user may not write is refused, as creating or truncating it would be;
// - a missing file in a folder the user may write, and a regular, writable, singly linked file
//   of the user's own in such a folder, get a new file beside them, renamed over them once
//   complete: until then the old file is untouched, and a failure leaves it as it was. The new
//   file keeps the old one's permissions and group;
// - anything else (a second hard link, a file in a read-only folder, another user's writable
//   file, a device, a FIFO with a reader) is written in place. It is truncated only when the
//   first byte is written, so a failure found before that leaves it as it was.
class OutputFile {
 public:
  // What a failure leaves of a regular file that was being written in place and had already
  // been truncated: kept as far as it got, or removed.
  enum class PartialFile { keep, remove };

  // new_file_mode: the permissions of a file that did not exist (less the umask). sync: the
  // new file reaches the disk before it replaces the old one.
  OutputFile(mode_t new_file_mode, PartialFile partial, bool sync);
  ~OutputFile();  // discards what was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Chooses the route for path and opens what will be written. False, with errno set and
  // nothing changed, when the file may not or cannot be written.
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  // The file as the user will find it: path with its symbolic links followed.
  const std::string& target() const { return target_; }
  bool replaces() const { return replacing_; }

  // Writes all of the bytes (false on any failure, errno set).
  bool write(const void* bytes, std::size_t size);
  // lseek on the file; false on failure.
  bool seek(off_t offset, int whence);
  // Makes what was written the file's contents: renames the new file into place, or ends the
  // in-place write. False, with the old file untouched on the rename route, on failure.
  bool commit();
  // Drops what was written: the new file goes; an in-place file is removed only as `partial`
  // says and only when it is a regular file this run truncated.
  void discard();

 private:
  bool open_in_place();
  bool open_replacement(const struct stat* old);
  bool start_writing();

  mode_t new_file_mode_;
  PartialFile partial_;
  bool sync_;
  std::string target_;
  std::string temporary_;  // the new file beside the target
  int fd_ = -1;
  int cleanup_slot_ = -1;   // the file removed should a signal end the process
  bool replacing_ = false;  // writing temporary_, which is renamed over the target
  bool regular_ = false;    // the file being written is a regular file
  bool truncated_ = false;  // in place: the old contents are gone
  bool finished_ = true;    // committed or discarded: nothing is left to clean up
};

}  // namespace fileio
