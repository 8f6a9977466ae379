// The decode cache answers what decoding the word directly answers, whatever other words have
// taken or given up its place since.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "isa/opcode_table.hpp"
#include "sim/pipeline/decode_cache.hpp"

namespace {

// The scoreboard bits of the registers the core's own list names, and the control register's
// when the instruction uses its flags.
std::uint32_t expected_mask(isa::InstructionWord word, const core::RegisterUse& use) {
  const core::RegisterList list = core::registers_that_must_be_free(use);
  std::uint32_t mask = 0;
  for (unsigned i = 0; i < list.count; ++i) {
    if (list.numbers[i] != 0) mask |= 1u << (list.numbers[i] - 1);
  }
  if (core::uses_control_flags(word)) mask |= 1u << 31;
  return mask;
}

TEST(DecodeCache, AgreesWithDirectDecodingForEveryFormAndAfterReplacement) {
  std::mt19937 random(7);
  // 0 and 1 first: a fresh cache's empty entries hold those words.
  std::vector<isa::InstructionWord> words{0, 1};
  // Every form with random fields (doubles, pairs and the control register included), words of
  // no form, and far more words than the cache has places, so that places are taken over.
  for (const isa::OpcodeRow& row : isa::kOpcodeTable) {
    for (int k = 0; k < 40; ++k) words.push_back(row.value | (random() & ~row.mask));
  }
  for (int k = 0; k < 4000; ++k) words.push_back(random());
  sim::DecodeCache cache;
  for (int pass = 0; pass < 2; ++pass) {
    for (const isa::InstructionWord word : words) {
      const sim::DecodedWord& d = cache.decode(word);
      ASSERT_EQ(d.row, isa::find_row(word)) << std::hex << word;
      ASSERT_EQ(d.use, core::register_use(word)) << std::hex << word;
      ASSERT_EQ(d.must_be_free, expected_mask(word, d.use)) << std::hex << word;
    }
  }
}

// Two words of one loop that hash to the same set both stay decoded: with one place per set they
// would take it from each other at every turn (ld r4,r10,0 and cmp r9,r2,r0 did).
TEST(DecodeCache, TwoWordsOfTheSameSetBothStay) {
  const isa::InstructionWord ld = 0x148a0000;
  isa::InstructionWord other = ld + 1;
  while (sim::decode_index(other) != sim::decode_index(ld)) ++other;
  sim::DecodeCache cache;
  const sim::DecodedWord& first = cache.decode(ld);
  const sim::DecodedWord& second = cache.decode(other);
  EXPECT_EQ(first.word, ld);
  EXPECT_EQ(second.word, other);
  EXPECT_EQ(&cache.decode(ld), &first);
  EXPECT_EQ(&cache.decode(other), &second);
}

}  // namespace
