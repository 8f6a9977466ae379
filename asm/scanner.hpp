// The tokens of the assembly language and the scanner that splits preprocessed text into them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "asm/assembly.hpp"
#include "isa/opcode_table.hpp"

namespace assembler {

enum class TokenKind : std::uint8_t {
  end,       // end of input
  mnemonic,  // value: the isa::Mnemonic
  kw_org,
  kw_data,
  kw_res,
  kw_low,
  kw_high,
  comma,
  colon,
  lparen,
  rparen,
  less,
  greater,
  suffix,  // value: the Suffix
  prec3,   // value: 0 (".sss") to 7 (".ddd")
  prec2,   // value: 0 (".ss"), 1 (".sd"), 2 (".ds")
  reg,     // value: register number
  dec,     // value: low 32 bits of the number
  hex,
  ident,   // text: the name
  string,  // text: the characters between the quotes, unprocessed
  badchar,
};

enum class Suffix : std::uint8_t { c, u, ci, co, cio, d, n, b, bu, h, hu, wt };

struct Token {
  Token(TokenKind k = TokenKind::end, std::uint32_t v = 0, std::string_view t = {})
      : kind(k), value(v), text(t) {}
  TokenKind kind;
  std::uint32_t value;
  std::string_view text;  // part of the scanned text, valid as long as that text is
};

// The value of a DEC token's text: a signed number converted in 64-bit arithmetic that saturates,
// of which the low 32 bits are kept ("-1" and "4294967295" give the same value).
std::uint32_t decimal_value(std::string_view text);

// One token may hold at most this many characters; a longer one ends the run with status 2.
inline constexpr std::size_t kMaxTokenLength = 8191;

// Splits the text into tokens, keeping the assembly's line number and current file name from
// newlines and the preprocessor's line markers.
class Scanner {
 public:
  Scanner(std::string_view text, Assembly& assembly) : text_(text), assembly_(assembly) {}
  Token next();
  // True while ";#noline" stops newlines from advancing the line number.
  bool counting_suspended() const { return noline_; }

 private:
  void newline();
  bool line_marker();
  void check_length(std::size_t length) const;
  Token word();
  Token number();
  Token dot();

  std::string_view text_;
  std::size_t pos_ = 0;
  bool at_line_start_ = true;
  bool noline_ = false;
  Assembly& assembly_;
};

}  // namespace assembler
