// What the integer and bit-field instructions compute: results, carry and overflow flags, and the
// status that makes a unit discard an overflowing result.
#include <gtest/gtest.h>

#include "compute_test_words.hpp"
#include "sim/core/compute.hpp"

using namespace core;
using isa::Form;

namespace {

// Short names for the carry and overflow bits of the control word. The cases give the control word
// before, and the flags expected after, as sums of these.
constexpr std::uint32_t FC = kCarryFlag, FV = kOverflowFlag;

// Register forms with every field beyond the opcode left at zero. The sources come from each case,
// not from registers.
const TestWord kAdd = word(Form::add_reg), kAddu = word(Form::addu_reg);
const TestWord kSub = word(Form::sub_reg), kSubu = word(Form::subu_reg);

// Each helper sets one suffix bit on a copy, so co(ci(kAddu)) is the form with both carry-in and
// carry-out.
TestWord co(TestWord w) { return w.with(isa::kCarryOut, 1); }
TestWord ci(TestWord w) { return w.with(isa::kCarryIn, 1); }
TestWord upper(TestWord w) { return w.with(isa::kUpperHalf, 1); }

}  // namespace

// FC after a subtraction means a borrow: 0 - 1 with .co sets it and 7 - 7 clears it. Signed add
// and sub set FV with kIntegerOverflow on overflow and clear it otherwise; addu and subu never
// touch FV, and without .co FC keeps its old value. 0x80000000 + 0x80000000 wraps to 0 with both
// carry and overflow, while 0x80000000 - 1 overflows to 0x7FFFFFFF with no borrow, so FC is
// cleared. With .ci the old FC is added, or subtracted as a borrow: 5 - 3 - 1 = 1. Signed
// immediates extend 0xFFFF to -1, so 5 becomes 4.
TEST(ComputeInteger, AdditionAndSubtractionFlags) {
  // clang-format off
  const ComputeCase cases[] = {
      {"add overflow", kAdd, 0x7FFFFFFF, 1, 0, 0x80000000, kIntegerOverflow, FV},
      {"add.co overflow", co(kAdd), 0x7FFFFFFF, 1, 0, 0x80000000, kIntegerOverflow, FV | FC},
      {"add.co of two minimums", co(kAdd), 0x80000000, 0x80000000, 0, 0, kIntegerOverflow,
       FV | FC},
      {"add clears FV, leaves FC", kAdd, 2, 3, FV | FC, 5, kNormal, FC},
      {"add.co carry without overflow", co(kAdd), 0xFFFFFFFF, 1, 0, 0, kNormal, FC},
      {"add.co no carry clears FC", co(kAdd), 1, 1, FC, 2, kNormal, 0},
      {"add.ci overflow by the carry", ci(kAdd), 0x7FFFFFFE, 1, FC, 0x80000000, kIntegerOverflow,
       FC | FV},
      {"addu.co wraps", co(kAddu), 0xFFFFFFFF, 1, FV, 0, kNormal, FV | FC},
      {"addu.cio carry from carry-in", co(ci(kAddu)), 0xFFFFFFFF, 0, FC, 0, kNormal, FC},
      {"addu.ci adds FC", ci(kAddu), 1, 2, FC, 4, kNormal, FC},
      {"addu.ci without FC", ci(kAddu), 1, 2, 0, 3, kNormal, 0},
      {"addu never touches FV", kAddu, 0x7FFFFFFF, 1, 0, 0x80000000, kNormal, 0},
      {"subu.co borrow", co(kSubu), 0, 1, 0, 0xFFFFFFFF, kNormal, FC},
      {"subu.co no borrow", co(kSubu), 0xFFFFFFFF, 0, FC, 0xFFFFFFFF, kNormal, 0},
      {"subu.co equal", co(kSubu), 7, 7, FC, 0, kNormal, 0},
      {"subu.ci takes the borrow", ci(kSubu), 5, 3, FC, 1, kNormal, FC},
      {"subu.ci no borrow", ci(kSubu), 5, 3, 0, 2, kNormal, 0},
      {"subu.cio borrow from carry-in", co(ci(kSubu)), 3, 3, FC, 0xFFFFFFFF, kNormal, FC},
      {"sub.co borrow", co(kSub), 1, 2, 0, 0xFFFFFFFF, kNormal, FC},
      {"sub.co no borrow", co(kSub), 2, 1, FC, 1, kNormal, 0},
      {"sub.co overflow clears FC", co(kSub), 0x80000000, 1, FC, 0x7FFFFFFF, kIntegerOverflow,
       FV},
      {"sub overflow upward", kSub, 0x7FFFFFFF, 0xFFFFFFFF, 0, 0x80000000, kIntegerOverflow, FV},
      {"sub.ci", ci(kSub), 5, 3, FC | FV, 1, kNormal, FC},
      // Immediate forms: sign or zero extension, and the bits of imm16 are not suffixes.
      {"add imm -1", imm(Form::add_imm, 0xFFFF), 5, 0, FV, 4, kNormal, 0},
      {"addu imm 65535", imm(Form::addu_imm, 0xFFFF), 5, 0, 0, 65540, kNormal, 0},
      {"addu imm bits 8-9 not carry", imm(Form::addu_imm, 0x0300), 1, 0, FC, 0x301, kNormal, FC},
      {"addu imm no carry-out", imm(Form::addu_imm, 0x0100), 0xFFFFFFFF, 0, 0, 0xFF, kNormal, 0},
      {"sub imm -1", imm(Form::sub_imm, 0xFFFF), 0x7FFFFFFF, 0, 0, 0x80000000, kIntegerOverflow,
       FV},
      {"subu imm 65535", imm(Form::subu_imm, 0xFFFF), 0x10000, 0, 0, 1, kNormal, 0},
  };
  // clang-format on
  check_cases(compute_integer, cases);
}

