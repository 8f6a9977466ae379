// Sections, symbols, references and the program file.
#include <gtest/gtest.h>

#include "asm/symbols.hpp"
#include "asm/texts.hpp"
#include "assemble_helper.hpp"

using asm_test::assemble;
using asm_test::fatal_output;
namespace texts = assembler::texts;

namespace {

// Returns n lines of "stop"; each assembles to the one word 0xFFFFFFFF, so n lines fill n words of
// a section.
std::string words_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += "stop\n";
  return s;
}

}  // namespace

// The load address is that of the lowest non-empty section, and gaps between sections are filled
// with zero words. In the first case, words sit at 0x100 and 0x104, 0x108 and 0x10C are gaps, and
// the data word is at 0x110, which gives five words.
TEST(ProgramFile, SectionsAreWrittenInAddressOrderWithZeroGaps) {
  const struct {
    const char* source;
    std::uint32_t load_address;
    std::vector<std::uint32_t> words;
  } cases[] = {
      {"org 0x100\nstop\nstop\norg 0x110\ndata 0x11",
       0x100,                                                {0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0x11000000}},
      {"org 0x110\ndata 0x11\norg 0x100\nstop",       0x100, {0xFFFFFFFF, 0, 0, 0, 0x11000000}         },
      {"org 0x100\norg 0x200\nstop",                  0x200, {0xFFFFFFFF}                              }, // the empty section is dropped
      {"stop\norg 8\nstop",                           0,     {0xFFFFFFFF, 0, 0xFFFFFFFF}               }, // words before any org start at 0
      {"org 0x40\nstop\norg 0x40\n",                  0x40,  {0xFFFFFFFF}                              },
  };
  // A newline is appended so that the last statement of each source ends its line.
  for (const auto& c : cases) {
    const auto run = assemble(std::string(c.source) + "\n");
    ASSERT_EQ(run.status, 0) << c.source << run.out << run.err;
    const auto program = run.program();
    ASSERT_TRUE(program) << c.source;
    EXPECT_EQ(program->header.load_address, c.load_address) << c.source;
    EXPECT_EQ(program->header.code_size, 4 * c.words.size()) << c.source;
    EXPECT_EQ(program->words, c.words) << c.source;
    // With no labels, the file holds only the 32-byte header and the code words, and header bytes
    // 16 to 31 must all be zero.
    EXPECT_EQ(run.file->size(), 32 + 4 * c.words.size()) << c.source;
    EXPECT_TRUE(std::all_of(run.file->begin() + 16, run.file->begin() + 32,
                            [](unsigned char b) { return b == 0; }));
  }
}

