// IFDEF, IFNDEF, ELSE, ENDIF, DEFINE and UNDEF.
#include <string>

#include "preproc/preproc_fixture.hpp"

namespace preproc_test {
namespace {

using Conditions = PreprocTest;

TEST_F(Conditions, BranchesBecomeEmptyLines) {
  const std::string source = "IFDEF DEBUG\nin debug\nELSE\nin release\nENDIF\nafter\n";
  // Every source line yields one output line.
  RunResult r = preprocess(source);
  EXPECT_EQ(r.output, ";#line 1 src.s\n\n\n\nin release\n\nafter\n");
  // -D defines DEBUG before the source is read, which flips which branch is shown.
  r = preprocess(source, {"-D", "DEBUG"});
  EXPECT_EQ(r.output, ";#line 1 src.s\n\nin debug\n\n\n\nafter\n");
  // A trailing comment after the symbol and blanks around ENDIF are both accepted.
  r = preprocess("IFNDEF DEBUG ; comment\nno debug\n  ENDIF  \n");
  EXPECT_EQ(r.output, ";#line 1 src.s\n\nno debug\n\n");
}

TEST_F(Conditions, FalseBlocksHideEverythingButConditions) {
  // Inside a false block nested conditions still count, and nothing else acts: no ERROR, no
  // INCLUDE of a missing file, no DEFINE, no macro definition.
  RunResult r = preprocess(
      "IFDEF X\n"
      "IFDEF A\nin A\nELSE\nnot A\nENDIF\n"
      "ERROR boom\nINCLUDE missing.s\nDEFINE Y\nM: MACRO(a)\nENDMACRO\nENDMACRO\n"
      "ENDIF\n"
      "IFDEF Y\ny\nENDIF\n"
      "M(1)\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  // Of the 17 source lines, the 16 in and around the false block come out empty. The extra
  // ENDMACRO raises nothing, Y stays undefined, and M(1) is copied as plain text because M was
  // never defined.
  EXPECT_EQ(r.output, ";#line 1 src.s\n" + std::string(16, '\n') + "M(1)\n");
}

TEST_F(Conditions, DefineUndefAndLabels) {
  // A label before DEFINE does not keep the directive from acting.
  RunResult r = preprocess(
      "L1: DEFINE X\nIFDEF X\nx on\nENDIF\n"
      "UNDEF X\nIFDEF X\nx still on\nENDIF\n"
      "DEFINE X\nIFNDEF X\nx off\nELSE\nx back\nENDIF\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ";#line 1 src.s\n\n\nx on\n" + std::string(9, '\n') + "x back\n\n");
}

TEST_F(Conditions, Limits) {
  std::string nested;
  for (int i = 0; i < 64; ++i) nested += "IFNDEF X\n";
  std::string closed = nested + "in\n";
  for (int i = 0; i < 64; ++i) closed += "ENDIF\n";
  RunResult r = preprocess(closed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ";#line 1 src.s\n" + std::string(64, '\n') + "in\n" + std::string(64, '\n'));

  r = preprocess(nested + "IFDEF X\n");
  EXPECT_EQ(r.errors, stop_at(65, "src.s", "Demasiados IFDEF anidados"));

  std::string defines;
  for (int i = 0; i < 64; ++i) defines += numbered("DEFINE D", i, "\n");
  // 64 symbols fill the table, and UNDEF D0 frees a place so D64 fits. The 67 empty lines are the
  // 64 DEFINEs plus UNDEF, DEFINE and IFDEF.
  r = preprocess(defines + "UNDEF D0\nDEFINE D64\nIFDEF D64\nyes\nENDIF\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ";#line 1 src.s\n" + std::string(67, '\n') + "yes\n\n");
  r = preprocess(defines + "DEFINE D64\n");
  EXPECT_EQ(r.errors, stop_at(65, "src.s", "Demasiados DEFINES"));
}

TEST_F(Conditions, Errors) {
  const struct {
    std::string source;
    std::vector<std::string> options;
    std::string errors;
  } cases[] = {
      {"ENDIF",                  {},          stop_at(1, "src.s", "ENDIF sin IFDEF/IFNDEF")          },
      {"ELSE",                   {},          stop_at(1, "src.s", "Basura al final de la l'inea\n")  },
      {"IFDEF A\nELSE x\nENDIF", {},          stop_at(2, "src.s", "Basura al final de la l'inea\n")  },
      {"IFDEF A B\nENDIF",       {},          stop_at(1, "src.s", "Basura al final de la l'inea\n")  },
      {"IFDEF\nENDIF",           {},          stop_at(1, "src.s", "")                                },
      {"IFNDEF 9X\nENDIF",       {},          stop_at(1, "src.s", "")                                },
      {"a\nIFDEF A\nb",          {},          stop_at(4, "src.s", "IFDEF/IFNDEF sin terminar")       },
      {"DEFINE X\nDEFINE X",     {},          stop_at(2, "src.s", "S'imbolo ya definido")            },
      {"DEFINE X",               {"-D", "X"}, stop_at(1, "src.s", "S'imbolo ya definido")            },
      {"DEFINE",                 {},          stop_at(1, "src.s", "")                                },
      {"DEFINE X Y",             {},          stop_at(1, "src.s", "Basura al final de la l'inea\n")  },
      {"UNDEF X",                {},          stop_at(1, "src.s", "S'imbolo no definido previamente")},
 // A malformed label stops even inside a false block.
      {"IFDEF X\na b: c\nENDIF", {},          stop_at(2, "src.s", "Etiqueta mal formada\n")          },
  };
  for (const auto& c : cases) expect_stop(c.source, c.errors, c.options);
}

TEST_F(Conditions, BlocksCloseInTheFileThatOpenedThem) {
  write("opens.s", "IFDEF A\n");
  expect_stop("INCLUDE opens.s\nENDIF\n", stop_at(2, "opens.s", "IFDEF/IFNDEF sin terminar"));

  write("closes.s", "x\nENDIF\n");
  // In the same way, an ENDIF in closes.s does not close the block of src.s.
  expect_stop("IFNDEF A\nINCLUDE closes.s\nENDIF\n",
              stop_at(2, "closes.s", "IFDEF/IFNDEF sin terminar"));

  // ELSE may switch a block of the including file.
  write("switches.s", "ELSE\n");
  RunResult r = preprocess("IFNDEF A\nINCLUDE switches.s\nhidden\nENDIF\n");
  EXPECT_EQ(r.status, 0);
  // IFNDEF A is true because A is undefined, and the ELSE in switches.s makes it false, which
  // hides 'hidden'. The INCLUDE line leaves no empty line of its own; its markers stand in its
  // place.
  EXPECT_EQ(r.output, ";#line 1 src.s\n\n;#line 1 switches.s\n\n;#line 3 src.s\n\n\n");
}

}  // namespace
}  // namespace preproc_test
