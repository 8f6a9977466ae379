// The opcode table: rows never overlap, lookups agree with a plain scan, known words classify.
#include <gtest/gtest.h>

#include <random>

#include "isa/opcode_table.hpp"

using namespace isa;

namespace {

// The reference lookup: every row, in order, no index.
std::vector<const OpcodeRow*> all_matches(InstructionWord word) {
  // Every matching row is collected, so an overlap shows up as more than one entry where find_row
  // could return only one.
  std::vector<const OpcodeRow*> found;
  for (const OpcodeRow& row : kOpcodeTable)
    if (matches(row, word)) found.push_back(&row);
  return found;
}

}  // namespace

// The first kFormCount rows each sit at the index of their own form, so a row can be reached by
// its Form value. No row's value sets a bit outside its mask.
TEST(OpcodeTable, RowsAreWellFormedAndInFormOrder) {
  for (int i = 0; i < kFormCount; ++i) {
    const OpcodeRow& row = kOpcodeTable[i];
    EXPECT_EQ(static_cast<int>(row.form), i) << row.name;
    EXPECT_EQ(0u, row.value & ~row.mask) << row.name;
  }
}

TEST(OpcodeTable, NoWordMatchesTwoRows) {
  for (const OpcodeRow& a : kOpcodeTable) {
    for (const OpcodeRow& b : kOpcodeTable) {
      if (&a == &b) continue;
      // Some word matches both rows exactly when they agree on every bit both masks test.
      EXPECT_NE(0u, (a.value ^ b.value) & a.mask & b.mask) << a.name << " / " << b.name;
    }
  }
}

// Random words, and words built from each row with random free bits, against the plain scan.
TEST(OpcodeTable, LookupAgreesWithScanOnRandomWords) {
  // A fixed seed gives every run the same words.
  std::mt19937 rng(88110);
  auto check = [](InstructionWord w) {
    const auto found = all_matches(w);
    // ASSERT inside the lambda returns only from this call: on an overlap, the find_row comparison
    // is skipped for that word and the loop goes on.
    ASSERT_LE(found.size(), 1u) << std::hex << w;
    // find_row must return the one row the scan found, or nullptr when the scan found none.
    EXPECT_EQ(find_row(w), found.empty() ? nullptr : found[0]) << std::hex << w;
  };
  for (int i = 0; i < 1'000'000; ++i) check(rng());
  for (const OpcodeRow& row : kOpcodeTable) {
    for (int i = 0; i < 2000; ++i) {
      const InstructionWord w = row.value | (rng() & ~row.mask);
      check(w);
      // Besides agreeing with the scan, a word built from a row must land on that very row.
      EXPECT_EQ(find_row(w), &row) << std::hex << w;
    }
  }
}

TEST(OpcodeTable, KnownWordsClassify) {
  struct Case {
    InstructionWord word;
    // std::nullopt stands for a word of no form, which find_form reports as an empty optional.
    std::optional<Form> form;
  };
  const Case cases[] = {
      {0x00000000, std::nullopt},   {0x04000000, std::nullopt},  {0xF4004020, std::nullopt},
      {0xF4004400, Form::and_reg},  {0xF000A820, std::nullopt},  {0xF000A020, Form::mak_imm},
      {0x84003820, std::nullopt},   {0x84010800, std::nullopt},  {0x84014800, Form::int_},
      {0xF0001200, std::nullopt},   {0xF0002600, Form::st_reg},  {0xF0002200, Form::st_reg},
      {0x80200000, Form::ldcr},     {0x80208000, std::nullopt},  {0x80018000, Form::stcr},
      {0xC4000000, Form::br},       {0xC3FFFFFF, Form::br},      {0xF400C401, Form::jmp},
      {0xFFFFFFFE, std::nullopt},   {0xFFFFFFFF, Form::stop},    {0x84000840, Form::fcvt},
      {0x840028E0, Form::fadd},     {0x0C000000, Form::ldu_imm}, {0xF4000C00, Form::ldu_reg},
  };
  for (const Case& c : cases) EXPECT_EQ(find_form(c.word), c.form) << std::hex << c.word;
}

TEST(OpcodeTable, ClassTests) {
  EXPECT_TRUE(is_integer_class(0x80200000));
  EXPECT_TRUE(is_bitfield_class(0xF000A020));
  EXPECT_TRUE(is_multiply_class(0x84000000));
  EXPECT_TRUE(is_divide_class(0x84007000));
  EXPECT_TRUE(is_float_class(0x84004800));
  EXPECT_TRUE(is_load_store_class(0xF4000000));
  EXPECT_TRUE(is_branch(0xF400C800));
  EXPECT_TRUE(is_end_marker(0xFFFFFFFF));
  EXPECT_FALSE(is_end_marker(0xFFFFFFFE));
  EXPECT_FALSE(is_integer_class(0x00000000));
  EXPECT_FALSE(is_branch(0x84000000));
}

TEST(OpcodeTable, DelayedBranches) {
  EXPECT_TRUE(is_delayed_branch(0xF400C401));
  // The delayed bit differs by 0x400 in the jmp word and by 0x04000000 in the br and bb1 words
  // below.
  EXPECT_EQ(clear_delayed_bit(0xF400C401), 0xF400C001u);
  EXPECT_TRUE(is_delayed_branch(0xC4000000));
  EXPECT_EQ(clear_delayed_bit(0xC4000000), 0xC0000000u);
  EXPECT_TRUE(is_delayed_branch(0xDC450003));
  EXPECT_EQ(clear_delayed_bit(0xDC450003), 0xD8450003u);
  EXPECT_FALSE(is_delayed_branch(0xC0000000));
  EXPECT_FALSE(is_delayed_branch(0xF400C001));
  // Not a branch: bit 26 is ".u" of or.u, which must stay.
  EXPECT_FALSE(is_delayed_branch(0x5C211234));
  // A word that is no branch comes back unchanged.
  EXPECT_EQ(clear_delayed_bit(0x5C211234), 0x5C211234u);
}

TEST(OpcodeTable, BranchDisplacements) {
  // d26 sign-extends the low 26 bits: 0x3FFFFFF gives -1, bit 25 alone gives -(2^25), and
  // 0x1FFFFFF gives the largest positive value.
  EXPECT_EQ(d26(0xC3FFFFFF), -1);
  EXPECT_EQ(d26(0xC2000000), -(1 << 25));
  EXPECT_EQ(d26(0xC1FFFFFF), (1 << 25) - 1);
  // d16 does the same on the low 16 bits: 0xFFFE gives -2, and 0x7FFF stays 32767.
  EXPECT_EQ(d16(0xD04BFFFE), -2);
  EXPECT_EQ(d16(0xD04B7FFF), 32767);
}

TEST(OpcodeTable, ConditionNames) {
  // Values 2 and 3 give eq and ne, 14 also gives ne and 15 gives nh; 0, 1, 16 and 31 give an empty
  // name.
  EXPECT_EQ(condition_name(2), "eq");
  EXPECT_EQ(condition_name(3), "ne");
  EXPECT_EQ(condition_name(14), "ne");
  EXPECT_EQ(condition_name(15), "nh");
  for (unsigned b : {0u, 1u, 16u, 31u}) EXPECT_TRUE(condition_name(b).empty()) << b;
}
