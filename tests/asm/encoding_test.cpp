// Source text to instruction and data words, and the operand checks that stop a run.
#include <gtest/gtest.h>

#include "asm/texts.hpp"
#include "assemble_helper.hpp"

using asm_test::assemble;
using asm_test::fatal_output;
namespace texts = assembler::texts;

namespace {

// A source line without its newline, and the exact code image expected from it.
struct WordCase {
  const char* source;
  std::vector<std::uint32_t> words;
};

// Adds the newline to each source. Every case must assemble with status 0 and give exactly these
// words, with the same options for all cases.
void expect_words(const std::vector<WordCase>& cases,
                  const std::vector<std::string>& options = {}) {
  for (const auto& c : cases) {
    const auto run = assemble(std::string(c.source) + "\n", options);
    EXPECT_EQ(run.status, 0) << c.source << "\n" << run.out << run.err;
    EXPECT_EQ(run.words(), c.words) << c.source;
  }
}

}  // namespace

// Worked examples: "add r1, r2, 4294967295" and "add r1, r2, 0xFFFF" both give 0x7022FFFF, the low
// 16 bits. "br 0x3FFFFFF" equals "br -1". "r07" is register 7 and "010" is ten (0x000A), not
// eight. Spaces between suffixes, as in "st .b .wt", encode like "st.b.wt".
TEST(Encoding, EveryFormAndSuffix) {
  expect_words({
      {"add r1, r2, r3", {0xF4227003}},
      {"add.cio r1, r2, r3", {0xF4227303}},
      {"add.ci r1, r2, r3", {0xF4227203}},
      {"subu.co r1, r2, r3", {0xF4226503}},
      {"or.u r1, r1, high(0x12345678)", {0x5C211234}},
      {"or r1, r0, low(0x12345678)", {0x58205678}},
      {"and.c r1, r2, r3", {0xF4224403}},
      {"xor.u r1, r2, 7", {0x54220007}},
      {"mask r1, r2, 65535", {0x4822FFFF}},
      {"mask.u r1, r2, 1", {0x4C220001}},
      {"mulu.d r2, r4, r6", {0xF4446D06}},
      {"mulu r2, r4, 6", {0x6C440006}},
      {"divu.d r2, r4, r6", {0xF4446906}},
      {"muls r1, r2, r3", {0xF4226E03}},
      {"divs r1, r2, -2", {0x7822FFFE}},
      {"cmp r1, r2, r3", {0xF4227C03}},
      {"cmp r1, r2, 0xFFFF", {0x7C22FFFF}},
      {"clr r1, r2, 8<4>", {0xF0228104}},
      {"mak r1, r2, r3", {0xF422A003}},
      {"extu r1, r2, 0x1f<0>", {0xF0229BE0}},
      {"rot r1, r2, <5>", {0xF022A805}},
      {"rot r1, r2, r3", {0xF422A803}},
      {"ld r1, r2, r3", {0xF0221403}},
      {"ld.hu r1, r2, r3", {0xF4220803}},
      {"ld.bu r1, r2, r3", {0xF4220C03}},
      {"ld.d r1, r2, r3", {0xF0221003}},
      {"ld.b r3, r4, 8", {0x1C640008}},
      {"ld.bu r1, r2, -4", {0x0C22FFFC}},
      {"ld.hu r1, r2, 2", {0x08220002}},
      {"ld r1, r2, 4", {0x14220004}},
      {"st r1, r2, 4", {0x24220004}},
      {"st.d r1, r2, 0", {0x20220000}},
      {"st.h r5, r6, r7", {0xF0A62807}},
      {"st.wt r1, r2, r3", {0xF0222603}},
      {"st.b.wt r1, r2, r3", {0xF0222E03}},
      {"st .b .wt r1, r2, r3", {0xF0222E03}},
      {"xmem r1, r2, r3", {0xF4220003}},
      {"fadd.dsd r2, r4, r6", {0x844428A6}},
      {"fsub.sss r1, r2, r3", {0x84223003}},
      {"fmul.ddd r1, r2, r3", {0x842202A3}},
      {"fdiv.sds r1, r2, r3", {0x84227203}},
      {"fcmp.sdd r1, r2, r3", {0x84223A83}},
      {"fcvt.sd r1, r2", {0x84200882}},
      {"fcvt.ds r1, r2", {0x84200822}},
      {"flt.ds r1, r2", {0x84202022}},
      {"flt.ss r1, r2", {0x84202002}},
      {"int.sd r1, r2", {0x84204882}},
      {"bb1.n eq, r5, 3", {0xDC450003}},
      {"bb0 0, r5, -1", {0xD005FFFF}},
      {"bb0 he, r5, 0", {0xD1C50000}},
      {"br -1", {0xC3FFFFFF}},
      {"br 2", {0xC0000002}},
      {"br 0x3FFFFFF", {0xC3FFFFFF}},
      {"bsr.n 1", {0xCC000001}},
      {"jmp.n (r1)", {0xF400C401}},
      {"jsr (r31)", {0xF400C81F}},
      {"ldcr r1", {0x80200000}},
      {"stcr r1", {0x80018000}},
      {"stop", {0xFFFFFFFF}},
      {"add r1,r2,-32768", {0x70228000}},
      {"add r1, r2, 0xFFFF", {0x7022FFFF}},
      {"add r1, r2, 4294967295", {0x7022FFFF}},
      {"and r1, r2, 65535", {0x4022FFFF}},
      {"add r07, r2, 010", {0x70E2000A}},
  });
}

