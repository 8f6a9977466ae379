// The layout of a program file: what the assembler writes and the simulator loads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace isa {

// Header: four little-endian words, then four reserved words (written as zero, never read).
// The label table follows at kProgramHeaderBytes, the code image after it.
struct ProgramHeader {
  std::uint32_t load_address = 0;
  std::uint32_t entry_address = 0;
  std::uint32_t code_size = 0;         // bytes of the code image
  std::uint32_t label_table_size = 0;  // bytes of the label table
};

inline constexpr std::size_t kProgramHeaderBytes = 32;
inline constexpr std::size_t kLoadAddressOffset = 0;
inline constexpr std::size_t kEntryAddressOffset = 4;
inline constexpr std::size_t kCodeSizeOffset = 8;
inline constexpr std::size_t kLabelTableSizeOffset = 12;

// Every word of the file (header, label values, code) is stored least significant byte first.
constexpr std::uint32_t get_le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
constexpr void put_le32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline ProgramHeader decode_header(const unsigned char (&bytes)[kProgramHeaderBytes]) {
  return {get_le32(bytes + kLoadAddressOffset), get_le32(bytes + kEntryAddressOffset),
          get_le32(bytes + kCodeSizeOffset), get_le32(bytes + kLabelTableSizeOffset)};
}
inline void encode_header(const ProgramHeader& h, unsigned char (&bytes)[kProgramHeaderBytes]) {
  for (auto& b : bytes) b = 0;
  put_le32(bytes + kLoadAddressOffset, h.load_address);
  put_le32(bytes + kEntryAddressOffset, h.entry_address);
  put_le32(bytes + kCodeSizeOffset, h.code_size);
  put_le32(bytes + kLabelTableSizeOffset, h.label_table_size);
}

}  // namespace isa
