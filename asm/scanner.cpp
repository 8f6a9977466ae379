// Splitting preprocessed text into tokens: longest match, ties settled by the order keywords,
// punctuation, DEC, HEX, REG, suffixes, PREC3, PREC2, IDENT, STRING, BADCHAR.
#include "asm/scanner.hpp"

#include <array>
#include <cstdio>
#include <limits>

#include "asm/texts.hpp"

namespace assembler {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Which characters may start an IDENT or a keyword, and which may follow in one: one look-up
// for each character of every word.
constexpr std::uint8_t kWordStart = 1;
constexpr std::uint8_t kWordChar = 2;
constexpr std::array<std::uint8_t, 256> kWordClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool start = letter || c == '_' || c == '/';
    classes[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
        (start ? kWordStart : 0) | (start || (c >= '0' && c <= '9') ? kWordChar : 0));
  }
  return classes;
}();
bool is_word_start(char c) {
  return (kWordClasses[static_cast<unsigned char>(c)] & kWordStart) != 0;
}
bool is_word_char(char c) { return (kWordClasses[static_cast<unsigned char>(c)] & kWordChar) != 0; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// What "%s" stops at.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A register is "r" and 0-9, 00-29, 30 or 31.
bool register_name(std::string_view t, std::uint32_t& number) {
  if (t.size() < 2 || t.size() > 3 || t[0] != 'r' || !is_digit(t[1])) return false;
  if (t.size() == 2) {
    number = static_cast<std::uint32_t>(t[1] - '0');
    return true;
  }
  if (!is_digit(t[2])) return false;
  number = static_cast<std::uint32_t>((t[1] - '0') * 10 + (t[2] - '0'));
  return number <= 31;
}

constexpr std::array<std::pair<std::string_view, Suffix>, 12> kSuffixes = {
    {
     {"c", Suffix::c},
     {"u", Suffix::u},
     {"ci", Suffix::ci},
     {"co", Suffix::co},
     {"cio", Suffix::cio},
     {"d", Suffix::d},
     {"n", Suffix::n},
     {"b", Suffix::b},
     {"bu", Suffix::bu},
     {"h", Suffix::h},
     {"hu", Suffix::hu},
     {"wt", Suffix::wt},
     }
};

// The keywords: the directive words and every mnemonic of the opcode table. All are 2 to 4
// letters long, so each packs into one number (its letters as bytes), and a word is found in a
// small hash table of those numbers instead of being compared with every name.
struct Keyword {
  std::uint32_t key = 0;  // 0: a free slot
  TokenKind kind = TokenKind::end;
  std::uint32_t value = 0;
};

constexpr std::size_t kLongestKeyword = 4;
constexpr std::size_t kKeywordSlots = 128;  // a power of two, well above the number of keywords

constexpr std::uint32_t packed(std::string_view t) {
  std::uint32_t key = 0;
  for (char c : t) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

constexpr std::size_t slot_of(std::uint32_t key) {
  return (key * 0x9E3779B1u) >> 25;  // the top 7 bits of a multiplicative hash
}
static_assert(kKeywordSlots == 1u << 7);

constexpr bool keywords_fit() {
  for (const isa::OpcodeRow& row : isa::kOpcodeTable)
    if (row.name.size() < 2 || row.name.size() > kLongestKeyword) return false;
  return true;
}
static_assert(keywords_fit(), "every mnemonic must pack into one 32-bit key");

using KeywordTable = std::array<Keyword, kKeywordSlots>;

void add_keyword(KeywordTable& table, std::string_view name, TokenKind kind, std::uint32_t value) {
  const std::uint32_t key = packed(name);
  std::size_t slot = slot_of(key);
  while (table[slot].key != 0 && table[slot].key != key) slot = (slot + 1) % kKeywordSlots;
  table[slot] = {key, kind, value};  // several forms share a mnemonic: one entry is enough
}

const KeywordTable& keywords() {
  static const KeywordTable table = [] {
    KeywordTable t{};
    add_keyword(t, "org", TokenKind::kw_org, 0);
    add_keyword(t, "data", TokenKind::kw_data, 0);
    add_keyword(t, "res", TokenKind::kw_res, 0);
    add_keyword(t, "low", TokenKind::kw_low, 0);
    add_keyword(t, "high", TokenKind::kw_high, 0);
    for (const isa::OpcodeRow& row : isa::kOpcodeTable)
      add_keyword(t, row.name, TokenKind::mnemonic, static_cast<std::uint32_t>(row.mnemonic));
    return t;
  }();
  return table;
}

const Keyword* find_keyword(std::string_view t) {
  if (t.size() < 2 || t.size() > kLongestKeyword) return nullptr;
  const std::uint32_t key = packed(t);
  const KeywordTable& table = keywords();
  for (std::size_t slot = slot_of(key); table[slot].key != 0; slot = (slot + 1) % kKeywordSlots)
    if (table[slot].key == key) return &table[slot];
  return nullptr;
}

// Precision letters as a number: each "d" a 1 bit, the first letter the highest.
bool precision(std::string_view letters, std::uint32_t& value) {
  value = 0;
  for (char c : letters) {
    if (c != 's' && c != 'd') return false;
    value = value * 2 + (c == 'd' ? 1 : 0);
  }
  return true;
}

}  // namespace

// Decimal digits with an optional sign, converted in 64-bit arithmetic that saturates; the value
// is the low 32 bits.
std::uint32_t decimal_value(std::string_view text) {
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  const std::uint64_t bits = negative ? ~magnitude + 1 : magnitude;
  return static_cast<std::uint32_t>(bits);
}

Token Scanner::next() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == '\n') {
      ++pos_;
      newline();
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++pos_;
      at_line_start_ = false;
      continue;
    }
    if (c == ';') {
      if (at_line_start_ && line_marker()) continue;
      const std::size_t end = text_.find('\n', pos_);
      if (end != std::string_view::npos) {  // a comment and its newline count as one newline
        check_length(end + 1 - pos_);
        pos_ = end + 1;
        newline();
        continue;
      }
    }
    at_line_start_ = false;
    if (is_word_start(c)) return word();
    const bool signed_number =
        (c == '+' || c == '-') && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1]);
    if (is_digit(c) || signed_number) return number();
    if (c == '.') return dot();
    if (c == '"') {
      const std::size_t close = text_.find('"', pos_ + 1);
      if (close != std::string_view::npos) {
        check_length(close + 1 - pos_);
        Token t{TokenKind::string, 0, text_.substr(pos_ + 1, close - pos_ - 1)};
        pos_ = close + 1;
        // Newlines inside a string are lines of the source like any other.
        if (!noline_) {
          for (char s : t.text)
            if (s == '\n') newline();
        }
        at_line_start_ = false;
        return t;
      }
    }
    ++pos_;
    switch (c) {
      case ',':
        return {TokenKind::comma};
      case ':':
        return {TokenKind::colon};
      case '(':
        return {TokenKind::lparen};
      case ')':
        return {TokenKind::rparen};
      case '<':
        return {TokenKind::less};
      case '>':
        return {TokenKind::greater};
      default:
        return {TokenKind::badchar, static_cast<unsigned char>(c)};
    }
  }
  return {TokenKind::end};
}