TEST(ProgramFile, HeaderAndLabelTable) {
  // "-e Loop" sets the entry to the second word, 0x104. Because case counts, loop and Loop are two
  // different labels.
  const auto run =
      assemble("org 0x100\nloop: stop\nLoop: stop\nloop2: stop\nunused: data 1\n", {"-e", "Loop"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto program = run.program();
  ASSERT_TRUE(program);
  EXPECT_EQ(program->header.load_address, 0x100u);
  EXPECT_EQ(program->header.entry_address, 0x104u);
  // Sixteen bytes make four words: three stop and one data.
  EXPECT_EQ(program->header.code_size, 16u);
  // Each name takes its length plus one byte (loop 5, Loop 5, loop2 6, unused 7), and each of the
  // four labels adds a four-byte address, for 39 in all.
  EXPECT_EQ(program->header.label_table_size, 5u + 5 + 6 + 7 + 4 * 4);
  const std::vector<std::pair<std::string, std::uint32_t>> labels = {
      {"loop",   0x100},
      {"Loop",   0x104},
      {"loop2",  0x108},
      {"unused", 0x10C}
  };
  EXPECT_EQ(program->labels, labels);
}

// When a source places no word, the run still succeeds and reports success, but no program file is
// written.
TEST(ProgramFile, NothingPlacedWritesNoFile) {
  for (const char* source : {"; only a comment\n\n", "org 0x100\n", ""}) {
    const auto run = assemble(source);
    EXPECT_EQ(run.status, 0) << source;
    EXPECT_NE(run.out.find("Programa generado correctamente"), std::string::npos) << source;
    EXPECT_FALSE(run.file) << source;
  }
}

TEST(ProgramFile, OverlappingSectionsFail) {
  // The eight words from org 0 cover addresses 0 to 31, so "org 16" places a word over one already
  // written.
  const auto run = assemble("org 0\n" + words_of(8) + "org 16\nstop\n");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err,
            "procasm-ERROR: Hay direcciones solapadas alrededor de la posicion 16\n"
            "procasm-ERROR: No pude generar programa\n");
  EXPECT_FALSE(run.file);
}

TEST(ProgramFile, ThirtySectionsAtMost) {
  std::string source;
  // Thirty sections at 0, 8, ..., 232 are accepted. A thirty-first org fails with kOrgFailed,
  // whose first two characters become "procasm", and no temporary file may remain.
  for (int i = 0; i < 30; ++i) source += "org " + std::to_string(i * 8) + "\nstop\n";
  EXPECT_EQ(assemble(source).status, 0);
  const auto run = assemble(source + "org 0x400\nstop\n");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, std::string(texts::kOrgFailed).replace(0, 2, "procasm"));
  EXPECT_TRUE(asm_test::leftover_temp_files().empty());
}

