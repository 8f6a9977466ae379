// What the multiply unit computes: mulu, mulu.d and muls (fmul is floating point).
#include "isa/opcode_table.hpp"
#include "sim/core/compute.hpp"

namespace core {
namespace {

std::uint32_t magnitude(std::uint32_t v) {
  return static_cast<std::int32_t>(v) < 0 ? 0u - v : v;  // 0x80000000 stays 2^31
}

// The product of the magnitudes must fit in 31 bits, except that exactly -2^31 is allowed.
Computed multiply_signed(std::uint32_t a, std::uint32_t b, std::uint32_t& control) {
  const bool differ = ((a ^ b) >> 31) != 0;
  const std::uint64_t product = std::uint64_t{magnitude(a)} * magnitude(b);
  const auto low = static_cast<std::uint32_t>(product);
  const bool overflow =
      (product >> 32) != 0 || ((low >> 31) != 0 && (low != 0x80000000u || !differ));
  control = overflow ? control | kOverflowFlag : control & ~kOverflowFlag;
  if (overflow) return {low, 1, kIntegerOverflow};
  return {differ ? 0u - low : low, 1, kNormal};
}

}  // namespace

Computed compute_multiply(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                          const isa::OpcodeRow* row) {
  if (row == nullptr) row = isa::find_row(word);
  if (row == nullptr) return {};
  const auto a = static_cast<std::uint32_t>(in.first);
  const auto b = static_cast<std::uint32_t>(in.second);
  switch (row->form) {
    case isa::Form::mulu_imm:
      return {std::uint32_t(a * isa::imm16(word)), 1, kNormal};
    case isa::Form::mulu_reg:
      if (isa::double_word(word)) return {std::uint64_t{a} * b, 2, kNormal};
      return {std::uint32_t(a * b), 1, kNormal};
    case isa::Form::muls_reg:
      return multiply_signed(a, b, control);
    case isa::Form::fmul:
      return compute_floating(word, in, control, row);
    default:
      return {};
  }
}

}  // namespace core
