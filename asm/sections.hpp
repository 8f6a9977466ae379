// Where placed words go: sections, each a run of words from a start address kept in a temporary
// file until the program file is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "asm/assembly.hpp"
#include "asm/temp_file.hpp"
#include "isa/fields.hpp"

namespace assembler {

struct Section {
  isa::Address start;
  TempFile file;  // the words, least significant byte first
};

inline constexpr std::size_t kMaxSections = 30;
inline constexpr std::size_t kSectionBufferWords = 2048;
// Reservations from this size on become holes in the section's file.
inline constexpr std::uint32_t kHoleBytes = 64 * 1024;

// The name a section's file is created under ("/tmp//tmp-88110-<pid>.<index>").
std::string section_file_name(int pid, std::size_t index);

class Sections {
 public:
  Sections(Assembly& assembly, int pid) : assembly_(assembly), pid_(pid) {}

  isa::Address location_counter() const { return location_; }
  // The org directive: ends the open section, starts a new one at start. False when no more
  // sections can be had (message of the caller) or the file could not be created (message here).
  bool start_section(isa::Address start);
  // Places the word at the location counter, which moves on by 4. Words before any org go to a
  // section at address 0.
  void place_word(std::uint32_t word);
  // Places bytes (a multiple of 4) zero bytes, as as many zero words would be placed. A large
  // reservation is left as a hole in the section's file, which reads back as zeros: reserving
  // gigabytes takes neither the time nor the disk to write them.
  void reserve(std::uint32_t bytes);
  // Writes out the buffered words of the open section and closes its file.
  void close_section();
  // False when a section file lost words (a failed write): the program would be incomplete.
  bool complete() const { return !write_failed_; }

  std::vector<Section>& sections() { return sections_; }

 private:
  bool open_section(isa::Address start);
  void flush();

  Assembly& assembly_;
  int pid_;
  std::vector<Section> sections_;
  int fd_ = -1;  // of the last section while it is open
  std::array<unsigned char, kSectionBufferWords * 4> buffer_{};
  std::size_t buffered_ = 0;  // bytes
  bool none_opened_ = true;
  bool write_failed_ = false;
  bool ends_in_hole_ = false;  // the open section's file ends with a reservation not yet written
  isa::Address location_ = 0;
};

}  // namespace assembler
