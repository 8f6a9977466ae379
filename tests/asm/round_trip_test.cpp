// The disassembler's text of a word, assembled again, gives the same word.
#include <gtest/gtest.h>

#include <random>

#include "asm/texts.hpp"
#include "assemble_helper.hpp"
#include "isa/disassembler.hpp"
#include "isa/opcode_table.hpp"

using namespace isa;

namespace {

bool has_signed_immediate(const OpcodeRow& row) {
  return row.operands == Operands::rd_rs1_imm16 &&
         (row.mnemonic == Mnemonic::add || row.mnemonic == Mnemonic::sub ||
          row.mnemonic == Mnemonic::cmp || row.mnemonic == Mnemonic::divs ||
          row.mnemonic == Mnemonic::ld || row.mnemonic == Mnemonic::st);
}

bool is_float(const OpcodeRow& row) {
  return row.unit_class == UnitClass::floating || row.form == Form::fmul || row.form == Form::fdiv;
}

// A random word of the row. Fields the text cannot show are made to read as the text does: a
// precision of 2 or 3 prints as "d" (1), and int does not show rs1.
InstructionWord random_word(const OpcodeRow& row, std::mt19937& rng) {
  InstructionWord w = row.value | (static_cast<InstructionWord>(rng()) & ~row.mask);
  if (is_float(row)) {
    for (const Field f : {kTd, kT1, kT2}) w = place(w, f, field(w, f) != 0 ? 1 : 0);
  }
  if (row.form == Form::int_) w = place(w, kRs1, 0);
  return w;
}

// Texts that are not assembly for the same word: jmp and jsr show rs2 without the parentheses
// the assembler wants, b5 = 14 shows as "ne" (which assembles as bit 3), and fcvt with equal
// precisions has no precision suffix of the assembler.
bool text_is_assembly(const OpcodeRow& row, InstructionWord w) {
  if (row.form == Form::jmp || row.form == Form::jsr) return false;
  if ((row.form == Form::bb0 || row.form == Form::bb1) && b5(w) == 14) return false;
  if (row.form == Form::fcvt && td(w) == t2(w)) return false;
  return true;
}

// Texts the assembler refuses with a range message: a signed immediate shown above 32767, a
// branch displacement of -2^25.
const char* refusal(const OpcodeRow& row, InstructionWord w) {
  if (has_signed_immediate(row) && imm16(w) > 32767) return assembler::texts::kRangeSigned16Dec;
  if ((row.form == Form::br || row.form == Form::bsr) && d26(w) == -33554432)
    return assembler::texts::kRangeSigned26Dec;
  return nullptr;
}

}  // namespace

TEST(RoundTrip, EveryRowWithRandomFields) {
  std::mt19937 rng(88110);
  for (const OpcodeRow& row : kOpcodeTable) {
    std::string source;
    std::vector<InstructionWord> expected;
    std::vector<InstructionWord> refused;
    for (int i = 0; i < 200; ++i) {
      const InstructionWord w = random_word(row, rng);
      ASSERT_EQ(find_row(w), &row) << std::hex << w;
      if (!text_is_assembly(row, w)) continue;
      if (refusal(row, w) != nullptr) {
        if (refused.size() < 3) refused.push_back(w);
        continue;
      }
      source += disassemble(w) + "\n";
      expected.push_back(w);
    }
    const auto run = asm_test::assemble(source);
    ASSERT_EQ(run.status, 0) << row.name << "\n" << run.out << run.err;
    EXPECT_EQ(run.words(), expected) << row.name;
    for (const InstructionWord w : refused) {
      const auto rejected = asm_test::assemble(disassemble(w) + "\n");
      EXPECT_EQ(rejected.out, asm_test::fatal_output(1, refusal(row, w))) << disassemble(w);
    }
  }
}

TEST(RoundTrip, ExtremeBranchDisplacement) {
  // The one d26 value whose text the assembler refuses.
  const InstructionWord w = 0xC2000000;
  ASSERT_EQ(d26(w), -33554432);
  EXPECT_EQ(asm_test::assemble(disassemble(w) + "\n").out,
            asm_test::fatal_output(1, assembler::texts::kRangeSigned26Dec));
}
