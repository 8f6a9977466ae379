// Random and mutated sources, preprocessor directives and macros among them: the assembler never
// crashes, never leaves a temporary file, and every run ends with a status and a message it is
// meant to give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

#include "asm/preproc/texts.hpp"
#include "asm/texts.hpp"
#include "assemble_helper.hpp"

namespace {

const char* const kVocabulary[] = {
    "add",
    "addu",
    "sub",
    "subu",
    "cmp",
    "and",
    "or",
    "xor",
    "mask",
    "muls",
    "mulu",
    "divs",
    "divu",
    "clr",
    "set",
    "ext",
    "extu",
    "mak",
    "rot",
    "fadd",
    "fsub",
    "fmul",
    "fdiv",
    "fcmp",
    "fcvt",
    "flt",
    "int",
    "bb0",
    "bb1",
    "br",
    "bsr",
    "jmp",
    "jsr",
    "ld",
    "st",
    "ldcr",
    "stcr",
    "xmem",
    "stop",
    "data",
    "low",
    "high",
    ".u",
    ".c",
    ".ci",
    ".co",
    ".cio",
    ".d",
    ".n",
    ".b",
    ".bu",
    ".h",
    ".hu",
    ".wt",
    ".sss",
    ".dsd",
    ".ss",
    ".sd",
    ".ds",
    "r0",
    "r1",
    "r31",
    "r32",
    "L1",
    "L2",
    "end",
    "eq",
    "he",
    "zz",
    ",",
    ",",
    ",",
    ":",
    "(",
    ")",
    "<",
    ">",
    "0",
    "1",
    "31",
    "32",
    "-1",
    "65535",
    "65536",
    "-32768",
    "32767",
    "32768",
    "0xFFFF",
    "0x10000",
    "0x3FFFFFF",
    "0x4000000",
    "-33554432",
    "4294967295",
    "99999999999999999999",
    "\"ab\\n\"",
    "\"x\ny\"",
    "\n",
    "\n",
    "\n",
    "; c\n",
    "$",
    "#",
    "\"",
    ";#noline\n",
    ";#line 7 other.s\n",
    // Preprocessor directives and macros, mostly at the start of a line where they count.
    "\nIFDEF X\n",
    "\nIFNDEF DEFS\n",
    "\nELSE\n",
    "\nENDIF\n",
    "ENDIF",
    "\nDEFINE X\n",
    "\nUNDEF X\n",
    "\nINCLUDE defs.s\n",
    "\nINCLUDE self.s\n",
    "\nINCLUDE nada.s\n",
    "INCLUDE",
    "\nERROR boom\n",
    "\nM: MACRO(a, b)\n",
    "\nM: MACRO()\n",
    "MACRO(",
    "\nENDMACRO\n",
    "\nSWAP(r1, r2)\n",
    "\nL2: SWAP(r3,\n",
    "M(r1, 5)",
    "M(",
    "a",
    "b",
};

const char* const kCorpus[] = {
    "inicio: or r1, r0, 10\nloop: sub r1, r1, 1\n bb1 ne, r1, loop\n br end\nend: stop\n",
    "data 1, 0x11223344\ntext: data \"ab\\tc\"\nres 8\nor.u r2, r0, high(text)\n",
    "org 0x100\nst.b.wt r1, r2, r3\nld.hu r4, r5, -4\nfadd.dsd r2, r4, r6\norg 0x80\nstop\n",
    "clr r1, r2, 8<4>\nrot r1, r2, <5>\njmp.n (r1)\nldcr r3\nstcr r3\nbsr.n sub1\nsub1: stop\n",
    "INCLUDE defs.s\nIFDEF FAST\n\tor r1, r0, 1\nELSE\n\tor r1, r0, 2\nENDIF\n"
    "INC: MACRO(reg, n)\n\tadd reg, reg, n\n\tSWAP(reg, r2)\nENDMACRO\n"
    "inicio: INC(r1, 3)\n\tSWAP(r1, r2) ; otra vez\n\tbb1 ne, r1, inicio\n\tstop\n",
};

// Files beside every source: definitions guarded against a second inclusion, and a file that
// includes itself until the include stack is full.
const std::vector<std::pair<std::string, std::string>> kIncludedFiles = {
    {"defs.s",
     "IFNDEF DEFS\nDEFINE DEFS\nSWAP: MACRO(a, b)\n\tor r9, r0, a\n\tor a, r0, b\n"
     "\tor b, r0, r9\nENDMACRO\nENDIF\n"},
    {"self.s", "stop\nINCLUDE self.s\n" },
};

// A statement of the generator that could ask for a very large file is kept small.
std::string bounded_directive(std::mt19937& rng) {
  const int n = static_cast<int>(rng() % 80);
  static const char* const kForms[] = {"org %d\n", "res %d\n", "L%d: res 4\n"};
  const unsigned form = rng() % 3;
  char text[32];
  std::snprintf(text, sizeof text, kForms[form], form == 0 ? n * 2 : form == 1 ? n - 8 : n % 3);
  return text;
}

template <std::size_t N>
const char* pick(const char* const (&words)[N], std::mt19937& rng) {
  return words[rng() % N];
}

// A statement shaped like an instruction: a mnemonic, perhaps suffixes, and one to three
// operands of any kind, so that operand checks and label references are reached often.
std::string instruction_like(std::mt19937& rng) {
  static const char* const kMnemonics[] = {"add",  "addu", "sub",  "cmp", "and",  "or",   "mask",
                                           "mulu", "divs", "clr",  "rot", "fadd", "fcmp", "fcvt",
                                           "flt",  "int",  "bb0",  "bb1", "br",   "bsr",  "jmp",
                                           "ld",   "st",   "ldcr", "data"};
  static const char* const kSuffixes[] = {"",    "",    "",     "",     "",    "",    "",
                                          "",    ".u",  ".c",   ".cio", ".d",  ".n",  ".b",
                                          ".bu", ".wt", ".sds", ".dss", ".sd", ".ds", ".ss"};
  static const char* const kOperands[] = {
      "r1",    "r30",    "0",     "7",      "31",      "32",       "-1",        "65535",
      "65536", "-32768", "32768", "0xFFFF", "0x10000", "33554431", "-33554432", "0x3FFFFFF",
      "L1",    "L2",     "eq",    "he",     "zz",      "low(L1)",  "high(L2)",  "low(0x12345678)",
      "<5>",   "8<4>",   "33<0>", "(r2)",   "\"abc\""};
  // Operand shapes of the grammar, "%" standing for any operand.
  static const char* const kShapes[] = {"r1, r2, %", "r1, r2, %", "r1, r2, %", "r3, r4, %",   "%",
                                        "%, r5, %",  "r1, %",     "%, %",      "r1, r2, %, %"};
  std::string s = std::string(rng() % 4 == 0   ? "L1: "
                              : rng() % 4 == 0 ? "L2: "
                                               : "") +
                  pick(kMnemonics, rng) + pick(kSuffixes, rng) + " ";
  for (const char* c = pick(kShapes, rng); *c != '\0'; ++c) {
    if (*c == '%') {
      s += pick(kOperands, rng);
    } else {
      s += *c;
    }
  }
  return s + "\n";
}

// A line for the preprocessor, so that statements come from includes, conditions and macros.
std::string preprocessor_line(std::mt19937& rng) {
  static const char* const kLines[] = {"INCLUDE defs.s\n", "SWAP(r1, r2)\n", "L1: SWAP(r5, r6)\n",
                                       "IFDEF FAST\n",     "IFNDEF FAST\n",  "ELSE\n",
                                       "ENDIF\n",          "M: MACRO(x)\n",  "\tadd x, x, 1\n",
                                       "ENDMACRO\n",       "M(r3)\n",        "L2: M(40000)\n"};
  return pick(kLines, rng);
}

std::string random_source(std::mt19937& rng) {
  std::string s;
  const int tokens = static_cast<int>(rng() % 40);
  for (int i = 0; i < tokens; ++i) {
    if (rng() % 12 == 0) {
      s += bounded_directive(rng);
      continue;
    }
    if (rng() % 3 == 0) {
      // On a line of its own: the preprocessor takes a ":" after other text for a bad label.
      s += '\n' + instruction_like(rng);
      continue;
    }
    s += kVocabulary[rng() % std::size(kVocabulary)];
    if (rng() % 4 != 0) s += ' ';
  }
  if (rng() % 2) s += '\n';
  return s;
}

std::string mutated_source(std::mt19937& rng) {
  std::string s = kCorpus[rng() % std::size(kCorpus)];
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits && !s.empty(); ++i) {
    const std::size_t at = rng() % s.size();
    static const char kPlausible[] = "r0123456789x,:()<>.;\"\n -abcdelnstu";
    const char byte =
        rng() % 2 ? kPlausible[rng() % (sizeof kPlausible - 1)] : static_cast<char>(rng() % 256);
    switch (rng() % 3) {
      case 0:
        s[at] = byte;
        break;
      case 1:
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), byte);
        break;
      default:
        s.erase(at, 1);
    }
  }
  return s;
}

