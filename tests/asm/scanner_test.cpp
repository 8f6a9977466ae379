// Tokens: longest match and its tie order, numbers, line markers and line counting.
#include "asm/scanner.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace assembler;

namespace {

// Hands every token of the text, with the scanner's line and file at that point, to the visitor.
template <typename Visit>
void scan(const std::string& text, Visit visit) {
  Assembly assembly;
  assembly.current_file_name = "src.s";
  Scanner scanner(text, assembly);
  for (Token t = scanner.next(); t.kind != TokenKind::end; t = scanner.next()) visit(t, assembly);
}

// One word per token: kind, and its value or text where it has one.
std::string describe(const Token& t) {
  // A mnemonic token carries the enum value of its mnemonic, so the name comes from the first
  // table row whose mnemonic equals t.value, with "mn:?" when no row matches.
  switch (t.kind) {
    case TokenKind::mnemonic:
      for (const auto& row : isa::kOpcodeTable)
        if (static_cast<std::uint32_t>(row.mnemonic) == t.value)
          return "mn:" + std::string(row.name);
      return "mn:?";
    case TokenKind::kw_org:
      return "org";
    case TokenKind::kw_data:
      return "data";
    case TokenKind::kw_res:
      return "res";
    case TokenKind::kw_low:
      return "low";
    case TokenKind::kw_high:
      return "high";
    case TokenKind::comma:
      return ",";
    case TokenKind::colon:
      return ":";
    case TokenKind::lparen:
      return "(";
    case TokenKind::rparen:
      return ")";
    case TokenKind::less:
      return "<";
    case TokenKind::greater:
      return ">";
    case TokenKind::suffix: {
      // t.value indexes this array directly, so its order must follow the scanner's suffix
      // numbering: 0 is c, 5 is d, 11 is wt.
      static const char* kNames[] = {"c", "u", "ci", "co", "cio", "d",
                                     "n", "b", "bu", "h",  "hu",  "wt"};
      return std::string("sfx:") + kNames[t.value];
    }
    case TokenKind::prec3:
      return "p3:" + std::to_string(t.value);
    case TokenKind::prec2:
      return "p2:" + std::to_string(t.value);
    case TokenKind::reg:
      return "r:" + std::to_string(t.value);
    case TokenKind::dec:
      // Decimal values print through int32 so that "-5" shows as -5 rather than 4294967291; hex
      // values print unsigned.
      return "dec:" + std::to_string(static_cast<std::int32_t>(t.value));
    case TokenKind::hex:
      return "hex:" + std::to_string(t.value);
    case TokenKind::ident:
      return "id:" + std::string(t.text);
    case TokenKind::string:
      return "str:" + std::string(t.text);
    case TokenKind::badchar:
      return "bad:" + std::string(1, static_cast<char>(t.value));
    case TokenKind::end:
      break;
  }
  // The end case breaks out to here, so every path returns a string.
  return "end";
}

// Joins the descriptions with single spaces and no leading or trailing blank, so text with no
// tokens gives "".
std::string tokens(const std::string& text) {
  std::string result;
  scan(text, [&](const Token& t, const Assembly&) {
    if (!result.empty()) result += ' ';
    result += describe(t);
  });
  return result;
}

}  // namespace

TEST(Scanner, LongestMatchAndTieOrder) {
  // Worked readings: mnemonics match only in lower case and only as whole words, so "addx" and
  // "ADD" are identifiers. r09 reads as register 9, but r32 and r310 are identifiers. A sign joins
  // a number only when it touches it: "- 5" gives a bad character and then 5. "0X1F" and "0xg"
  // stop after the 0. "010" is decimal ten. Precision letters read s as 0 and d as 1, first letter
  // highest: .sd is 1, .ds is 2, .sdd is 3, .ddd is 7. ".dd" is the d suffix followed by the
  // identifier d.
  const std::pair<const char*, const char*> cases[] = {
      {"add addx ADD",                          "mn:add id:addx id:ADD"                          },
      {"r0 r00 r9 r09 r29 r30 r31",             "r:0 r:0 r:9 r:9 r:29 r:30 r:31"                 },
      {"r32 r310 R1 rx r1a",                    "id:r32 id:r310 id:R1 id:rx id:r1a"              },
      {"ld.b fadd.ssd",                         "mn:ld sfx:b mn:fadd p3:1"                       },
      {"add r1,r2,-5",                          "mn:add r:1 , r:2 , dec:-5"                      },
      {"add r1,r2,- 5",                         "mn:add r:1 , r:2 , bad:- dec:5"                 },
      {"0x1F 0x1f 0X1F",                        "hex:31 hex:31 dec:0 id:X1F"                     },
      {"0xg +0x10 010 +7",                      "dec:0 id:xg dec:0 id:x10 dec:10 dec:7"          },
      {".dd .sd .sdd .ddd .cio .co .bu .wt .x",
       "sfx:d id:d p2:1 p3:3 p3:7 sfx:cio sfx:co sfx:bu sfx:wt bad:. id:x"                       },
      {".ss .ds .sss",                          "p2:0 p2:2 p3:0"                                 },
      {"a/b /tmp _x9",                          "id:a/b id:/tmp id:_x9"                          },
      {"org data res low high stop int",        "org data res low high mn:stop mn:int"           },
      {", : ( ) < > ! $ # [ + -",               ", : ( ) < > bad:! bad:$ bad:# bad:[ bad:+ bad:-"},
      {"\"a;b\" x",                             "str:a;b id:x"                                   },
      {"\"open",                                "bad:\" id:open"                                 },
      {"x ; comment\ny",                        "id:x id:y"                                      },
      {"x ;",                                   "id:x bad:;"                                     },
      {"\351",                                  "bad:\351"                                       },
  };
  // A semicolon inside a string is text, but a final ";" with no newline after it is a bad
  // character, and an unclosed quote is a bad character too.
  for (const auto& [text, expected] : cases) EXPECT_EQ(tokens(text), expected) << text;
}

