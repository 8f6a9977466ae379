// Tokens, numbers and address specifications of console command arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/console/label_table.hpp"

namespace console {

// Maximal runs of characters other than blank and tab; each keeps its place in the text.
std::vector<std::string_view> split_tokens(std::string_view text);

// An optional sign and decimal digits at the start of text, as "%d" reads them; the rest is
// ignored. Values beyond 32 bits wrap.
std::optional<std::uint32_t> parse_decimal(std::string_view text);

// "0x" then a hexadecimal number ("%x"), otherwise a decimal one ("%d"). Reading stops at the
// first character that does not fit; nothing when no digit could be read.
std::optional<std::uint32_t> parse_number(std::string_view token);

// Command-line values, where nothing may follow the number: "0x" then hexadecimal digits, or
// decimal digits; nothing when the text is anything else or the number exceeds 64 bits.
std::optional<std::uint64_t> parse_whole_unsigned(std::string_view text);
// As parse_whole_unsigned, also with a sign before decimal digits, and only what fits 32 bits:
// -2147483648 to 4294967295, negative numbers in two's complement.
std::optional<std::uint32_t> parse_whole_number(std::string_view text);

// A label name (first character a letter or '_') or a number. Prints its own message on
// failure. 0xFFFFFFFF marks failure, so an address of that value fails silently.
std::optional<std::uint32_t> parse_address(std::string_view text, const LabelTable& labels,
                                           std::FILE* out);

constexpr bool starts_label(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace console
