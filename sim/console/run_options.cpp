// Reading the values of procsim's long options.
#include "sim/console/run_options.hpp"

#include "sim/console/arguments.hpp"

namespace console {
namespace {

constexpr std::uint32_t kFailureMark = 0xFFFFFFFF;
constexpr std::uint32_t kViewDefault = 20;

// As the console reads an address argument: a label when the first character may start one,
// the whole text being its name; otherwise a number, which must not be the failure mark.
std::optional<AddressText> parse_address_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (starts_label(text[0])) return AddressText{.label = std::string(text)};
  const std::optional<std::uint32_t> number = parse_whole_number(text);
  if (!number || *number == kFailureMark) return std::nullopt;
  return AddressText{.label = {}, .number = *number};
}

}  // namespace

std::optional<std::uint64_t> parse_max_cycles(std::string_view text) {
  const std::optional<std::uint64_t> cycles = parse_whole_unsigned(text);
  if (!cycles || *cycles == 0) return std::nullopt;
  return cycles;
}

std::optional<RegisterPreset> parse_register_preset(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals < 2 || (text[0] != 'r' && text[0] != 'R')) {
    return std::nullopt;
  }
  const std::string_view digits = text.substr(1, equals - 1);
  if (digits.starts_with("0x")) return std::nullopt;
  const std::optional<std::uint64_t> number = parse_whole_unsigned(digits);
  const std::optional<std::uint32_t> value = parse_whole_number(text.substr(equals + 1));
  if (!number || *number < 1 || *number > 31 || !value) return std::nullopt;
  return RegisterPreset{static_cast<unsigned>(*number), *value};
}

std::optional<DumpRequest> parse_dump(std::string_view text) {
  // A label never holds a colon: the assembler ends its definition with one.
  const std::size_t colon = text.find(':');
  const std::optional<AddressText> address = parse_address_text(text.substr(0, colon));
  if (!address) return std::nullopt;
  if (colon == std::string_view::npos) return DumpRequest{*address, kViewDefault};
  const std::optional<std::uint64_t> count = parse_whole_unsigned(text.substr(colon + 1));
  if (!count || *count == 0 || *count > kMaxDumpWords) return std::nullopt;
  return DumpRequest{*address, static_cast<std::uint32_t>(*count)};
}

std::optional<MemoryPreset> parse_memory_preset(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals + 1 == text.size()) return std::nullopt;
  const std::optional<AddressText> address = parse_address_text(text.substr(0, equals));
  if (!address) return std::nullopt;
  return MemoryPreset{*address, std::string(text.substr(equals + 1))};
}

std::optional<std::uint32_t> resolve_address(const AddressText& address, const LabelTable& labels) {
  if (address.label.empty()) return address.number;
  const Label* label = labels.find_label_by_name(address.label);
  if (label == nullptr || label->value == kFailureMark) return std::nullopt;
  return label->value;
}

}  // namespace console
