// Macro definitions, calls and their expansion.
#include <string>

#include "preproc/preproc_fixture.hpp"

namespace preproc_test {
namespace {

using Macros = PreprocTest;

const std::string kSwap =
    "SWAP: MACRO(a, b)\n"
    "\tor r9, r0, a\n"
    "\tor a, r0, b\n"
    "\tor b, r0, r9\n"
    "ENDMACRO\n";

TEST_F(Macros, SwapExpandsBetweenMarkers) {
  std::string source = kSwap;
  for (int line = 6; line < 20; ++line) source += numbered("line", line, "\n");
  RunResult r = preprocess(source + "SWAP(r1, r2) ; swap them\nafter\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  std::string expected = ";#line 1 src.s\n\n\n\n\n\n";
  for (int line = 6; line < 20; ++line) expected += numbered("line", line, "\n");
  expected +=
      ";#line 20 src.s\n;#noline\n"
      "\tor r9, r0, r1\n\tor r1, r0,  r2\n\tor  r2, r0, r9\n"
      ";#line 21 src.s\nafter\n";
  EXPECT_EQ(r.output, expected);
}

TEST_F(Macros, LabelGoesOnTheFirstExpandedLineOnly) {
  // Blanks are allowed between the name and the parenthesis. The label is written in front of the
  // first body line only. The arguments keep their blanks on both sides, so " r1" and "r2 " give
  // "r0,  r1" and "r2 ,".
  RunResult r = preprocess(kSwap + "L1:  SWAP ( r1,r2 )  \n");
  EXPECT_EQ(r.output,
            ";#line 1 src.s\n\n\n\n\n\n;#line 6 src.s\n;#noline\n"
            "L1:\tor r9, r0,  r1\n\tor  r1, r0, r2 \n\tor r2 , r0, r9\n;#line 7 src.s\n");
}

// Only whole identifiers are replaced, in comments too. A dot ends one, so ld.b becomes ld.r1.
// 12ab, ab_1, xb and a_b stay, because there the name follows digits or is joined to other letters
// or underscores. A lone _ is a parameter name like any other and becomes r4.
TEST_F(Macros, SubstitutionReplacesWholeIdentifiersAndNeverSplitsNumbers) {
  RunResult r = preprocess(
      "M: MACRO(b, x, ab, _)\n"
      "\tld.b b, 12ab, 0x1F ; x ab_1 xb _ a_b\n"
      "ENDMACRO\n"
      "M(r1,r2,r3,r4)\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            ";#line 1 src.s\n\n\n\n;#line 4 src.s\n;#noline\n"
            "\tld.r1 r1, 12ab, 0x1F ; r2 ab_1 xb r4 a_b\n;#line 5 src.s\n");
}

TEST_F(Macros, EmptyParameterAndEmptyArgument) {
  RunResult r = preprocess("M: MACRO()\nbody\nENDMACRO\nM()\nM(  )\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            ";#line 1 src.s\n\n\n\n;#line 4 src.s\n;#noline\nbody\n;#line 5 src.s\n"
            ";#line 5 src.s\n;#noline\nbody\n;#line 6 src.s\n");
}

// A call needs a defined name, matched with case, followed by a parenthesis. Anything else passes
// through unchanged and without markers.
TEST_F(Macros, NamesNotFollowedByAParenthesisArePlainLines) {
  RunResult r = preprocess(kSwap + "SWAP r1, r2\nswap(r1, r2)\nOTHER(r1)\n");
  EXPECT_EQ(r.output, ";#line 1 src.s\n\n\n\n\n\nSWAP r1, r2\nswap(r1, r2)\nOTHER(r1)\n");
}

TEST_F(Macros, RedefinitionReplacesTheBody) {
  RunResult r = preprocess(kSwap + "SWAP: MACRO(x)\n\tnew x\nENDMACRO\nSWAP(r3)\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "procpp: AVISO - Nueva DEF de MACRO SWAP\n");
  EXPECT_EQ(r.output, ";#line 1 src.s\n" + std::string(8, '\n') +
                          ";#line 9 src.s\n;#noline\n\tnew r3\n;#line 10 src.s\n");
}

TEST_F(Macros, CallsInsideADefinitionAreExpandedThere) {
  // TWICE holds the three lines of SWAP, expanded when TWICE is defined; its own parameter x
  // in them is replaced at each call of TWICE.
  RunResult r = preprocess(kSwap +
                           "TWICE: MACRO(x)\n"
                           "T: SWAP(x, r5)\n"
                           "\tadd x, x, 1\n"
                           "ENDMACRO\n"
                           "TWICE(r7)\n");
  EXPECT_EQ(r.status, 0);
  // Nine empty lines: five for SWAP and four for TWICE. The label T inside TWICE is placed on the
  // first of SWAP's lines.
  EXPECT_EQ(r.output, ";#line 1 src.s\n" + std::string(9, '\n') +
                          ";#line 10 src.s\n;#noline\n"
                          "T:\tor r9, r0, r7\n\tor r7, r0,  r5\n\tor  r5, r0, r9\n\tadd r7, r7, 1\n"
                          ";#line 11 src.s\n");
}

TEST_F(Macros, MacroCalledInsideItsOwnDefinitionSeesItsLinesSoFar) {
  // R(z) is met while R holds only "first a", so it adds "first z" to the body. R(q) then gives
  // "first q" followed by the line already fixed to z.
  RunResult r = preprocess("R: MACRO(a)\nfirst a\nR(z)\nENDMACRO\nR(q)\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            ";#line 1 src.s\n\n\n\n\n;#line 5 src.s\n;#noline\nfirst q\nfirst z\n;#line 6 src.s\n");
}

TEST_F(Macros, CallInAnIncludedFileIsMarkedThere) {
  write("inc.s", "x\nSWAP(r1, r2)\n");
  RunResult r = preprocess(kSwap + "INCLUDE inc.s\nend\n");
  EXPECT_EQ(r.output,
            ";#line 1 src.s\n\n\n\n\n\n;#line 1 inc.s\nx\n;#line 2 inc.s\n;#noline\n"
            "\tor r9, r0, r1\n\tor r1, r0,  r2\n\tor  r2, r0, r9\n;#line 3 inc.s\n"
            ";#line 7 src.s\nend\n");
}

TEST_F(Macros, Limits) {
  std::string params = "P: MACRO(p0";
  std::string args = "P(0";
  for (int i = 1; i < 16; ++i) {
    params += numbered(",p", i);
    args += numbered(",", i);
  }
  RunResult r = preprocess(params + ")\np15 p0\nENDMACRO\n" + args + ")\n");
  EXPECT_EQ(r.status, 0);
  // "15 0" shows that p15 received 15 and p0 received 0, so arguments bind to parameters by
  // position.
  EXPECT_NE(r.output.find(";#noline\n15 0\n"), std::string::npos);
  r = preprocess(params + ",p16)\n");
  // A 17th parameter stops the run on the definition line itself.
  EXPECT_EQ(r.errors, stop_at(1, "src.s", "Demasiados args para la MACRO"));

  std::string body;
  for (int i = 0; i < 128; ++i) body += numbered("l", i, "\n");
  r = preprocess("B: MACRO(a)\n" + body + "ENDMACRO\nB(1)\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(";#noline\nl0\n"), std::string::npos);
  EXPECT_NE(r.output.find("l127\n;#line 132 src.s\n"), std::string::npos);
  r = preprocess("B: MACRO(a)\n" + body + "one more\nENDMACRO\n");
  EXPECT_EQ(r.errors, stop_at(130, "src.s", "Demasiadas l'ineas para una MACRO"));

  // 64 macros fit; a 65th name is refused, a redefinition is not a new name.
  std::string many;
  for (int i = 0; i < 64; ++i) many += numbered("M", i, ": MACRO(a)\nENDMACRO\n");
  r = preprocess(many + "M0: MACRO(a)\nENDMACRO\n");
  EXPECT_EQ(r.status, 0);
  expect_stop(many + "M64: MACRO(a)\nENDMACRO\n", stop_at(129, "src.s", "Demasiadas MACROS"));

  // An expanded line holds at most 511 characters.
  const std::string arg255(255, 'y');
  r = preprocess("W: MACRO(a)\na a\nENDMACRO\nW(" + arg255 + ")\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(";#noline\n" + arg255 + " " + arg255 + "\n;#line 5"), std::string::npos);
  expect_stop("W: MACRO(a)\na a\nENDMACRO\nW(" + arg255 + "y)\n",
              stop_at(4, "src.s", "L'inea expandida demasiado larga"));
  // The call's label counts too.
  const std::string arg505(505, 'y');
  // "L:" plus "xyz " plus 505 characters makes 2 + 4 + 505 = 511, which passes; one more letter in
  // the body makes 512 and stops.
  r = preprocess("W: MACRO(a)\nxyz a\nENDMACRO\nL: W(" + arg505 + ")\n");
  EXPECT_NE(r.output.find(";#noline\nL:xyz " + arg505 + "\n"), std::string::npos);
  r = preprocess("W: MACRO(a)\nxyzw a\nENDMACRO\nL: W(" + arg505 + ")\n");
  EXPECT_EQ(r.errors, stop_at(4, "src.s", "L'inea expandida demasiado larga"));
}

TEST_F(Macros, CallErrors) {
  const struct {
    std::string call;
    std::string message;
  } cases[] = {
      {"SWAP(r1)",         "Llamada incorrecta a MACRO"    },
      {"SWAP(r1, r2",      "Llamada incorrecta a MACRO"    },
      {"SWAP( ",           "Llamada incorrecta a MACRO"    },
      {"SWAP(r1, r2, r3)", "Se a'nadieron args EXTRA"      },
      {"SWAP(",            "Desajuste en #args"            },
      {"SWAP(r1, r2) x",   "Basura al final de la l'inea\n"},
      {"L: SWAP(r1, r2))", "Basura al final de la l'inea\n"},
  };
  for (const auto& c : cases) expect_stop(kSwap + c.call + "\n", stop_at(6, "src.s", c.message));
}

// MACRO needs a label as its name, definitions do not nest, and the parameters must be a
// parenthesised comma list; the two empty names in (,) count as a duplicate. Inside a definition,
// DEFINE, UNDEF, IFDEF, ELSE, ENDIF and INCLUDE are refused at their own line. ERROR stops at once
// with the text after the keyword. A definition still open at the end of input stops one line past
// the last line.
TEST_F(Macros, DefinitionErrors) {
  const struct {
    std::string source;
    std::string errors;
  } cases[] = {
      {"MACRO(a)",                   stop_at(1, "src.s", "Nombre de MACRO no definida")                },
      {"M: MACRO(a)\nN: MACRO(b)",   stop_at(2, "src.s", "Ya se est'a en una definici'on de MACRO")    },
      {"M: MACRO(a)\nMACRO(b)",      stop_at(2, "src.s", "Ya se est'a en una definici'on de MACRO")    },
      {"M: MACRO a",                 stop_at(1, "src.s", "Args err'oneos en la MACRO")                 },
      {"M: MACRO",                   stop_at(1, "src.s", "Args err'oneos en la MACRO")                 },
      {"M: MACRO(a b)",              stop_at(1, "src.s", "Args err'oneos en la MACRO")                 },
      {"M: MACRO(a",                 stop_at(1, "src.s", "Args err'oneos en la MACRO")                 },
      {"M: MACRO(a, a)",             stop_at(1, "src.s", "Nombre de arg duplicado en DEF MACRO\n")     },
      {"M: MACRO(,)",                stop_at(1, "src.s", "Nombre de arg duplicado en DEF MACRO\n")     },
      {"M: MACRO(a) x",              stop_at(1, "src.s", "Basura al final de la l'inea\n")             },
      {"ENDMACRO",                   stop_at(1, "src.s", "No se est'a en una definici'on de MACRO")    },
      {"M: MACRO(a)\nENDMACRO x",    stop_at(2, "src.s", "Basura al final de la l'inea\n")             },
      {"M: MACRO(a)\nDEFINE X",      stop_at(2, "src.s", "Operaci'on no permitida en una def de MACRO")},
      {"M: MACRO(a)\nUNDEF X",       stop_at(2, "src.s", "Operaci'on no permitida en una def de MACRO")},
      {"M: MACRO(a)\nIFDEF X",       stop_at(2, "src.s", "Operaci'on no permitida en una def de MACRO")},
      {"M: MACRO(a)\nELSE",          stop_at(2, "src.s", "Operaci'on no permitida en una def de MACRO")},
      {"M: MACRO(a)\nENDIF",         stop_at(2, "src.s", "Operaci'on no permitida en una def de MACRO")},
      {"M: MACRO(a)\nINCLUDE x.s",
       stop_at(2,                               "src.s", "Operaci'on no permitida en una def de MACRO")},
      {"M: MACRO(a)\nERROR in body", stop_at(2, "src.s", " in body")                                   },
      {"M: MACRO(a)\nx",             stop_at(3, "src.s", "Definici'on de MACRO sin terminar")          },
  };
  for (const auto& c : cases) expect_stop(c.source, c.errors);
}

TEST_F(Macros, DefinitionMustEndInItsOwnFile) {
  write("m.s", "M: MACRO(a)\nbody\n");
  expect_stop("INCLUDE m.s\nENDMACRO\n", stop_at(3, "m.s", "Definici'on de MACRO sin terminar"));
}

}  // namespace
}  // namespace preproc_test