// The message of the fatal error line "procasm-ERROR: file(line) - message" that ends the text.
std::optional<std::string> fatal_message(const std::string& out) {
  if (!out.ends_with('\n')) return std::nullopt;
  const std::size_t previous = out.rfind('\n', out.size() - 2);
  const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
  const std::string line = out.substr(start, out.size() - 1 - start);
  const std::size_t separator = line.find(") - ");
  if (!line.starts_with("procasm-ERROR: ") || separator == std::string::npos) return std::nullopt;
  return line.substr(separator + 4);
}

// Standard error without the preprocessor's warnings about redefined macros, which come first.
std::string without_warnings(const std::string& err) {
  std::size_t start = 0;
  while (err.compare(start, 34, "procpp: AVISO - Nueva DEF de MACRO") == 0) {
    start = err.find('\n', start) + 1;
  }
  return err.substr(start);
}

// The text of line (counted from 1) of one of the run's files; empty past its end.
std::string source_line(const std::string& source, const std::string& file, int line) {
  std::string text = source;
  for (const auto& [name, content] : kIncludedFiles)
    if (name == file) text = content;
  std::size_t start = 0;
  for (int i = 1; i < line && start != std::string::npos; ++i) {
    start = text.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= text.size()) return "";
  return text.substr(start, text.find('\n', start) - start);
}