// Strings fill words four bytes at a time, left byte first, with zeros after the last. An empty
// string adds no word. "res 12" gives three zero words, while "res -4" adds none. Labels named
// "Add" and "r32" are accepted here, though "add" and "r3" are syntax errors below.
TEST(Encoding, DataAndReserve) {
  expect_words({
      {"data 1", {0x01000000}},
      {"data 0x11223344, -1", {0x44332211, 0xFFFFFFFF}},
      {"data \"AB\"", {0x41420000}},
      {"data \"abcd\"", {0x61626364}},
      {"data \"abcde\"", {0x61626364, 0x65000000}},
      {"data \"\"", {}},
      {R"(data "\n\r\t\b\0\\\q")", {0x0A0D0908, 0x005CFF00}},
      {R"(data "a\")", {0x61FF0000}},
      {"data \"a;b\"", {0x613B6200}},
      {"res 12", {0, 0, 0}},
      {"res -4 stop", {0xFFFFFFFF}},
      {"L1: add r1, r2, r3 L2: sub r4, r5, 1", {0xF4227003, 0x74850001}},
      {"Add: stop r32: stop", {0xFFFFFFFF, 0xFFFFFFFF}},
  });
  // With "-m b", "data 1" gives the word 0x00000001 instead of 0x01000000. Strings come out the
  // same either way.
  expect_words({{"data 1", {0x00000001}}, {"data \"AB\"", {0x41420000}}}, {"-m", "b"});
}

