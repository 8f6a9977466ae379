// What the divide unit computes: divu, divu.d and divs (fdiv is floating point).
#include "isa/opcode_table.hpp"
#include "sim/core/compute.hpp"

namespace core {
namespace {

std::uint32_t magnitude(std::int32_t v) {
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

Computed divide_signed(std::int32_t dividend, std::int32_t divisor, std::uint32_t& control) {
  Status status = kNormal;
  if (divisor == 0) {
    status = kDivideByZero;
  } else if (dividend == INT32_MIN && divisor == -1) {
    status = kIntegerOverflow;
  }
  control = status != kNormal ? control | kOverflowFlag : control & ~kOverflowFlag;
  if (status != kNormal) return {0, 1, status};
  const std::uint32_t q = magnitude(dividend) / magnitude(divisor);  // truncated towards zero
  return {(dividend < 0) != (divisor < 0) ? 0u - q : q, 1, kNormal};
}

Computed divide_unsigned(std::uint32_t dividend, std::uint32_t divisor) {
  if (divisor == 0) return {0, 1, kDivideByZero};
  return {dividend / divisor, 1, kNormal};
}

// A dividend with bit 63 set is halved first and the quotient doubled after, so the quotient can
// be one below the exact one. The divider works that way and programs see it.
Computed divide_double_word(std::uint64_t dividend, std::uint32_t divisor) {
  if (divisor == 0) return {0, 2, kDivideByZero};
  if ((dividend >> 63) != 0) return {((dividend >> 1) / divisor) << 1, 2, kNormal};
  return {dividend / divisor, 2, kNormal};
}

}  // namespace

Computed compute_divide(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                        const isa::OpcodeRow* row) {
  if (row == nullptr) row = isa::find_row(word);
  if (row == nullptr) return {};
  const auto a = static_cast<std::uint32_t>(in.first);
  const auto b = static_cast<std::uint32_t>(in.second);
  switch (row->form) {
    case isa::Form::divs_imm:
      return divide_signed(static_cast<std::int32_t>(a),
                           static_cast<std::int16_t>(isa::imm16(word)), control);
    case isa::Form::divs_reg:
      return divide_signed(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), control);
    case isa::Form::divu_imm:
      return divide_unsigned(a, isa::imm16(word));
    case isa::Form::divu_reg:
      if (isa::double_word(word)) return divide_double_word(in.first, b);
      return divide_unsigned(a, b);
    case isa::Form::fdiv:
      return compute_floating(word, in, control, row);
    default:
      return {};
  }
}

}  // namespace core