TEST(ComputeInteger, LogicalComparisonAndControlRegister) {
  // ldcr returns the control word as its result and leaves it unchanged. stcr returns its source
  // as the result and also leaves the control word unchanged, since its write goes to destination
  // register 32.
  const std::uint32_t control = 0x4000C001;
  // clang-format off
  const ComputeCase cases[] = {
      {"and imm keeps the upper half", imm(Form::and_imm, 0x00FF), 0x12345678, 0, 0, 0x12340078,
       kNormal, 0},
      {"and.u keeps the lower half", upper(imm(Form::and_imm, 0x00FF)), 0x12345678, 0, 0,
       0x00345678, kNormal, 0},
      {"and reg", word(Form::and_reg), 0xF0F0, 0x0FF0, 0, 0x00F0, kNormal, 0},
      {"and.c", word(Form::and_reg).with(isa::kComplement, 1), 0xF0F0, 0x0FF0, 0, 0xF000, kNormal,
       0},
      {"or imm", imm(Form::or_imm, 0x8001), 0x10000, 0, 0, 0x18001, kNormal, 0},
      {"or.u", upper(imm(Form::or_imm, 0x8001)), 1, 0, 0, 0x80010001, kNormal, 0},
      {"or.c", word(Form::or_reg).with(isa::kComplement, 1), 0, 0x0F, 0, 0xFFFFFFF0, kNormal, 0},
      {"xor imm", imm(Form::xor_imm, 0x00FF), 0xFFFF0F0F, 0, 0, 0xFFFF0FF0, kNormal, 0},
      {"xor.u", upper(imm(Form::xor_imm, 0xFFFF)), 0x0F0F0F0F, 0, 0, 0xF0F00F0F, kNormal, 0},
      {"xor.c", word(Form::xor_reg).with(isa::kComplement, 1), 0xFF, 0xFF, 0, 0xFFFFFFFF, kNormal,
       0},
      {"mask", imm(Form::mask_imm, 0x00FF), 0x12345678, 0, 0, 0x78, kNormal, 0},
      {"mask.u", upper(imm(Form::mask_imm, 0x00FF)), 0x12345678, 0, 0, 0x00340000, kNormal, 0},
      {"cmp 1 2", word(Form::cmp_reg), 1, 2, 0, 0x5668, kNormal, 0},
      {"cmp -1 1", word(Form::cmp_reg), 0xFFFFFFFF, 1, 0, 0xA968, kNormal, 0},
      {"cmp equal", word(Form::cmp_reg), 0xDEADBEEF, 0xDEADBEEF, 0, 0x5AA4, kNormal, 0},
      {"cmp one equal byte", word(Form::cmp_reg), 0x11223344, 0x55663377, 0, 0x00009668,
       kNormal, 0},
      {"cmp imm sign-extended", imm(Form::cmp_imm, 0xFFFF), 0xFFFFFFFF, 0, 0, 0x5AA4, kNormal, 0},
      {"ldcr", word(Form::ldcr), 0, 0, control, control, kNormal, control},
      {"stcr", word(Form::stcr), 0x00000001, 0, control, 0x00000001, kNormal, control},
  };
  // clang-format on
  check_cases(compute_integer, cases);
}