// Branch offsets count words from the branch itself. "br done" at byte 0 to done at byte 12 gives
// 3, and "br back" at byte 8 to byte 0 gives -2 (0x3FFFFFE). In the second case T sits at byte 8,
// so low(T) is 8 and high(T) is 0.
TEST(Encoding, LabelOperands) {
  expect_words({
      {"L: bb1 eq, r5, L", {0xD8450000}},
      // Statements share a line; a label can only start one (the preprocessor takes the text
      // before the first ":" of a line as its label).
      {"or r1, r0, low(T) or.u r1, r1, high(T)\nT: stop", {0x58200008, 0x5C210000, 0xFFFFFFFF}},
      {"br done\nstop\nstop\ndone: stop", {0xC0000003, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"back: stop\nstop\nbr back", {0xFFFFFFFF, 0xFFFFFFFF, 0xC3FFFFFE}},
  });
}

// T ends up at byte 0x12344, so low(T) is 0x2344 and high(T) is 0x0001. The image holds 0x12344 /
// 4 + 1 words, every word up to and including T's stop.
TEST(Encoding, LowAndHighOfAForwardLabel) {
  const auto run = assemble("or r1, r0, low(T)\nor.u r1, r1, high(T)\norg 0x12344\nT: stop\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto words = run.words();
  ASSERT_EQ(words.size(), 0x12344u / 4 + 1);
  EXPECT_EQ(words[0], 0x58202344u);
  EXPECT_EQ(words[1], 0x5C210001u);
  EXPECT_EQ(words.back(), 0xFFFFFFFFu);
}

// The expected standard error, empty unless the case names it.
struct ErrorCase {
  const char* source;
  int line;
  std::string message;
  std::string err = "";
};

TEST(Encoding, OperandChecksStopTheRun) {
  const std::string s16 = texts::kRangeSigned16Dec;
  const ErrorCase cases[] = {
      {"and r1, r2, 65536", 1, texts::kRangeUnsigned16},
      {"and r1, r2, -1", 1, texts::kRangeUnsigned16},
      {"add r1, r2, 32768", 1, s16, "procasm-ERROR: [$1=32768]\n"},
      {"ld r1, r2, -32769", 1, s16, "procasm-ERROR: [$1=-32769]\n"},
      {"add r1, r2, 0x10000", 1, texts::kRangeSigned16Hex},
      {"br -33554432", 1, texts::kRangeSigned26Dec},
      {"br 0x4000000", 1, texts::kRangeSigned26Hex},
      {"bb1 zz, r5, 0", 1, "(zz) Condici\363n desconocida"},
      {"bb1 32, r5, 0", 1, texts::kRangeUnsigned5},
      {"clr r1, r2, 32<0>", 1, texts::kRangeUnsigned5},
      {"res 10", 1, texts::kReserveAlignment},
      {"fcmp.dss r1, r2, r3", 1, texts::kDestinationPrecision},
      {"fcvt.ss r1, r2", 1, texts::kIncompatiblePrecisions},
      {"flt.sd r1, r2", 1, texts::kSourcePrecision},
      {"int.ds r1, r2", 1, texts::kDestinationPrecision},
      {"stop\nadd r1,\n r2,\n 40000", 4, s16, "procasm-ERROR: [$1=40000]\n"},
  };
  for (const auto& c : cases) {
    const auto run = assemble(std::string(c.source) + "\n");
    EXPECT_EQ(run.status, 255) << c.source;
    EXPECT_EQ(run.out, fatal_output(c.line, c.message)) << c.source;
    EXPECT_EQ(run.err, c.err) << c.source;
    EXPECT_FALSE(run.file) << c.source;
  }
}

TEST(Encoding, SyntaxErrors) {
  const std::pair<const char*, int> cases[] = {
      {"L1:", 2},  // the error is found at the end of the input, after the last newline
      {"L1: L2: add r1,r2,r3", 1},
      {"L1: org 0x100", 1},
      {"add: stop", 1},
      {"r3: stop", 1},
      {"ld r1, r2, label", 1},
      {"mask r1, r2, r3", 1},
      {"muls r1, r2, 3", 1},
      {"addu.u r1, r2, 3", 1},
      {"st.bu r1, r2, 0", 1},
      {"add.ci r1, r2, 3", 1},
      {"and.u r1, r2, r3", 1},
      {"st.wt r1, r2, 0", 1},
      {"fadd r1, r2, r3", 1},
      {"fcvt.sss r1, r2", 1},
      {"rot r1, r2, 3<4>", 1},
      {"clr r1, r2, <4>", 1},
      {"add r1, r2, low(5)", 1},
      {"jmp r1", 1},
      {"add r1,r2,- 5", 1},
      {"data \"ab\", 1", 1},
      {"stop\n\nstop $", 3},
      {"ADD r1, r2, r3", 1},
      // The preprocessor ends the last line with a newline, so the comment takes it with it and
      // the statement is found unfinished on the line after.
      {"add r1, r2 ; no newline at the end", 2},
  };
  for (const auto& [source, line] : cases) {
    // Only the case whose text contains "no newline" is assembled without the added final newline.
    const bool newline = std::string_view(source).find("no newline") == std::string_view::npos;
    const auto run = assemble(std::string(source) + (newline ? "\n" : ""));
    EXPECT_EQ(run.status, 255) << source;
    EXPECT_EQ(run.out, fatal_output(line, texts::kSyntaxError)) << source;
  }
}

// "org 6" is taken as 4, with a message on stderr but status 0. So L, after one stop at byte 0,
// has the value 4.
TEST(Encoding, OrgNotOnAWordBoundaryIsCorrected) {
  const auto run = assemble("stop\norg 6\nL: stop\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "procasm-INFO: El operando de ORG debe estar alineado a palabra (2).\nSe asume 4.\n");
  ASSERT_TRUE(run.program());
  EXPECT_EQ(run.program()->labels, (decltype(run.program()->labels){{"L", 4}}));
}
