// What a load, store or exchange does with its data: which access a word asks for, the byte
// order conversions between a register value and a memory word, and where a byte or halfword
// lies inside a word. The load/store unit adds the timing around these functions.
#pragma once

#include <cstdint>

#include "isa/fields.hpp"

namespace core {

using MemoryWord = std::uint32_t;

enum class AccessKind : std::uint8_t { load = 1, store = 2, exchange = 3 };
enum class AccessSize : std::uint8_t { byte = 1, halfword = 2, word = 3, double_word = 4 };

struct MemoryAccess {
  AccessKind kind = AccessKind::load;
  AccessSize size = AccessSize::word;
  bool is_signed = false;      // ld.b and ld.h extend the sign; ld.bu and ld.hu do not
  bool write_through = false;  // st ... .wt
  bool indexed = false;        // the offset is rs2 (register form, and xmem), else imm16
  std::uint8_t rd = 0;         // destination of a load or exchange, data of a store
  std::uint8_t rs1 = 0;        // base
  std::uint8_t rs2 = 0;        // index
  // Words moved: 2 for a double word.
  int words() const { return size == AccessSize::double_word ? 2 : 1; }
};

// For a word of the load/store class; any other word reads as a word load with no registers.
MemoryAccess decode_memory_access(isa::InstructionWord word);

// The address is not aligned to its size: a halfword needs bit 0 clear, a word, a double word
// (word alignment is enough) and an exchange bits 0-1 clear. Bytes are always aligned.
bool misaligned(std::uint32_t address, AccessSize size);

// The conversion of a size, its own inverse: bytes and words reverse the four bytes, halfwords
// swap the two bytes of each half. (A double word reverses eight bytes: reverse_double_word.)
MemoryWord convert(MemoryWord value, AccessSize size);
constexpr MemoryWord reverse_bytes(MemoryWord v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
// pair[0] is the word at the lower address.
void reverse_double_word(MemoryWord* pair);

// The value a byte, halfword or word load at address gives from the memory word m that holds
// it. Inside the working word (m, converted in little-endian mode) the halfword at offset 0 is
// bits 16-31 and the one at offset 2 bits 0-15; the byte at offset k is bits 8k..8k+7.
MemoryWord loaded_value(MemoryWord m, std::uint32_t address, AccessSize size, bool is_signed,
                        bool little_endian);

// The working word of a byte or halfword store at address with data's low byte or halfword put
// in its place; m is the memory word it merges into. The store writes it converted back in
// little-endian mode (convert with the same size).
MemoryWord merged_store(MemoryWord m, std::uint32_t address, AccessSize size, MemoryWord data,
                        bool little_endian);

}  // namespace core
