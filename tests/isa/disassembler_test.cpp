// The disassembler's texts and the D listing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "isa/disassembler.hpp"
#include "isa/opcode_table.hpp"
#include "isa/texts.hpp"

using namespace isa;

// Each word is paired with the exact text disassemble returns: the mnemonic, a tab, then the
// operands. Registers print as r and two digits, immediates as unsigned decimals (65535, 65532),
// and branch displacements as signed values (-2, -1). A word that matches no row gives
// texts::kInvalidInstruction, and stop keeps an empty operand field after its two tabs.
TEST(Disassembler, KnownWords) {
  const std::pair<InstructionWord, std::string> cases[] = {
      {0xF4006300, "addu.cio\tr00,r00,r00"},
      {0x6001FFFF, "addu\tr00,r01,65535"},
      {0xD04BFFFE, "bb0\teq,r11,-2"},
      {0xD00BFFFE, "bb0\t00,r11,-2"},
      {0xD1CBFFFE, "bb0\tne,r11,-2"},
      {0xC7FFFFFF, "br.n\t-1"},
      {0x84002820, "fadd.dss\tr00,r00,r00"},
      {0x84000840, "fcvt.ds\tr00,r00"},
      {0x0C000000, "ld.bu\tr00,r00,0"},
      {0xF4000C00, "ld.bu\tr00,r00,r00"},
      {0xF0002600, "st.wt\tr00,r00,r00"},
      {0xF0002200, "st.d.wt\tr00,r00,r00"},
      {0x10000000, "ld.d\tr00,r00,0"},
      {0xF000A805, "rot\tr00,r00,<05>"},
      {0xF0009143, "ext\tr00,r00,10<03>"},
      {0xF000A845, texts::kInvalidInstruction},
      {0x00000000, texts::kInvalidInstruction},
      {0xFFFFFFFF, "stop\t\t"},
      {0xF4227003, "add\tr01,r02,r03"},
      {0x5C211234, "or.u\tr01,r01,4660"},
      {0xF4446D06, "mulu.d\tr02,r04,r06"},
      {0xF0228104, "clr\tr01,r02,08<04>"},
      {0xF0221403, "ld\tr01,r02,r03"},
      {0xF4220803, "ld.hu\tr01,r02,r03"},
      {0x1C640008, "ld.b\tr03,r04,8"},
      {0x0C22FFFC, "ld.bu\tr01,r02,65532"},
      {0xF0A62807, "st.h\tr05,r06,r07"},
      {0xF0222E03, "st.b.wt\tr01,r02,r03"},
      {0x844428A6, "fadd.dsd\tr02,r04,r06"},
      {0x84200882, "fcvt.sd\tr01,r02"},
      {0xDC450003, "bb1.n\teq,r05,3"},
      {0xF400C401, "jmp.n\tr01"},
      {0xF400C802, "jsr\tr02"},
      {0x80200000, "ldcr\tr01"},
      {0x80018000, "stcr\tr01"},
      {0x84003A00, "fcmp.sds\tr00,r00,r00"},
      {0x84202002, "flt.ss\tr01,r02"},
      {0x84202022, "flt.ds\tr01,r02"},
      {0x84204882, "int.sd\tr01,r02"},
      {0xF4000000, "xmem\tr00,r00,r00"},
      {0x7C22FFFF, "cmp\tr01,r02,65535"},
      {0x78220003, "divs\tr01,r02,3"},
      {0xF4006E00, "muls\tr00,r00,r00"},
      {0x4C000001, "mask.u\tr00,r00,1"},
      {0xF4005C00, "or.c\tr00,r00,r00"},
      {0xCC000005, "bsr.n\t5"},
  };
  for (const auto& [word, text] : cases) EXPECT_EQ(disassemble(word), text) << std::hex << word;
}

TEST(Disassembler, NeverOverflowsItsBuffer) {
  std::mt19937 rng(1);
  char buffer[kDisassemblyBuffer + 16];
  for (const OpcodeRow& row : kOpcodeTable) {
    for (int i = 0; i < 5000; ++i) {
      // The buffer is refilled with 'x' before each call, so a text left without its terminator
      // makes strlen run on past kDisassemblyBuffer and fail the check; the 16 spare bytes keep a
      // small overrun inside the array.
      std::memset(buffer, 'x', sizeof buffer);
      // The word keeps row.value on the bits the mask covers and draws every other bit at random,
      // so each form is tried with many operand values.
      disassemble(buffer, row.value | (rng() & ~row.mask));
      // A length below kDisassemblyBuffer means the text and its terminator both fit.
      EXPECT_LT(std::strlen(buffer), kDisassemblyBuffer) << row.name;
    }
  }
}

namespace {

// Answers from two maps: an address with no word reads as 0, which disassembles as an invalid
// instruction, and an address with no label gives nullptr.
class FakeSource : public ListingSource {
 public:
  std::map<Address, InstructionWord> words;
  std::map<Address, std::string> labels;
  InstructionWord peek_word(Address a) const override {
    auto it = words.find(a);
    return it == words.end() ? 0 : it->second;
  }
  const char* label_at(Address a) const override {
    auto it = labels.find(a);
    return it == labels.end() ? nullptr : it->second.c_str();
  }
};

std::string listing(const ListingSource& source, Address start, long count) {
  char* text = nullptr;
  std::size_t size = 0;
  // open_memstream collects the listing in a malloc'd buffer whose text and size are settled by
  // fclose, so the copy comes after it and free releases the buffer.
  std::FILE* out = open_memstream(&text, &size);
  list_instructions(out, source, start, count);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

}  // namespace

// A start of 258 lists from 256, so the start is taken down to a word boundary. The label field is
// 20 columns ('inicio:' plus 13 spaces), and the address is right-aligned in the next 7 (4 spaces,
// then 256).
TEST(Listing, LabelFieldAddressAndText) {
  FakeSource source;
  source.words = {{256, 0x5820000A}, {260, 0xF4416000}};
  source.labels = {{256, "inicio"}};
  EXPECT_EQ(listing(source, 258, 2),
            "inicio:                 256\tor\tr01,r00,10\n"
            "                        260\taddu\tr02,r01,r00\n");
  // A count of zero or below lists nothing.
  EXPECT_EQ(listing(source, 256, 0), "");
  EXPECT_EQ(listing(source, 256, -3), "");
}

// Labels of 25, 19 and 20 characters: a longer one is cut to 20 and loses its colon, 19 leaves
// room for the colon, and exactly 20 leaves none.
TEST(Listing, LongLabelsAreCutToTwentyCharacters) {
  FakeSource source;
  source.words = {{0, 0xFFFFFFFF}, {4, 0xFFFFFFFF}, {8, 0xFFFFFFFF}};
  source.labels = {{0, "abcdefghijklmnopqrstuvwxy"}, {4, "abcdefghijklmnopqrs"},
                   {8, "abcdefghijklmnopqrst"}};
  EXPECT_EQ(listing(source, 0, 3),
            "abcdefghijklmnopqrst      0\tstop\t\t\n"
            "abcdefghijklmnopqrs:      4\tstop\t\t\n"
            "abcdefghijklmnopqrst      8\tstop\t\t\n");
}
