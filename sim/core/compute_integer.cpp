// What the integer units compute: logical operations, additions and subtractions with their
// carry and overflow rules, the comparison bit string, and the control register transfers.
#include "isa/opcode_table.hpp"
#include "sim/core/compute.hpp"

namespace core {
namespace {

using isa::Form;

std::uint32_t sign_extend(unsigned imm16) {
  return static_cast<std::uint32_t>(static_cast<std::int16_t>(imm16));
}

bool top_bit(std::uint32_t v) { return (v >> 31) != 0; }

void set_flag(std::uint32_t& control, std::uint32_t flag, bool on) {
  control = on ? control | flag : control & ~flag;
}

Computed word_result(std::uint32_t value, Status status = kNormal) { return {value, 1, status}; }

enum class Logic { and_, or_, xor_ };

// Immediate forms use imm16 in the low half, or in the high half with ".u"; and fills the other
// half with ones so that it keeps those bits of rs1. Register forms may complement rs2 (".c").
Computed logical(Logic op, isa::InstructionWord word, bool register_form, std::uint32_t a,
                 std::uint32_t rs2) {
  std::uint32_t b;
  if (register_form) {
    b = isa::complement(word) ? ~rs2 : rs2;
  } else {
    const bool upper = isa::upper_half(word);
    b = upper ? isa::imm16(word) << 16 : isa::imm16(word);
    if (op == Logic::and_) b |= upper ? 0x0000FFFFu : 0xFFFF0000u;
  }
  switch (op) {
    case Logic::and_:
      return word_result(a & b);
    case Logic::or_:
      return word_result(a | b);
    case Logic::xor_:
      return word_result(a ^ b);
  }
  return {};
}

struct Arithmetic {
  bool subtract;
  bool is_signed;  // add and sub: sign-extended immediate, overflow detection, FV
};

// Carry out of bit 31 as the signed forms judge it, from the three sign bits only.
bool carry_from_signs(bool a, bool b, bool r) {
  if (a && b) return true;
  if (a != b) return !r;
  return false;
}

// Compiled once per form: each then folds its own constants.
template <Arithmetic kind, bool register_form>
Computed add_subtract(isa::InstructionWord word, std::uint32_t a, std::uint32_t rs2,
                      std::uint32_t& control) {
  const std::uint32_t b = register_form    ? rs2
                          : kind.is_signed ? sign_extend(isa::imm16(word))
                                           : isa::imm16(word);
  const bool use_carry_in = register_form && isa::carry_in(word);
  const bool write_carry = register_form && isa::carry_out(word);
  const bool fc = (control & kCarryFlag) != 0;
  // A subtraction adds the complement plus one; its carry-in is a borrow, so FC = 1 adds nothing.
  const std::uint32_t addend = kind.subtract ? ~b : b;
  const std::uint32_t k = kind.subtract ? (use_carry_in && fc ? 0 : 1) : (use_carry_in && fc);
  const std::uint32_t sum = a + addend + k;

  if (!kind.is_signed) {
    const bool carry = kind.subtract ? std::uint64_t{a} < std::uint64_t{b} + (1 - k)  // the borrow
                                     : std::uint64_t{a} + b + k > 0xFFFFFFFFu;
    if (write_carry) set_flag(control, kCarryFlag, carry);
    return word_result(sum);
  }
  const bool overflow = top_bit(a) == top_bit(addend) && top_bit(sum) != top_bit(a);
  const bool carry = overflow || carry_from_signs(top_bit(a), top_bit(addend), top_bit(sum));
  set_flag(control, kOverflowFlag, overflow);
  if (write_carry) set_flag(control, kCarryFlag, kind.subtract ? !carry : carry);
  return word_result(sum, overflow ? kIntegerOverflow : kNormal);
}

std::uint32_t compare_bits(std::uint32_t a, std::uint32_t b) {
  const auto sa = static_cast<std::int32_t>(a);
  const auto sb = static_cast<std::int32_t>(b);
  const std::uint32_t differ = a ^ b;
  const bool equal_byte = (differ & 0xFFu) == 0 || (differ & 0xFF00u) == 0 ||
                          (differ & 0xFF0000u) == 0 || (differ & 0xFF000000u) == 0;
  const bool equal_half = (differ & 0xFFFFu) == 0 || (differ >> 16) == 0;
  // From bit 2 up, in pairs of a condition and its opposite: eq, ne; gt, le, lt, ge signed;
  // hi, ls, lo, hs unsigned; some byte equal, no byte equal, some halfword equal, no halfword
  // equal. A pair at `at` is bit at when the condition holds, else bit at + 1.
  const auto pair = [](bool holds, unsigned at) { return (2u - holds) << at; };
  return pair(a == b, 2) | pair(sa > sb, 4) | pair(sa < sb, 6) | pair(a > b, 8) |
         pair(a < b, 10) | pair(equal_byte, 12) | pair(equal_half, 14);
}

}  // namespace

Computed compute_integer(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                         const isa::OpcodeRow* row) {
  if (row == nullptr) row = isa::find_row(word);
  if (row == nullptr) return {};
  const auto a = static_cast<std::uint32_t>(in.first);
  const auto rs2 = static_cast<std::uint32_t>(in.second);
  switch (row->form) {
    case Form::and_imm:
      return logical(Logic::and_, word, false, a, rs2);
    case Form::and_reg:
      return logical(Logic::and_, word, true, a, rs2);
    case Form::or_imm:
      return logical(Logic::or_, word, false, a, rs2);
    case Form::or_reg:
      return logical(Logic::or_, word, true, a, rs2);
    case Form::xor_imm:
      return logical(Logic::xor_, word, false, a, rs2);
    case Form::xor_reg:
      return logical(Logic::xor_, word, true, a, rs2);
    case Form::mask_imm: {
      const std::uint32_t imm = isa::imm16(word);
      return word_result(a & (isa::upper_half(word) ? imm << 16 : imm));
    }
    case Form::addu_imm:
      return add_subtract<Arithmetic{false, false}, false>(word, a, rs2, control);
    case Form::addu_reg:
      return add_subtract<Arithmetic{false, false}, true>(word, a, rs2, control);
    case Form::subu_imm:
      return add_subtract<Arithmetic{true, false}, false>(word, a, rs2, control);
    case Form::subu_reg:
      return add_subtract<Arithmetic{true, false}, true>(word, a, rs2, control);
    case Form::add_imm:
      return add_subtract<Arithmetic{false, true}, false>(word, a, rs2, control);
    case Form::add_reg:
      return add_subtract<Arithmetic{false, true}, true>(word, a, rs2, control);
    case Form::sub_imm:
      return add_subtract<Arithmetic{true, true}, false>(word, a, rs2, control);
    case Form::sub_reg:
      return add_subtract<Arithmetic{true, true}, true>(word, a, rs2, control);
    case Form::cmp_imm:
      return word_result(compare_bits(a, sign_extend(isa::imm16(word))));
    case Form::cmp_reg:
      return word_result(compare_bits(a, rs2));
    case Form::ldcr:
      return word_result(control);
    case Form::stcr:
      return word_result(a);  // reaches the control register at writeback
    default:
      return {};
  }
}

}  // namespace core
