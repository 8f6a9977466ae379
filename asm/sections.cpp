// Placing words into sections and their temporary files.
#include "asm/sections.hpp"

#include <unistd.h>

#include "asm/texts.hpp"
#include "isa/program_file.hpp"

namespace assembler {

// The double slash names the same folder as a single one. The pid keeps the files of different
// runs apart and the index keeps the sections of one run apart: pid 4321 and index 2 give
// "/tmp//tmp-88110-4321.2".
std::string section_file_name(int pid, std::size_t index) {
  return "/tmp//tmp-88110-" + std::to_string(pid) + "." + std::to_string(index);
}

bool Sections::open_section(isa::Address start) {
  // The index of the new section is the count before the push, so the first section's file ends in
  // ".0" and the last allowed ends in ".29".
  if (sections_.size() >= kMaxSections) return false;
  TempFile file = TempFile::create(section_file_name(pid_, sections_.size()));
  if (!file.valid()) {
    std::fprintf(assembly_.err, texts::kSectionFileFailed, texts::kProgramName);
    return false;
  }
  // Taken before the move, since moving a TempFile leaves the moved-from object holding descriptor
  // -1.
  fd_ = file.fd();
  sections_.push_back({start, std::move(file)});
  none_opened_ = false;
  location_ = start;
  buffered_ = 0;
  ends_in_hole_ = false;
  return true;
}

bool Sections::start_section(isa::Address start) {
  if (!none_opened_) close_section();
  return open_section(start);
}

void Sections::place_word(std::uint32_t word) {
  // A word placed before any org opens a section at address 0 here; afterwards none_opened_ stays
  // false.
  if (none_opened_ && !open_section(0)) {
    std::fprintf(assembly_.err, texts::kNoTemporaryFile, texts::kProgramName);
    throw Exit{kStatusFailed};
  }
  // There is always room, because the buffer's size is a multiple of 4 and it is flushed the
  // moment it fills.
  isa::put_le32(buffer_.data() + buffered_, word);
  buffered_ += 4;
  location_ += 4;
  if (buffered_ == buffer_.size()) flush();
}

void Sections::reserve(std::uint32_t bytes) {
  if (bytes < kHoleBytes) {
    // A small reservation is written as real zero words; bytes / 4 drops any remainder.
    for (std::uint32_t i = 0; i < bytes / 4; ++i) place_word(0);
    return;
  }
  if (none_opened_ && !open_section(0)) {
    std::fprintf(assembly_.err, texts::kNoTemporaryFile, texts::kProgramName);
    throw Exit{kStatusFailed};
  }
  // Buffered words are written first, so they land in the file before the hole the seek makes.
  flush();
  if (fd_ >= 0 && ::lseek(fd_, bytes, SEEK_CUR) < 0) write_failed_ = true;
  ends_in_hole_ = true;
  location_ += bytes;
}

void Sections::flush() {
  if (fd_ < 0) return;
  // Written data after a hole moves the file's end past it, so the end is no longer a hole.
  if (buffered_ > 0) ends_in_hole_ = false;
  std::size_t done = 0;
  while (done < buffered_) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffered_ - done);
    // A failed or empty write stops the flush and marks the run incomplete; the rest of the buffer
    // is dropped.
    if (n <= 0) {
      write_failed_ = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buffered_ = 0;
}

void Sections::close_section() {
  if (fd_ < 0) return;
  flush();
  // A hole at the end of the file counts only once the file reaches past it.
  if (ends_in_hole_) {
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    // Truncating to the current offset extends the file over the hole: one word then a 65536-byte
    // reservation leaves the offset at 65540 but the size at 4 until this runs.
    if (end < 0 || ::ftruncate(fd_, end) != 0) write_failed_ = true;
    ends_in_hole_ = false;
  }
  // Only the descriptor closes; the file stays owned by sections_ until the program file is
  // written.
  sections_.back().file.close_fd();
  fd_ = -1;
}

}  // namespace assembler
