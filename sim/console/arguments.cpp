// Reading numbers and addresses the way the console's users have always typed them.
#include "sim/console/arguments.hpp"

#include <string>

#include "sim/console/texts.hpp"

namespace console {
namespace {

// parse_address returns nothing for this value without printing a message. "-1" reaches it too:
// parse_digits gives 0u - 1 = 0xFFFFFFFF.
constexpr std::uint32_t kFailureMark = 0xFFFFFFFF;

bool is_separator(char c) { return c == ' ' || c == '\t'; }

// A character that is a digit in a larger base is rejected as well: 'a' gives 10, which is not
// below 10, so in base 10 it returns -1.
int digit_value(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

// Sign, then (hexadecimal only) an optional "0x" or "0X" before at least one digit, then digits.
std::optional<std::uint32_t> parse_digits(std::string_view text, unsigned base) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The prefix is skipped only when a hexadecimal digit follows it, so "0x" alone reads the digit
  // 0, stops at 'x' and gives 0.
  if (base == 16 && text.size() - i >= 3 && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X') && digit_value(text[i + 2], 16) >= 0) {
    i += 2;
  }
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    const int d = digit_value(text[i], base);
    if (d < 0) break;
    // There is no overflow check: the value wraps modulo 2^32.
    value = value * base + static_cast<std::uint32_t>(d);
  }
  if (digits == 0) return std::nullopt;
  // "-5" gives 0u - 5 = 0xFFFFFFFB.
  return negative ? 0u - value : value;
}

}  // namespace

std::vector<std::string_view> split_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

std::optional<std::uint32_t> parse_decimal(std::string_view text) { return parse_digits(text, 10); }

std::optional<std::uint32_t> parse_number(std::string_view token) {
  // Only lowercase "0x" is checked here, so "0X10" is read as decimal: 0, stopping at 'X'. After
  // the "0x", parse_digits still accepts a sign, so "0x-10" gives 0xFFFFFFF0.
  if (token.starts_with("0x")) return parse_digits(token.substr(2), 16);
  return parse_digits(token, 10);
}

std::optional<std::uint64_t> parse_whole_unsigned(std::string_view text) {
  unsigned base = 10;
  if (text.starts_with("0x")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int d = digit_value(c, base);
    // value * base + d would exceed the 64-bit maximum exactly when value > (max - d) / base, so
    // this test rejects overflow before the multiplication happens.
    if (d < 0 || value > (~std::uint64_t{0} - static_cast<unsigned>(d)) / base) return std::nullopt;
    value = value * base + static_cast<unsigned>(d);
  }
  return value;
}

std::optional<std::uint32_t> parse_whole_number(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with("0x")) return std::nullopt;  // a sign goes with decimal digits only
  }
  const std::optional<std::uint64_t> value = parse_whole_unsigned(text);
  // A negative value may reach 2^31, so "-2147483648" gives 0x80000000.
  if (!value || *value > (negative ? std::uint64_t{1} << 31 : std::uint64_t{0xFFFFFFFF})) {
    return std::nullopt;
  }
  return negative ? 0u - static_cast<std::uint32_t>(*value) : static_cast<std::uint32_t>(*value);
}

std::optional<std::uint32_t> parse_address(std::string_view text, const LabelTable& labels,
                                           std::FILE* out) {
  std::optional<std::uint32_t> value;
  // The first character alone decides the path: "1abc" is read as the number 1 and the rest is
  // ignored.
  if (!text.empty() && starts_label(text[0])) {
    if (const Label* label = labels.find_label_by_name(text)) {
      value = label->value;
    } else {
      std::fprintf(out, texts::kNoSuchLabel, std::string(text).c_str());
      return std::nullopt;
    }
  } else {
    value = parse_number(text);
    if (!value) {
      std::fputs(texts::kSyntaxError, out);
      return std::nullopt;
    }
  }
  if (*value == kFailureMark) return std::nullopt;
  return value;
}

}  // namespace console