void Scanner::newline() {
  if (!noline_) {
    assembly_.line_number =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(assembly_.line_number) + 1);
  }
  at_line_start_ = true;
}

// ";#line", blanks, a number, blanks, anything, newline: the next line has that number and,
// when a word follows the number, belongs to that file. ";#noline" and anything, newline: stop
// counting lines. A marker's own newline is not counted.
bool Scanner::line_marker() {
  const std::string_view rest = text_.substr(pos_);
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  const std::string_view line = rest.substr(0, end);
  if (line.starts_with(";#line")) {
    std::size_t i = 6;
    const std::size_t blanks = i;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == blanks) return false;
    const std::size_t digits = i;
    while (i < line.size() && is_digit(line[i])) ++i;
    if (i == digits) return false;
    const std::string_view number = line.substr(digits, i - digits);
    if (i == line.size() || !is_blank(line[i])) return false;
    check_length(end + 1);
    while (i < line.size() && is_space(line[i])) ++i;
    std::size_t word_end = i;
    while (word_end < line.size() && !is_space(line[word_end])) ++word_end;
    assembly_.line_number = static_cast<std::int32_t>(decimal_value(number));
    if (word_end > i) assembly_.current_file_name = std::string(line.substr(i, word_end - i));
    noline_ = false;
  } else if (line.starts_with(";#noline")) {
    check_length(end + 1);
    noline_ = true;
  } else {
    return false;
  }
  pos_ += end + 1;
  at_line_start_ = true;
  return true;
}

void Scanner::check_length(std::size_t length) const {
  if (length > kMaxTokenLength) {
    std::fputs(texts::kTokenTooLarge, assembly_.err);
    throw Exit{kStatusTokenTooLarge};
  }
}

Token Scanner::word() {
  std::size_t end = pos_ + 1;
  while (end < text_.size() && is_word_char(text_[end])) ++end;
  check_length(end - pos_);
  const std::string_view t = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (const Keyword* keyword = find_keyword(t)) return {keyword->kind, keyword->value};
  std::uint32_t number = 0;
  if (register_name(t, number)) return {TokenKind::reg, number};
  return {TokenKind::ident, 0, t};
}

Token Scanner::number() {
  const std::size_t start = pos_;
  if (text_[pos_] == '0' && pos_ + 2 < text_.size() && text_[pos_ + 1] == 'x' &&
      hex_digit(text_[pos_ + 2]) >= 0) {
    std::size_t end = pos_ + 2;
    std::uint64_t value = 0;
    for (; end < text_.size() && hex_digit(text_[end]) >= 0; ++end) {
      value = value > (std::numeric_limits<std::uint64_t>::max() >> 4)
                  ? std::numeric_limits<std::uint64_t>::max()
                  : value << 4 | static_cast<std::uint64_t>(hex_digit(text_[end]));
    }
    check_length(end - start);
    pos_ = end;
    return {TokenKind::hex, static_cast<std::uint32_t>(value)};
  }
  std::size_t end = pos_ + 1;
  while (end < text_.size() && is_digit(text_[end])) ++end;
  check_length(end - start);
  pos_ = end;
  return {TokenKind::dec, decimal_value(text_.substr(start, end - start))};
}

// A suffix, PREC3 or PREC2: the longest of them that the letters after the dot spell.
Token Scanner::dot() {
  const std::string_view letters = text_.substr(pos_ + 1, 3);
  for (std::size_t length = letters.size(); length >= 1; --length) {
    const std::string_view t = letters.substr(0, length);
    for (const auto& [name, suffix] : kSuffixes) {
      if (t == name) {
        pos_ += 1 + length;
        return {TokenKind::suffix, static_cast<std::uint32_t>(suffix)};
      }
    }
    std::uint32_t value = 0;
    if (length >= 2 && precision(t, value) && (length == 3 || value != 3)) {
      pos_ += 1 + length;
      return {length == 3 ? TokenKind::prec3 : TokenKind::prec2, value};
    }
  }
  ++pos_;
  return {TokenKind::badchar, '.'};
}

}  // namespace assembler
