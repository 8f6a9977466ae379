// Matching words against the opcode table, class tests and branch helpers.
#include "isa/opcode_table.hpp"

#include <array>

namespace isa {
namespace {

// Rows grouped by primary opcode, so a lookup tests only the rows that can match.
constexpr int kMaxRowsPerOpcode = 24;
// rows[op] holds kOpcodeTable indices of the rows that can match opcode op, in table order.
// count[op] is how many of them are used.
struct OpcodeIndex {
  std::array<std::array<std::uint8_t, kMaxRowsPerOpcode>, 64> rows{};
  std::array<std::uint8_t, 64> count{};
};

constexpr OpcodeIndex build_index() {
  OpcodeIndex index;
  for (unsigned op = 0; op < 64; ++op) {
    // Puts op in the top six bits, where the opcode field lies.
    const std::uint32_t top = op << 26;
    for (int r = 0; r < kFormCount; ++r) {
      const OpcodeRow& row = kOpcodeTable[r];
      // A row is listed when its value agrees with op on the opcode bits its mask keeps. A row
      // whose mask drops some opcode bits is listed under several opcodes.
      if (((top ^ row.value) & row.mask & 0xFC000000u) == 0) {
        index.rows[op][index.count[op]++] = static_cast<std::uint8_t>(r);
      }
    }
  }
  return index;
}

// Built at compile time; the static_assert stops the build if any opcode gathers more than 24
// rows.
constexpr OpcodeIndex kIndex = build_index();
static_assert([] {
  for (auto c : kIndex.count)
    if (c > kMaxRowsPerOpcode) return false;
  return true;
}());

// A word that matches no row belongs to no class.
bool in_class(InstructionWord word, UnitClass c) {
  const OpcodeRow* row = find_row(word);
  return row != nullptr && row->unit_class == c;
}

}  // namespace

// Tests only the rows indexed for the word's opcode, in table order, so the first matching row in
// kOpcodeTable wins. Returns null when none matches.
const OpcodeRow* find_row(InstructionWord word) {
  const unsigned op = opcode(word);
  for (int i = 0; i < kIndex.count[op]; ++i) {
    const OpcodeRow& row = kOpcodeTable[kIndex.rows[op][i]];
    if (matches(row, word)) return &row;
  }
  return nullptr;
}

std::optional<Form> find_form(InstructionWord word) {
  const OpcodeRow* row = find_row(word);
  if (row == nullptr) return std::nullopt;
  return row->form;
}

bool is_integer_class(InstructionWord word) { return in_class(word, UnitClass::integer); }
bool is_bitfield_class(InstructionWord word) { return in_class(word, UnitClass::bitfield); }
bool is_multiply_class(InstructionWord word) { return in_class(word, UnitClass::multiply); }
bool is_divide_class(InstructionWord word) { return in_class(word, UnitClass::divide); }
bool is_float_class(InstructionWord word) { return in_class(word, UnitClass::floating); }
bool is_load_store_class(InstructionWord word) { return in_class(word, UnitClass::load_store); }
bool is_branch(InstructionWord word) { return in_class(word, UnitClass::branch); }

bool is_delayed_branch(InstructionWord word) {
  const OpcodeRow* row = find_row(word);
  return row != nullptr && row->unit_class == UnitClass::branch &&
         (word & delayed_bit(row->form)) != 0;
}

// Other words come back unchanged. The second find_row cannot return null, because
// is_delayed_branch just found the row.
InstructionWord clear_delayed_bit(InstructionWord word) {
  if (!is_delayed_branch(word)) return word;
  return word & ~delayed_bit(find_row(word)->form);
}

std::string_view condition_name(unsigned b5) {
  // Values 0 and 1 have no name, and neither does anything of 16 or more. The disassembler prints
  // these numerically.
  static constexpr std::string_view kNames[16] = {"",   "",   "eq", "ne", "gt", "le", "lt", "ge",
                                                  "hi", "ls", "lo", "hs", "be", "nb", "ne", "nh"};
  return b5 < 16 ? kNames[b5] : std::string_view{};
}

}  // namespace isa
