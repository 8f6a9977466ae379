// Decoding loads, stores and exchanges, and the byte order of their data.
#include "sim/core/memory_access.hpp"

#include "isa/opcode_table.hpp"

namespace core {
namespace {

// The type field: 0 double word, 1 word, 2 halfword, 3 byte. The unsigned loads have bit 1 of it
// fixed at 1, so the same reading gives their byte or halfword.
AccessSize size_of_type(unsigned type) { return static_cast<AccessSize>(4 - type); }

// Only the indexed store form reads this bit.
constexpr std::uint32_t kWriteThroughBit = 1u << 9;

// Bit position of the byte or halfword at the low bits of address, in the working word.
unsigned shift_of(std::uint32_t address, AccessSize size) {
  const unsigned offset = address & 3u;
  // Example: address 0x1006 gives offset 2, so a halfword shifts by 0 and a byte by 16.
  return size == AccessSize::halfword ? ((offset & 2u) != 0 ? 0 : 16) : 8 * offset;
}

// In little-endian mode the memory word is converted first, so the shifts of shift_of hold in both
// byte orders.
MemoryWord working_word(MemoryWord m, AccessSize size, bool little_endian) {
  return little_endian ? convert(m, size) : m;
}

}  // namespace

// rd and rs1 are filled before the form is checked, so the default case throws them away by
// returning a fresh MemoryAccess.
MemoryAccess decode_memory_access(isa::InstructionWord word) {
  MemoryAccess a;
  const std::optional<isa::Form> form = isa::find_form(word);
  if (!form) return a;
  a.rd = static_cast<std::uint8_t>(isa::rd(word));
  a.rs1 = static_cast<std::uint8_t>(isa::rs1(word));
  // Both type fields are read up front, and each case picks the one its encoding uses.
  const unsigned immediate_type = isa::field(word, isa::kTypeImmediate);
  const unsigned indexed_type = isa::field(word, isa::kTypeIndexed);
  switch (*form) {
    case isa::Form::ld_imm:
      a.size = size_of_type(immediate_type);
      a.is_signed = true;
      break;
    case isa::Form::ldu_imm:
      a.size = size_of_type(immediate_type);
      break;
    case isa::Form::ld_reg:
      a.size = size_of_type(indexed_type);
      a.is_signed = true;
      a.indexed = true;
      break;
    case isa::Form::ldu_reg:
      a.size = size_of_type(indexed_type);
      a.indexed = true;
      break;
    case isa::Form::st_imm:
      a.kind = AccessKind::store;
      a.size = size_of_type(immediate_type);
      break;
    case isa::Form::st_reg:
      a.kind = AccessKind::store;
      a.size = size_of_type(indexed_type);
      a.write_through = (word & kWriteThroughBit) != 0;
      a.indexed = true;
      break;
    // An exchange keeps the default word size; it is the only access that reads no type field.
    case isa::Form::xmem:
      a.kind = AccessKind::exchange;
      a.indexed = true;
      break;
    default:
      return MemoryAccess{};
  }
  // rs2 is read only for indexed forms, so immediate forms keep it at 0.
  if (a.indexed) a.rs2 = static_cast<std::uint8_t>(isa::rs2(word));
  return a;
}

bool misaligned(std::uint32_t address, AccessSize size) {
  switch (size) {
    case AccessSize::byte:
      return false;
    case AccessSize::halfword:
      return (address & 1u) != 0;
    default:
      return (address & 3u) != 0;
  }
}

// Example: the halfword conversion turns 0x11223344 into 0x22114433, while every other size gives
// 0x44332211.
MemoryWord convert(MemoryWord value, AccessSize size) {
  if (size == AccessSize::halfword)
    return ((value >> 8) & 0x00FF00FFu) | ((value << 8) & 0xFF00FF00u);
  return reverse_bytes(value);
}

// The lower word is saved first, because pair[0] is overwritten before pair[1] is set.
void reverse_double_word(MemoryWord* pair) {
  const MemoryWord low = pair[0];
  pair[0] = reverse_bytes(pair[1]);
  pair[1] = reverse_bytes(low);
}

// Word and double-word sizes return the whole working word. A byte or halfword is shifted down,
// masked and sign-extended when is_signed: byte 0x80 gives 0xFFFFFF80 signed and 0x80 unsigned.
MemoryWord loaded_value(MemoryWord m, std::uint32_t address, AccessSize size, bool is_signed,
                        bool little_endian) {
  const MemoryWord w = working_word(m, size, little_endian);
  switch (size) {
    case AccessSize::byte: {
      const MemoryWord b = (w >> shift_of(address, size)) & 0xFFu;
      return is_signed ? static_cast<MemoryWord>(static_cast<std::int8_t>(b)) : b;
    }
    case AccessSize::halfword: {
      const MemoryWord h = (w >> shift_of(address, size)) & 0xFFFFu;
      return is_signed ? static_cast<MemoryWord>(static_cast<std::int16_t>(h)) : h;
    }
    default:
      return w;
  }
}

// Clears the place of the byte or halfword and ORs in the low bits of data. Example: halfword
// 0xABCD at offset 0 into 0x11223344 gives 0xABCD3344.
MemoryWord merged_store(MemoryWord m, std::uint32_t address, AccessSize size, MemoryWord data,
                        bool little_endian) {
  const MemoryWord w = working_word(m, size, little_endian);
  const MemoryWord mask = size == AccessSize::halfword ? 0xFFFFu : 0xFFu;
  const unsigned shift = shift_of(address, size);
  return (w & ~(mask << shift)) | ((data & mask) << shift);
}

}  // namespace core