TEST(ProgramFile, LargeSectionsCrossTheWordBuffer) {
  // 2048 words fill the section buffer once; fix-ups land in the second block too.
  std::string source = "br end\n" + words_of(3000) + "end: br start\nstart: stop\n";
  const auto run = assemble(source, {"-e", "end"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto words = run.words();
  ASSERT_EQ(words.size(), 3003u);
  // The forward displacement of 3001 words goes in the low bits. The second br, at 3001, jumps one
  // word ahead. The entry is 3001 × 4 = 12004.
  EXPECT_EQ(words[0], 0xC0000000u | 3001);
  EXPECT_EQ(words[3001], 0xC0000001u);
  EXPECT_EQ(run.program()->header.entry_address, 3001u * 4);
}

TEST(Symbols, FourteenCharactersMakeAName) {
  EXPECT_TRUE(assembler::same_symbol("abcdefghijklmnop", "abcdefghijklmnoq"));
  EXPECT_TRUE(assembler::same_symbol("abcdefghijklmnX", "abcdefghijklmnY"));
  EXPECT_FALSE(assembler::same_symbol("loop", "Loop"));
  EXPECT_FALSE(assembler::same_symbol("loop", "loop2"));
  // Referenced by a name that differs after 14 characters, the label is found.
  const auto run = assemble("abcdefghijklmnop: br abcdefghijklmnoq\n");
  EXPECT_EQ(run.words(), (std::vector<std::uint32_t>{0xC0000000}));
  EXPECT_EQ(run.program()->labels.at(0).first, "abcdefghijklmnop");
}

TEST(Symbols, BranchDistances) {
  // The 131064 reserved bytes are 32766 words, so far is word 32767 and its displacement 0x7FFF
  // fits. Four more bytes push far to 32768, which is out of range.
  const std::string ahead_ok = "bb0 0, r1, far\nres 131064\nfar: stop\n";   // 32767 words
  const std::string ahead_bad = "bb0 0, r1, far\nres 131068\nfar: stop\n";  // 32768 words
  const auto ok = assemble(ahead_ok);
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
  EXPECT_EQ(ok.words().at(0), 0xD0017FFFu);
  const auto bad = assemble(ahead_bad);
  EXPECT_EQ(bad.status, 255);
  // Found when the pending reference is resolved: the line reached at the end of the input.
  EXPECT_EQ(bad.out,
            "procasm-INFO: Compilando prog.s ...\nprocasm-INFO: Compiladas 3 lineas\n"
            "procasm-ERROR: prog.s(3) - Desplazamiento fuera de rango\n");
  // far is at word 0, and the branch follows 32768 reserved words at word 32769, so its
  // displacement is -32769.
  const auto back = assemble("far: stop\nres 131072\nbb0 0, r1, far\n");  // -32769 words
  EXPECT_EQ(back.out, fatal_output(3, texts::kDisplacementRange));
}

TEST(Symbols, LabelWarningsKeepParsingAndStopTheProgram) {
  const auto twice = assemble("a: stop\nb: stop\na: stop\nbr a\n");
  EXPECT_EQ(twice.status, 255);
  EXPECT_EQ(twice.err, "procasm-WARNING: Linea 3 (2): El simbolo ya esta definido (a)\n");
  EXPECT_EQ(twice.out,
            "procasm-INFO: Compilando prog.s ...\nprocasm-INFO: Compiladas 4 lineas\n"
            "procasm-INFO: Programa no generado\n");
  EXPECT_FALSE(twice.file);

  // Only the first undefined label found from the end is reported.
  const auto undefined = assemble("br one\nbr two\nstop\n");
  EXPECT_EQ(undefined.status, 255);
  EXPECT_EQ(undefined.err, "procasm-WARNING: Linea 3 (3): El simbolo no esta definido (two)\n");
}

TEST(Symbols, PendingReferencesNeedFixupRoom) {
  std::string source;
  for (int i = 0; i < 2049; ++i) source += "br end\n";
  source += "end: stop\n";
  const auto run = assemble(source);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "procasm-WARNING: Linea 2050 (1): La tabla de simbolos esta llena (end)\n");
  EXPECT_TRUE(assemble(source.substr(std::string("br end\n").size())).status == 0);
}

TEST(Symbols, DisplacementThatIsNotWholeWords) {
  // fixup_value is called directly, with errors going to a temporary file. A displacement of 6
  // bytes is not whole words, so it gives no value and clears program_ok. -8 bytes is -2 words in
  // 26 bits, giving 0x3FFFFFE, and high16 keeps the upper half, 0x1234.
  assembler::Assembly assembly;
  std::FILE* err = std::tmpfile();
  assembly.err = err;
  EXPECT_FALSE(assembler::fixup_value(assembly, "x", 6, assembler::FixupKind::displacement26, 0));
  EXPECT_FALSE(assembly.program_ok);
  EXPECT_EQ(*assembler::fixup_value(assembly, "x", -8, assembler::FixupKind::displacement26, 0),
            0x3FFFFFEu);
  EXPECT_EQ(*assembler::fixup_value(assembly, "x", 0x12345678, assembler::FixupKind::high16, 0),
            0x1234u);
  std::fclose(err);
}

// A branch in the delay slot of a ".n" branch has no defined effect: the assembler warns and
// still writes the program. Only the word right after a ".n" branch is its delay slot.
TEST(Symbols, BranchInADelaySlotWarnsAndTheProgramIsGenerated) {
  const std::string warning =
      "procasm-WARNING: Linea 2: salto en la ranura de retardo de otro salto, de efecto "
      "indefinido\n";
  const struct {
    const char* source;
    bool warns;
  } cases[] = {
      {"a: bb1.n 0, r2, a\nbr a\nstop\n", true},
      {"jmp.n (r1)\njsr (r2)\nstop\n", true},
      {"a: br.n a\nbsr.n a\nadd r1, r1, 1\nstop\n", true},
      {"a: br.n a\nadd r1, r1, 1\nbr a\nstop\n", false},
      {"a: br a\nbr a\nstop\n", false},
      {"a: br.n a\ndata 1\nbr a\nstop\n", false},
      {"a: br.n a\norg 100\nbr a\nstop\n", false},
  };
  // A warning is expected only when the word right after a ".n" branch is itself a branch. A data
  // word, a non-branch instruction or an org in between removes that adjacency.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const auto run = assemble(c.source);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.warns ? warning : "");
    EXPECT_TRUE(run.file);
  }
}
