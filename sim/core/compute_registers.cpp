// Which registers each instruction writes and reads: what admission checks, reserves and reads.
#include "isa/opcode_table.hpp"
#include "sim/core/compute.hpp"

namespace core {
namespace {

using isa::Form;

// A precision field of 1 means double, which lives in a register pair; any other value single.
std::uint8_t precision_width(unsigned precision) { return precision == 1 ? 2 : 1; }

// The number is cut to 8 bits; width 1 names one register, and width 2 names a pair that starts at
// that number.
RegisterRef reg(unsigned number, std::uint8_t width = 1) {
  return {static_cast<std::uint8_t>(number), width};
}

constexpr RegisterRef kNoSource{};  // r0: always free, reads zero

// Fields go in the order destination, first source, second source; an omitted second source
// becomes kNoSource.
RegisterUse uses(RegisterRef destination, RegisterRef first, RegisterRef second = kNoSource) {
  return {destination, first, second};
}

}  // namespace

// The form in the opcode row decides which registers are used. A word with no row, or a form not
// listed below, gives a default RegisterUse. The plain rd, rs1 and rs2 always have width 1.
RegisterUse register_use(isa::InstructionWord word) {
  const isa::OpcodeRow* row = isa::find_row(word);
  if (row == nullptr) return {};
  const RegisterRef rd = reg(isa::rd(word));
  const RegisterRef rs1 = reg(isa::rs1(word));
  const RegisterRef rs2 = reg(isa::rs2(word));
  // Floating-point operands: a pair for each double, by the precision fields td, t1 and t2.
  const RegisterRef float_rd = reg(isa::rd(word), precision_width(isa::td(word)));
  const RegisterRef float_rs1 = reg(isa::rs1(word), precision_width(isa::t1(word)));
  const RegisterRef float_rs2 = reg(isa::rs2(word), precision_width(isa::t2(word)));
  // Immediate forms read only rs1, and register forms read rs1 and rs2. Every case writes rd,
  // either alone or as a pair.
  switch (row->form) {
    case Form::and_imm:
    case Form::mask_imm:
    case Form::xor_imm:
    case Form::or_imm:
    case Form::addu_imm:
    case Form::subu_imm:
    case Form::add_imm:
    case Form::sub_imm:
    case Form::cmp_imm:
    case Form::mulu_imm:
    case Form::divu_imm:
    case Form::divs_imm:
    case Form::clr_imm:
    case Form::set_imm:
    case Form::ext_imm:
    case Form::extu_imm:
    case Form::mak_imm:
    case Form::rot_imm:
      return uses(rd, rs1);
    case Form::and_reg:
    case Form::xor_reg:
    case Form::or_reg:
    case Form::addu_reg:
    case Form::subu_reg:
    case Form::add_reg:
    case Form::sub_reg:
    case Form::cmp_reg:
    case Form::muls_reg:
    case Form::divs_reg:
    case Form::clr_reg:
    case Form::set_reg:
    case Form::ext_reg:
    case Form::extu_reg:
    case Form::mak_reg:
    case Form::rot_reg:
      return uses(rd, rs1, rs2);
    // With the double-word bit set, the product fills the pair rd, rd+1, while both sources stay
    // single registers.
    case Form::mulu_reg:
      return uses(reg(isa::rd(word), isa::double_word(word) ? 2 : 1), rs1, rs2);
    case Form::divu_reg:
      // A double-word divide takes its dividend from the pair at rs1 and writes a pair at rd; the
      // divisor rs2 is still one register.
      if (!isa::double_word(word)) return uses(rd, rs1, rs2);
      return uses(reg(isa::rd(word), 2), reg(isa::rs1(word), 2), rs2);
    // ldcr reads the control register into rd and stcr writes rs1 into it, so both take part in
    // the checks like any general register.
    case Form::ldcr:
      return uses(rd, reg(kControlRegister));
    case Form::stcr:
      return uses(reg(kControlRegister), rs1);
    case Form::fadd:
    case Form::fsub:
    case Form::fmul:
    case Form::fdiv:
      return uses(float_rd, float_rs1, float_rs2);
    // The comparison bits go to a single general register, whatever td says.
    case Form::fcmp:
      return uses(rd, float_rs1, float_rs2);
    // Conversions have one source, in the second slot; the first slot names r0.
    case Form::fcvt:
      return uses(float_rd, kNoSource, float_rs2);
    // flt reads an integer rs2 into a floating-point destination, and int_ does the reverse.
    case Form::flt:
      return uses(float_rd, kNoSource, rs2);
    case Form::int_:
      return uses(rd, kNoSource, float_rs2);
    default:
      return {};
  }
}

// Words with no opcode row, and forms not listed, give false.
bool uses_control_flags(isa::InstructionWord word) {
  const isa::OpcodeRow* row = isa::find_row(word);
  if (row == nullptr) return false;
  switch (row->form) {
    case Form::add_imm:  // the signed forms set FV
    case Form::add_reg:
    case Form::sub_imm:
    case Form::sub_reg:
    case Form::muls_reg:
    case Form::divs_imm:
    case Form::divs_reg:
    case Form::fadd:  // every floating-point instruction rounds by FR
    case Form::fsub:
    case Form::fmul:
    case Form::fdiv:
    case Form::fcmp:
    case Form::fcvt:
    case Form::flt:
    case Form::int_:
      return true;
    // Register-form unsigned add and subtract touch the carry flag only when the word asks for
    // carry in or carry out; their immediate forms never do.
    case Form::addu_reg:
    case Form::subu_reg:
      return isa::carry_in(word) || isa::carry_out(word);
    default:
      return false;
  }
}

// Adds three to six numbers: each named register, plus number+1 for a width-2 operand, with r31
// wrapping to r0. For example, a double destination at r31 adds 31 and then 0. The control
// register never gets a partner, and duplicates and r0 are kept.
RegisterList registers_that_must_be_free(const RegisterUse& use) {
  RegisterList list;
  for (const RegisterRef& r : {use.destination, use.first, use.second}) {
    list.numbers[list.count++] = r.number;
    if (r.width == 2 && r.number != kControlRegister) {
      list.numbers[list.count++] = static_cast<std::uint8_t>((r.number + 1) % 32);
    }
  }
  return list;
}

}  // namespace core