// A stop of the preprocessor: where it was ("procpp: error de an'alisis en la l'inea N [file]")
// and why, one of its messages or the text of the ERROR line it stopped at.
bool known_stop(const std::string& source, const std::string& err) {
  namespace pp = preproc::texts;
  int line = 0;
  char file[64] = {};
  int consumed = 0;
  if (std::sscanf(err.c_str(), "procpp: error de an'alisis en la l'inea %d [%63[^]]]\n%n", &line,
                  file, &consumed) != 2 ||
      consumed == 0) {
    return false;
  }
  const std::string rest = err.substr(static_cast<std::size_t>(consumed));
  if (rest.empty()) return true;  // a directive without its name stops with an empty message
  if (!rest.starts_with("procpp: ") || !rest.ends_with('\n')) return false;
  const std::string message = rest.substr(8, rest.size() - 9);
  static const std::string known[] = {pp::kTooManyDefines,       pp::kAlreadyDefined,
                                      pp::kNotDefined,           pp::kTooManyFiles,
                                      pp::kCannotOpenFile,       pp::kBadLabel,
                                      pp::kTrailingGarbage,      pp::kTooManyConditions,
                                      pp::kEndifWithoutIf,       pp::kUnterminatedIf,
                                      pp::kMissingIncludeName,   pp::kNotInMacro,
                                      pp::kAlreadyDefining,      pp::kNotDefining,
                                      pp::kUnterminatedMacro,    pp::kMacroWithoutName,
                                      pp::kTooManyMacros,        pp::kBadParameters,
                                      pp::kTooManyParameters,    pp::kDuplicateParameter,
                                      pp::kTooManyBodyLines,     pp::kBadCall,
                                      pp::kExtraArgumentsInCall, pp::kArgumentCountMismatch,
                                      pp::kExpandedLineTooLong};
  if (std::find(std::begin(known), std::end(known), message) != std::end(known)) return true;
  return source_line(source, file, line).find("ERROR" + message) != std::string::npos;
}

