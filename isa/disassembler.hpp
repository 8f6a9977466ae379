// Instruction words as assembly text, and the listing of the D command.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "isa/fields.hpp"

namespace isa {

// Any word's text fits in this many bytes, terminating zero included.
inline constexpr std::size_t kDisassemblyBuffer = 48;

// Writes the word's text into buffer (at least kDisassemblyBuffer bytes). Never fails.
void disassemble(char* buffer, InstructionWord word);
std::string disassemble(InstructionWord word);

// What a listing needs from the machine: the word to show at an address (the data cache's copy
// when it holds one) and the label to print beside it.
class ListingSource {
 public:
  virtual ~ListingSource() = default;
  virtual InstructionWord peek_word(Address address) const = 0;
  // The label whose value is the address, or nullptr.
  virtual const char* label_at(Address address) const = 0;
};

// Prints count lines for consecutive words from start (its two low bits cleared).
void list_instructions(std::FILE* out, const ListingSource& source, Address start, long count);

}  // namespace isa
