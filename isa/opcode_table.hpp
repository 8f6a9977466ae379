// The one definition of every instruction word: decode, the disassembler and the assembler all
// read this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "isa/fields.hpp"

namespace isa {

// One value per row of the table, in table order.
enum class Form : std::uint8_t {
  // Enumerator k names row k of kOpcodeTable, because row_of indexes the table by this value, so a
  // new form goes here and in the table at the same position.
  and_imm, and_reg, mask_imm, xor_imm, xor_reg, or_imm, or_reg,
  addu_imm, addu_reg, subu_imm, subu_reg, add_imm, add_reg, sub_imm, sub_reg,
  cmp_imm, cmp_reg, ldcr, stcr,
  mulu_imm, mulu_reg, muls_reg, fmul,
  divu_imm, divu_reg, divs_imm, divs_reg, fdiv,
  fadd, fsub, fcmp, fcvt, flt, int_,
  clr_imm, clr_reg, set_imm, set_reg, ext_imm, ext_reg, extu_imm, extu_reg,
  mak_imm, mak_reg, rot_imm, rot_reg,
  ld_imm, ldu_imm, ld_reg, ldu_reg, st_imm, st_reg, xmem,
  br, bsr, bb0, bb1, jmp, jsr,
  stop,
};
// kFormCount is stop plus one, so it is correct only while stop stays the last enumerator. The
// static_assert below compares it with the table's row count but not with the order of the rows.
inline constexpr int kFormCount = static_cast<int>(Form::stop) + 1;

// Several forms share one mnemonic: and_imm and and_reg both give and_, and all four load forms
// give ld. The trailing underscores avoid and, xor, or and int, which are reserved words in C++.
enum class Mnemonic : std::uint8_t {
  and_, mask, xor_, or_, addu, subu, add, sub, cmp, ldcr, stcr,
  mulu, muls, fmul, divu, divs, fdiv, fadd, fsub, fcmp, fcvt, flt, int_,
  clr, set, ext, extu, mak, rot, ld, st, xmem, br, bsr, bb0, bb1, jmp, jsr, stop,
};

// Which unit decode sends a word to, in the order decode tests the classes.
enum class UnitClass : std::uint8_t {
  // Only the stop row uses end_marker. The table's rows are not listed in this order: the multiply
  // and divide rows come before the bitfield rows.
  integer, bitfield, multiply, divide, floating, load_store, branch, end_marker,
};

// Which fields the text of the form shows, in order.
enum class Operands : std::uint8_t {
  none,          // stop
  rd,            // ldcr
  rs1,           // stcr
  rs2,           // jmp, jsr
  rd_rs2,        // fcvt, flt, int
  // Besides the integer and bit-field register forms, fmul, fdiv, fadd, fsub and fcmp also use
  // this layout, each with its own precision variant.
  rd_rs1_rs2,
  // The immediate forms of ld and st use this layout too, together with a size variant.
  rd_rs1_imm16,
  // These rows match with mask 0xFC00FC00. Bits 9-0 are outside the match, so every value of those
  // ten bits decodes to the same form.
  rd_rs1_w5_o5,  // bit-field immediate forms: w5<o5>
  rd_rs1_o5,     // rot immediate: <o5>
  d26,           // br, bsr
  b5_rs1_d16,    // bb0, bb1
};

// Which variant bits the form has and what suffixes they spell.
enum class Variant : std::uint8_t {
  none,
  u26,                    // ".u": bit 26
  c10,                    // ".c": bit 10
  // For example, addu_reg's mask 0xFC00FCE0 leaves bits 9 and 8 open. All four encodings, plain,
  // .co, .ci and .cio, therefore match the same row.
  carry,                  // bits 9-8: ".co" ".ci" ".cio"
  // mulu_reg and divu_reg use the mask 0xFC00FEE0, which leaves only bit 8 of the variant bits
  // open.
  d8,                     // ".d": bit 8
  n26,                    // ".n": bit 26
  n10,                    // ".n": bit 10
  // Their mask 0xFC00F800 leaves bits 10-0 outside the match, so every precision combination
  // decodes to the same form.
  prec_td_t1_t2,          // fadd fsub fmul fdiv: td, t1, t2
  // fcmp's mask 0xFC00F860 adds bits 6 and 5 to fmul's mask. A word with either of those bits set
  // therefore does not match fcmp.
  prec_t1_t2,             // fcmp: td must be 0
  prec_td_t2,             // fcvt
  prec_td,                // flt
  prec_t2,                // int
  // ld_imm and st_imm fix only the top four bits, so all four values of bits 27-26 match.
  // ldu_imm's mask 0xF8000000 also fixes bit 27, with value 1.
  size_immediate,         // type in bits 27-26
  size_immediate_unsigned,
  // ld_reg's mask 0xFC00F3E0 leaves bits 11-10 open. ldu_reg's mask 0xFC00FBE0 fixes bit 11 at 1
  // and leaves bit 10 open. st_reg's mask 0xFC00F1E0 also leaves bit 9 open.
  size_indexed,           // type in bits 11-10
  size_indexed_unsigned,
  size_indexed_store,     // type in bits 11-10, ".wt" bit 9
};

// One row describes one Form. decode matches a word against mask and value, the disassembler
// prints name with the variant's suffixes, and the assembler starts from value and sets the
// operand and variant bits.
struct OpcodeRow {
  Form form;
  Mnemonic mnemonic;
  // Rows of the same mnemonic share this text. ld_imm, ldu_imm, ld_reg and ldu_reg are all "ld"
  // and differ only in their variant.
  std::string_view name;
  std::uint32_t mask;   // a word matches when (word & mask) == value
  std::uint32_t value;  // also the assembler's base word
  Operands operands;
  Variant variant;
  UnitClass unit_class;
};

// clang-format off
inline constexpr OpcodeRow kOpcodeTable[] = {
  // form            mnemonic           name    mask        value       operands                    variant                             class
  {Form::and_imm,  Mnemonic::and_,  "and",  0xF8000000, 0x40000000, Operands::rd_rs1_imm16, Variant::u26,           UnitClass::integer},
  {Form::and_reg,  Mnemonic::and_,  "and",  0xFC00FBE0, 0xF4004000, Operands::rd_rs1_rs2,   Variant::c10,           UnitClass::integer},
  {Form::mask_imm, Mnemonic::mask,  "mask", 0xF8000000, 0x48000000, Operands::rd_rs1_imm16, Variant::u26,           UnitClass::integer},
  {Form::xor_imm,  Mnemonic::xor_,  "xor",  0xF8000000, 0x50000000, Operands::rd_rs1_imm16, Variant::u26,           UnitClass::integer},
  {Form::xor_reg,  Mnemonic::xor_,  "xor",  0xFC00FBE0, 0xF4005000, Operands::rd_rs1_rs2,   Variant::c10,           UnitClass::integer},
  {Form::or_imm,   Mnemonic::or_,   "or",   0xF8000000, 0x58000000, Operands::rd_rs1_imm16, Variant::u26,           UnitClass::integer},
  {Form::or_reg,   Mnemonic::or_,   "or",   0xFC00FBE0, 0xF4005800, Operands::rd_rs1_rs2,   Variant::c10,           UnitClass::integer},
  {Form::addu_imm, Mnemonic::addu,  "addu", 0xFC000000, 0x60000000, Operands::rd_rs1_imm16, Variant::none,          UnitClass::integer},
  {Form::addu_reg, Mnemonic::addu,  "addu", 0xFC00FCE0, 0xF4006000, Operands::rd_rs1_rs2,   Variant::carry,         UnitClass::integer},
  {Form::subu_imm, Mnemonic::subu,  "subu", 0xFC000000, 0x64000000, Operands::rd_rs1_imm16, Variant::none,          UnitClass::integer},
  {Form::subu_reg, Mnemonic::subu,  "subu", 0xFC00FCE0, 0xF4006400, Operands::rd_rs1_rs2,   Variant::carry,         UnitClass::integer},
  {Form::add_imm,  Mnemonic::add,   "add",  0xFC000000, 0x70000000, Operands::rd_rs1_imm16, Variant::none,          UnitClass::integer},
  {Form::add_reg,  Mnemonic::add,   "add",  0xFC00FCE0, 0xF4007000, Operands::rd_rs1_rs2,   Variant::carry,         UnitClass::integer},
  {Form::sub_imm,  Mnemonic::sub,   "sub",  0xFC000000, 0x74000000, Operands::rd_rs1_imm16, Variant::none,          UnitClass::integer},
  {Form::sub_reg,  Mnemonic::sub,   "sub",  0xFC00FCE0, 0xF4007400, Operands::rd_rs1_rs2,   Variant::carry,         UnitClass::integer},
  {Form::cmp_imm,  Mnemonic::cmp,   "cmp",  0xFC000000, 0x7C000000, Operands::rd_rs1_imm16, Variant::none,          UnitClass::integer},
  {Form::cmp_reg,  Mnemonic::cmp,   "cmp",  0xFC00FFE0, 0xF4007C00, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::integer},
  {Form::ldcr,     Mnemonic::ldcr,  "ldcr", 0xFC1FFFFF, 0x80000000, Operands::rd,           Variant::none,          UnitClass::integer},
  {Form::stcr,     Mnemonic::stcr,  "stcr", 0xFFE0FFFF, 0x80008000, Operands::rs1,          Variant::none,          UnitClass::integer},
  {Form::mulu_imm, Mnemonic::mulu,  "mulu", 0xFC000000, 0x6C000000, Operands::rd_rs1_imm16, Variant::none,          UnitClass::multiply},
  {Form::mulu_reg, Mnemonic::mulu,  "mulu", 0xFC00FEE0, 0xF4006C00, Operands::rd_rs1_rs2,   Variant::d8,            UnitClass::multiply},
  {Form::muls_reg, Mnemonic::muls,  "muls", 0xFC00FFE0, 0xF4006E00, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::multiply},
  {Form::fmul,     Mnemonic::fmul,  "fmul", 0xFC00F800, 0x84000000, Operands::rd_rs1_rs2,   Variant::prec_td_t1_t2, UnitClass::multiply},
  {Form::divu_imm, Mnemonic::divu,  "divu", 0xFC000000, 0x68000000, Operands::rd_rs1_imm16, Variant::none,          UnitClass::divide},
  {Form::divu_reg, Mnemonic::divu,  "divu", 0xFC00FEE0, 0xF4006800, Operands::rd_rs1_rs2,   Variant::d8,            UnitClass::divide},
  {Form::divs_imm, Mnemonic::divs,  "divs", 0xFC000000, 0x78000000, Operands::rd_rs1_imm16, Variant::none,          UnitClass::divide},
  {Form::divs_reg, Mnemonic::divs,  "divs", 0xFC00FFE0, 0xF4007800, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::divide},
  {Form::fdiv,     Mnemonic::fdiv,  "fdiv", 0xFC00F800, 0x84007000, Operands::rd_rs1_rs2,   Variant::prec_td_t1_t2, UnitClass::divide},
  {Form::fadd,     Mnemonic::fadd,  "fadd", 0xFC00F800, 0x84002800, Operands::rd_rs1_rs2,   Variant::prec_td_t1_t2, UnitClass::floating},
  {Form::fsub,     Mnemonic::fsub,  "fsub", 0xFC00F800, 0x84003000, Operands::rd_rs1_rs2,   Variant::prec_td_t1_t2, UnitClass::floating},
  {Form::fcmp,     Mnemonic::fcmp,  "fcmp", 0xFC00F860, 0x84003800, Operands::rd_rs1_rs2,   Variant::prec_t1_t2,    UnitClass::floating},
  {Form::fcvt,     Mnemonic::fcvt,  "fcvt", 0xFC1FFE00, 0x84000800, Operands::rd_rs2,       Variant::prec_td_t2,    UnitClass::floating},
  {Form::flt,      Mnemonic::flt,   "flt",  0xFC1FFF80, 0x84002000, Operands::rd_rs2,       Variant::prec_td,       UnitClass::floating},
  {Form::int_,     Mnemonic::int_,  "int",  0xFC00FE60, 0x84004800, Operands::rd_rs2,       Variant::prec_t2,       UnitClass::floating},
  {Form::clr_imm,  Mnemonic::clr,   "clr",  0xFC00FC00, 0xF0008000, Operands::rd_rs1_w5_o5, Variant::none,          UnitClass::bitfield},
  {Form::clr_reg,  Mnemonic::clr,   "clr",  0xFC00FFE0, 0xF4008000, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::bitfield},
  {Form::set_imm,  Mnemonic::set,   "set",  0xFC00FC00, 0xF0008800, Operands::rd_rs1_w5_o5, Variant::none,          UnitClass::bitfield},
  {Form::set_reg,  Mnemonic::set,   "set",  0xFC00FFE0, 0xF4008800, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::bitfield},
  {Form::ext_imm,  Mnemonic::ext,   "ext",  0xFC00FC00, 0xF0009000, Operands::rd_rs1_w5_o5, Variant::none,          UnitClass::bitfield},
  {Form::ext_reg,  Mnemonic::ext,   "ext",  0xFC00FFE0, 0xF4009000, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::bitfield},
  {Form::extu_imm, Mnemonic::extu,  "extu", 0xFC00FC00, 0xF0009800, Operands::rd_rs1_w5_o5, Variant::none,          UnitClass::bitfield},
  {Form::extu_reg, Mnemonic::extu,  "extu", 0xFC00FFE0, 0xF4009800, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::bitfield},
  {Form::mak_imm,  Mnemonic::mak,   "mak",  0xFC00FC00, 0xF000A000, Operands::rd_rs1_w5_o5, Variant::none,          UnitClass::bitfield},
  {Form::mak_reg,  Mnemonic::mak,   "mak",  0xFC00FFE0, 0xF400A000, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::bitfield},
  {Form::rot_imm,  Mnemonic::rot,   "rot",  0xFC00FFE0, 0xF000A800, Operands::rd_rs1_o5,    Variant::none,          UnitClass::bitfield},
  {Form::rot_reg,  Mnemonic::rot,   "rot",  0xFC00FFE0, 0xF400A800, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::bitfield},
  {Form::ld_imm,   Mnemonic::ld,    "ld",   0xF0000000, 0x10000000, Operands::rd_rs1_imm16, Variant::size_immediate,          UnitClass::load_store},
  {Form::ldu_imm,  Mnemonic::ld,    "ld",   0xF8000000, 0x08000000, Operands::rd_rs1_imm16, Variant::size_immediate_unsigned, UnitClass::load_store},
  {Form::ld_reg,   Mnemonic::ld,    "ld",   0xFC00F3E0, 0xF0001000, Operands::rd_rs1_rs2,   Variant::size_indexed,            UnitClass::load_store},
  {Form::ldu_reg,  Mnemonic::ld,    "ld",   0xFC00FBE0, 0xF4000800, Operands::rd_rs1_rs2,   Variant::size_indexed_unsigned,   UnitClass::load_store},
  {Form::st_imm,   Mnemonic::st,    "st",   0xF0000000, 0x20000000, Operands::rd_rs1_imm16, Variant::size_immediate,          UnitClass::load_store},
  {Form::st_reg,   Mnemonic::st,    "st",   0xFC00F1E0, 0xF0002000, Operands::rd_rs1_rs2,   Variant::size_indexed_store,      UnitClass::load_store},
  {Form::xmem,     Mnemonic::xmem,  "xmem", 0xFC00FFE0, 0xF4000000, Operands::rd_rs1_rs2,   Variant::none,          UnitClass::load_store},
  {Form::br,       Mnemonic::br,    "br",   0xF8000000, 0xC0000000, Operands::d26,          Variant::n26,           UnitClass::branch},
  {Form::bsr,      Mnemonic::bsr,   "bsr",  0xF8000000, 0xC8000000, Operands::d26,          Variant::n26,           UnitClass::branch},
  {Form::bb0,      Mnemonic::bb0,   "bb0",  0xF8000000, 0xD0000000, Operands::b5_rs1_d16,   Variant::n26,           UnitClass::branch},
  {Form::bb1,      Mnemonic::bb1,   "bb1",  0xF8000000, 0xD8000000, Operands::b5_rs1_d16,   Variant::n26,           UnitClass::branch},
  {Form::jmp,      Mnemonic::jmp,   "jmp",  0xFFFFFBE0, 0xF400C000, Operands::rs2,          Variant::n10,           UnitClass::branch},
  {Form::jsr,      Mnemonic::jsr,   "jsr",  0xFFFFFBE0, 0xF400C800, Operands::rs2,          Variant::n10,           UnitClass::branch},
  {Form::stop,     Mnemonic::stop,  "stop", 0xFFFFFFFF, 0xFFFFFFFF, Operands::none,         Variant::none,          UnitClass::end_marker},
};
// clang-format on
static_assert(std::size(kOpcodeTable) == kFormCount);

// This equals the stop row's value. Because that row's mask is all ones, the stop row matches
// exactly this one word, which is the test is_end_marker makes without the table.
inline constexpr InstructionWord kStopWord = 0xFFFFFFFF;

// There is no bounds check: form must be one of the enumerators above, and the table must follow
// their order.
constexpr const OpcodeRow& row_of(Form form) { return kOpcodeTable[static_cast<int>(form)]; }
// For example, word 0x44001234 & 0xF8000000 gives 0x40000000, which is and_imm's value. Bit 26,
// its ".u" bit, lies outside the mask, so the .u and plain forms match the same row.
constexpr bool matches(const OpcodeRow& row, InstructionWord word) {
  return (word & row.mask) == row.value;
}

// The row the word matches; nullptr when the word is not an instruction.
const OpcodeRow* find_row(InstructionWord word);
std::optional<Form> find_form(InstructionWord word);

bool is_integer_class(InstructionWord word);
bool is_bitfield_class(InstructionWord word);
bool is_multiply_class(InstructionWord word);
bool is_divide_class(InstructionWord word);
bool is_float_class(InstructionWord word);
bool is_load_store_class(InstructionWord word);
bool is_branch(InstructionWord word);
// This is the same answer as matches(row_of(Form::stop), word), since that row's mask and value
// are both all ones.
constexpr bool is_end_marker(InstructionWord word) { return word == kStopWord; }

// True for a branch whose ".n" bit is set: it executes the next word in its delay slot.
bool is_delayed_branch(InstructionWord word);
// The plain form of a ".n" branch; any other word unchanged.
InstructionWord clear_delayed_bit(InstructionWord word);

// The name of the comparison bit that cmp sets at position b5, or an empty view when it has none.
std::string_view condition_name(unsigned b5);

// The bit that spells ".n" for this branch form (bit 10 for jmp and jsr, bit 26 otherwise).
constexpr std::uint32_t delayed_bit(Form form) {
  // For example, br.n is 0xC0000000 | (1u << 26) = 0xC4000000. ANDed with br's mask 0xF8000000 it
  // still gives 0xC0000000, so the delayed word decodes to the same row. jmp's mask 0xFFFFFBE0
  // likewise leaves bit 10 open.
  return (form == Form::jmp || form == Form::jsr) ? (1u << 10) : (1u << 26);
}

}  // namespace isa
