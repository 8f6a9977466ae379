// Sources with includes, conditions and macros, assembled end to end through the preprocessor.
#include <gtest/gtest.h>

#include "asm/texts.hpp"
#include "assemble_helper.hpp"

using asm_test::leftover_temp_files;
using asm_test::run_in_scratch;
namespace texts = assembler::texts;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Two definition files of the same name: which one a run gets depends on the order of -I.
const std::string kDefinitionsA =
    "; definitions shared by the programs\n"
    "IFNDEF DEFS\n"
    "DEFINE DEFS\n"
    "LOADI: MACRO(reg, value)\n"
    "\tor reg, r0, low(value)\n"
    "\tor.u reg, reg, high(value)\n"
    "ENDMACRO\n"
    "COUNT: MACRO(reg, label)\n"
    "\tsub reg, reg, 1\n"
    "\tbb1 ne, reg, label\n"
    "ENDMACRO\n"
    "ENDIF\n";
const std::string kDefinitionsB =
    "IFNDEF DEFS\n"
    "DEFINE DEFS\n"
    "LOADI: MACRO(reg, value)\n"
    "\tor.u reg, r0, high(value)\n"
    "\tor reg, reg, low(value)\n"
    "ENDMACRO\n"
    "COUNT: MACRO(reg, label)\n"
    "\tsubu reg, reg, 1\n"
    "\tbb0 eq, reg, label\n"
    "ENDMACRO\n"
    "ENDIF\n";

// Includes the definitions twice (the second time IFNDEF skips them), calls macros with and
// without a label, one defined inside another, and refers to labels on both sides.
const std::string kProgram =
    "INCLUDE defs.s\n"
    "INCLUDE defs.s ; again: nothing new\n"
    "SETUP: MACRO(reg)\n"
    "\tLOADI(reg, tabla)\n"
    "\tor r2, r0, 10\n"
    "ENDMACRO\n"
    "inicio: SETUP(r1)\n"
    "bucle: COUNT(r2, bucle)\n"
    "IFDEF FAST\n"
    "\tbr fin\n"
    "ELSE\n"
    "\tadd r3, r3, r2\n"
    "\tbr bucle\n"
    "ENDIF\n"
    "\tst r3, r1, 0\n"
    "fin: stop\n"
    "tabla: data 0x11223344, 7\n";

TEST(Preprocessed, AssemblesLikeItsHandExpansion) {
  const Files files = {
      {"inc_a/defs.s", kDefinitionsA},
      {"inc_b/defs.s", kDefinitionsB},
      {"prog.s",       kProgram     },
  };
  const struct {
    std::vector<std::string> options;
    std::string expansion;
  } cases[] = {
      {{"-D", "FAST", "-I", "inc_a", "-I", "inc_b"},
       "inicio:\tor r1, r0, low(tabla)\n\tor.u r1, r1, high(tabla)\n\tor r2, r0, 10\n"
       "bucle:\tsub r2, r2, 1\n\tbb1 ne, r2, bucle\n"
       "\tbr fin\n"
       "\tst r3, r1, 0\nfin: stop\ntabla: data 0x11223344, 7\n"},
      {{"-I", "inc_b", "-D", "SLOW", "-I", "inc_a"},
       "inicio:\tor.u r1, r0, high(tabla)\n\tor r1, r1, low(tabla)\n\tor r2, r0, 10\n"
       "bucle:\tsubu r2, r2, 1\n\tbb0 eq, r2, bucle\n"
       "\tadd r3, r3, r2\n\tbr bucle\n"
       "\tst r3, r1, 0\nfin: stop\ntabla: data 0x11223344, 7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1] + c.options[3]);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-e", "inicio", "-o", "p.bin", "prog.s"});
    const auto run = run_in_scratch(args, files);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> hand_args = {"-e", "inicio", "-o", "p.bin", "hand.s"};
    const auto hand = run_in_scratch(hand_args, {
                                                    {"hand.s", c.expansion}
    });
    ASSERT_EQ(hand.status, 0) << hand.out << hand.err;
    EXPECT_EQ(run.file, hand.file);
    ASSERT_TRUE(run.program());
    EXPECT_EQ(run.program()->labels.size(), 4u);
  }
}