// w gives a field width and o its offset, and width 0 reaches to bit 31: clr w0 o8 leaves only
// 0xFF, and w0 o0 clears the whole word. Fields running past bit 31 are cut there, so clr w4 o30
// clears only bits 30 and 31. ext shifts right by o and sign-extends from the field's top bit
// (0xF0 with w4 o4 gives -1), while extu fills with zeros. mak shifts the low w bits left by o,
// and rot rotates right by o, so 1 becomes 0x80000000. Register forms take o from bits 0-4 of rs2
// and w from bits 5-9.
TEST(ComputeBitfield, FieldOperations) {
  // Sets the width and offset fields on a copy of the form's word.
  const auto field = [](Form form, unsigned w, unsigned o) {
    return word(form).with(isa::kW5, w).with(isa::kO5, o);
  };
  // clang-format off
  const ComputeCase cases[] = {
      {"clr w0 o0 clears all", field(Form::clr_imm, 0, 0), 0xFFFFFFFF, 0, 0, 0, kNormal, 0},
      {"clr w0 o8", field(Form::clr_imm, 0, 8), 0xFFFFFFFF, 0, 0, 0xFF, kNormal, 0},
      {"clr past bit 31", field(Form::clr_imm, 4, 30), 0xFFFFFFFF, 0, 0, 0x3FFFFFFF, kNormal, 0},
      {"set w8 o28", field(Form::set_imm, 8, 28), 0, 0, 0, 0xF0000000, kNormal, 0},
      {"set w0 o31", field(Form::set_imm, 0, 31), 0, 0, 0, 0x80000000, kNormal, 0},
      {"ext sign-extends", field(Form::ext_imm, 4, 4), 0xF0, 0, 0, 0xFFFFFFFF, kNormal, 0},
      {"ext positive field", field(Form::ext_imm, 4, 4), 0x70, 0, 0, 7, kNormal, 0},
      {"extu", field(Form::extu_imm, 4, 4), 0xF0, 0, 0, 0xF, kNormal, 0},
      {"ext w0 arithmetic", field(Form::ext_imm, 0, 4), 0x80000000, 0, 0, 0xF8000000, kNormal, 0},
      {"extu w0 logical", field(Form::extu_imm, 0, 4), 0x80000000, 0, 0, 0x08000000, kNormal, 0},
      {"ext past bit 31", field(Form::ext_imm, 8, 28), 0xF0000008, 0, 0, 0xF, kNormal, 0},
      {"ext w31", field(Form::ext_imm, 31, 1), 0x80000000, 0, 0, 0xC0000000, kNormal, 0},
      {"mak", field(Form::mak_imm, 4, 8), 0xFFFFFFFF, 0, 0, 0xF00, kNormal, 0},
      {"mak w0", field(Form::mak_imm, 0, 4), 0x8000000F, 0, 0, 0xF0, kNormal, 0},
      {"rot by 1", field(Form::rot_imm, 0, 1), 1, 0, 0, 0x80000000, kNormal, 0},
      {"rot by 0", field(Form::rot_imm, 0, 0), 0x12345678, 0, 0, 0x12345678, kNormal, 0},
      // Register forms read w and o from rs2, ignoring its other bits.
      {"ext reg", word(Form::ext_reg), 0xF0, 0xFFFFFC00 | (4 << 5) | 4, 0, 0xFFFFFFFF, kNormal, 0},
      {"clr reg w0", word(Form::clr_reg), 0xFFFFFFFF, 0xABCD0008, 0, 0xFF, kNormal, 0},
      {"rot reg ignores w", word(Form::rot_reg), 0x12345678, (5 << 5) | 4, 0, 0x81234567, kNormal,
       0},
  };
  // clang-format on
  check_cases(compute_bitfield, cases);
}