// What a failed run may end with.
bool known_failure(const asm_test::Run& run) {
  namespace texts = assembler::texts;
  if (const auto message = fatal_message(run.out)) {
    static const std::string known[] = {
        texts::kSyntaxError,      texts::kRangeUnsigned16,        texts::kRangeSigned16Dec,
        texts::kRangeSigned16Hex, texts::kRangeUnsigned5,         texts::kRangeSigned26Dec,
        texts::kRangeSigned26Hex, texts::kReserveAlignment,       texts::kDestinationPrecision,
        texts::kSourcePrecision,  texts::kIncompatiblePrecisions, texts::kDisplacementRange};
    if (message->starts_with("(") && message->ends_with(") Condici\363n desconocida")) return true;
    return std::find(std::begin(known), std::end(known), *message) != std::end(known);
  }
  return run.out.ends_with("procasm-INFO: Programa no generado\n") ||
         run.err.ends_with("procasm-ERROR: No pude generar programa\n") ||
         run.err.ends_with(
             "procasm-ERROR: No pude abrir un fichero temporal o tiene demasiadas "
             "pseudoinstruciones ORG\n");
}

// Assembles the source beside the included files, sometimes with FAST defined.
void check(const std::string& source, std::mt19937& rng) {
  std::vector<std::string> args = {"-o", "p.bin", "prog.s"};
  if (rng() % 4 == 0) args.insert(args.begin(), {"-D", "FAST"});
  auto files = kIncludedFiles;
  files.emplace_back("prog.s", source);
  const auto run = asm_test::run_in_scratch(args, files);
  SCOPED_TRACE(source);
  switch (run.status) {
    case 0:
      EXPECT_TRUE(run.out.ends_with("procasm-INFO: Programa generado correctamente\n")) << run.out;
      break;
    case 1:  // the preprocessor stopped before the assembler began
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(known_stop(source, without_warnings(run.err))) << run.err;
      EXPECT_FALSE(run.file);
      break;
    case 2:
      EXPECT_TRUE(run.err.ends_with("token too large, exceeds YYLMAX\n")) << run.err;
      break;
    case 255:
      EXPECT_TRUE(known_failure(run)) << run.out << run.err;
      EXPECT_FALSE(run.file);
      break;
    default:
      ADD_FAILURE() << "status " << run.status;
  }
  EXPECT_TRUE(asm_test::leftover_temp_files().empty());
}

}  // namespace

TEST(Fuzz, RandomTokenSoup) {
  std::mt19937 rng(1989);
  for (int i = 0; i < 1500; ++i) check(random_source(rng), rng);
}

TEST(Fuzz, RandomStatements) {
  std::mt19937 rng(7);
  for (int i = 0; i < 1500; ++i) {
    std::string source;
    const int statements = 1 + static_cast<int>(rng() % 5);
    for (int k = 0; k < statements; ++k)
      source += rng() % 5 == 0   ? bounded_directive(rng)
                : rng() % 3 == 0 ? preprocessor_line(rng)
                                 : instruction_like(rng);
    check(source, rng);
  }
}

TEST(Fuzz, MutatedPrograms) {
  std::mt19937 rng(88110);
  for (int i = 0; i < 1500; ++i) check(mutated_source(rng), rng);
}