TEST(Scanner, NumbersKeepTheLow32BitsOfA64BitValue) {
  // The 64-bit value keeps only its low 32 bits: 4294967296 is 2^32, giving 0, and 0x123456789
  // gives 0x23456789. The largest 64-bit value ends in 32 one bits, and the smallest ends in 32
  // zero bits.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"-1",                     0xFFFFFFFF},
      {"4294967295",             0xFFFFFFFF},
      {"4294967296",             0         },
      {"99999999999999999999",   0xFFFFFFFF}, // saturates at the largest 64-bit value
      {"-99999999999999999999",  0         }, // and at the smallest
      {"0x123456789",            0x23456789},
      {"0xFFFFFFFFFFFFFFFFFFFF", 0xFFFFFFFF},
  };
  for (const auto& [text, value] : cases) {
    // A fresh Assembly per case, and only the first token is read.
    Assembly assembly;
    Scanner scanner(text, assembly);
    EXPECT_EQ(scanner.next().value, value) << text;
  }
}

namespace {

// The line number and file name in force when each identifier is read.
std::string positions(const std::string& text) {
  std::string result;
  scan(text, [&](const Token& t, const Assembly& assembly) {
    if (t.kind != TokenKind::ident) return;
    result += std::string(t.text) + "@" + assembly.current_file_name + ":" +
              std::to_string(assembly.line_number) + " ";
  });
  return result;
}

}  // namespace

TEST(Scanner, LineMarkersAndLineCounting) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\nb\n\nc",                                     "a@src.s:1 b@src.s:2 c@src.s:4 "},
      {";#line 12 prog.s\na\nb\n",                      "a@prog.s:12 b@prog.s:13 "      },
      {" ;#line 12 prog.s\na\n",                        "a@src.s:2 "                    }, // after a blank: a comment
      {";#line 12\na\n",                                "a@src.s:2 "                    }, // no blank after the number
      {";#line 12 \na\n",                               "a@src.s:12 "                   }, // no word: the file stays
      {";#line\t7\tinc.s more\na\n",                    "a@inc.s:7 "                    },
      {"a\n;#noline\nb\nc ; x\n\nd\n;#line 9 m.s\ne\n",
       "a@src.s:1 b@src.s:2 c@src.s:2 d@src.s:2 e@m.s:9 "                               },
      {";#nolinexyz\na\n\nb",                           "a@src.s:1 b@src.s:1 "          },
      {"x ;#line 5 y.s\na",                             "x@src.s:1 a@src.s:2 "          },
 // Newlines inside a string are lines like any other.
      {"\"one\ntwo\nthree\" a\nb",                      "a@src.s:3 b@src.s:4 "          },
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(positions(text), expected) << text;
}

// The matched text may be at most 8191 characters. A string of 8189 characters plus its two quotes
// fits, while 8192 characters fail, whether they form a string, an identifier or a comment. Each
// failure writes the message to assembly.err and throws Exit with status 2.
TEST(Scanner, TokenLengthLimit) {
  Assembly assembly;
  std::FILE* err = std::tmpfile();
  assembly.err = err;
  const std::string longest = "\"" + std::string(8189, 'x') + "\"";
  Scanner fits(longest, assembly);
  // The string token's text leaves out its quotes.
  EXPECT_EQ(fits.next().text.size(), 8189u);

  for (const std::string& text : {"\"" + std::string(8190, 'x') + "\"", std::string(8192, 'a'),
                                  ";" + std::string(8191, 'c') + "\n"}) {
    Scanner scanner(text, assembly);
    try {
      scanner.next();
      ADD_FAILURE() << "no error for a token of " << text.size() << " characters";
    } catch (const Exit& e) {
      EXPECT_EQ(e.status, 2);
    }
  }
  // The writes leave the file position at the end, so it is rewound first. Only the first of the
  // three messages is compared.
  std::rewind(err);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "token too large, exceeds YYLMAX\n");
  std::fclose(err);
}