// Assembles prog.s beside the files below and expects it to stop at file_and_line.
void expect_error_at(const std::string& program, const std::string& file_and_line,
                     const std::string& message) {
  SCOPED_TRACE(program);
  const Files files = {
      {"prog.s",      program                                                             },
      {"inc/defs.s",
       "SET: MACRO(reg, value)\n\tor reg, r0, value\nENDMACRO\nor r1, r0, 1\nSET(r2, 2)\n"},
      {"inc/bad.s",   "stop\nadd r1, r2, 40000\n"                                         },
      {"inc/calls.s", "INCLUDE inc/defs.s\n\nSET(r4, -1)\n"                               },
  };
  const auto run = run_in_scratch({"-o", "p.bin", "prog.s"}, files);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "procasm-INFO: Compilando prog.s ...\nprocasm-ERROR: " + file_and_line +
                         " - " + message + "\n");
  EXPECT_FALSE(run.file);
}

TEST(Preprocessed, ErrorsAreReportedAtTheirFileAndLine) {
  const std::string u16 = texts::kRangeUnsigned16;
  const std::string s16 = texts::kRangeSigned16Dec;
  // In the body of a macro: the line of the call, also when the macro comes from another file.
  expect_error_at("INCLUDE inc/defs.s\nstop\nL: SET(r3, 70000)\nstop\n", "prog.s(3)", u16);
  expect_error_at("\n\nINCLUDE inc/defs.s\nSET(r3, 1)\nadd r1, r2, 40000\n", "prog.s(5)", s16);
  // In the included file, and back in the including file after it.
  expect_error_at("stop\nINCLUDE inc/bad.s\nstop\n", "inc/bad.s(2)", s16);
  expect_error_at("INCLUDE inc/defs.s\nstop\n\nadd r1, r2, 32768\n", "prog.s(4)", s16);
  // In a macro called from an included file.
  expect_error_at("INCLUDE inc/calls.s\n", "inc/calls.s(3)", u16);
  // The lines of a string that spans lines count too.
  expect_error_at("data \"un\ntexto\"\nadd r1, r2, 40000\n", "prog.s(3)", s16);
  // Directive lines and definitions still count as lines.
  expect_error_at("IFDEF X\nstop\nELSE\nstop\nENDIF\nM: MACRO()\nENDMACRO\nres 6\n", "prog.s(8)",
                  texts::kReserveAlignment);
}

// The lines of a preprocessor stop while line of file is handled.
std::string stop_at(int line, const std::string& file, const std::string& message) {
  return "procpp: error de an'alisis en la l'inea " + std::to_string(line) + " [" + file +
         "]\nprocpp: " + message + "\n";
}

// Runs procasm with the options on prog.s and expects the preprocessor to stop it with err.
void expect_stop(const std::string& program, std::vector<std::string> options,
                 const std::string& err) {
  SCOPED_TRACE(program);
  options.insert(options.end(), {"-o", "p.bin", "prog.s"});
  const auto run = run_in_scratch(options, {
                                               {"prog.s",     program          },
                                               {"inc/open.s", "IFDEF X\nstop\n"},
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, err);
  EXPECT_FALSE(run.file);
  EXPECT_TRUE(leftover_temp_files().empty());
}

TEST(Preprocessed, StopsEndTheRunWithStatusOneAndNothingLeft) {
  expect_stop("stop\nERROR falta la tabla\n", {}, stop_at(2, "prog.s", " falta la tabla"));
  expect_stop("INCLUDE nada.s\n", {}, stop_at(1, "prog.s", "No pude abrir el fichero"));
  expect_stop("SWAP: MACRO(a, b)\nENDMACRO\n\nSWAP(r1)\n", {},
              stop_at(4, "prog.s", "Llamada incorrecta a MACRO"));
  // The preprocessor has run before -s silences the assembler.
  expect_stop("stop\nINCLUDE inc/open.s\nstop\n", {"-s"},
              stop_at(3, "inc/open.s", "IFDEF/IFNDEF sin terminar"));
  // The output of -p goes too.
  expect_stop("data \"a:b\"\n", {"-p"}, stop_at(1, "prog.s", "Etiqueta mal formada\n"));
  // Before any file is open there is no location line.
  expect_stop("stop\n", {"-D", "X", "-I", "inc", "-D", "X"}, "procpp: S'imbolo ya definido\n");
}

}  // namespace
