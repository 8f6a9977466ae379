// Labels, references to labels not yet defined, and the fix-ups that resolve them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/assembly.hpp"
#include "isa/fields.hpp"

namespace assembler {

// How a label reference fills its instruction's field.
enum class FixupKind : std::uint8_t {
  displacement16 = 0,  // bb0, bb1: word distance from the instruction, bits 15-0
  displacement26 = 1,  // br, bsr: word distance from the instruction, bits 25-0
  low16 = 2,           // low(label): bits 15-0 of the value
  high16 = 3,          // high(label): bits 31-16 of the value, in bits 15-0
};

struct Symbol {
  std::string name;
  std::int32_t value;
};

struct PendingReference {
  std::string name;
  FixupKind kind;
  isa::Address address;  // of the instruction that holds the reference
};

struct Fixup {
  isa::Address address;
  std::uint32_t value;  // ored into the word at the address when the program file is written
};

inline constexpr std::size_t kMaxSymbols = 8192;
inline constexpr std::size_t kMaxPending = 8192;
inline constexpr std::size_t kMaxFixups = 2048;
// Names are the same symbol when their first this many characters are equal.
inline constexpr std::size_t kSignificantLength = 14;

bool same_symbol(std::string_view a, std::string_view b);

// The field value a reference of this kind to a label holds when the instruction is at address.
// A displacement out of range ends the run; one that is not a whole number of words warns and
// gives nothing.
std::optional<std::uint32_t> fixup_value(Assembly& assembly, std::string_view name,
                                         std::int32_t value, FixupKind kind, isa::Address address);

class SymbolTable {
 public:
  explicit SymbolTable(Assembly& assembly) : assembly_(assembly) {}

  // Adds the label; on failure warns (table full, already defined) and keeps the old value.
  void define(std::string_view name, std::int32_t value);
  std::optional<std::int32_t> lookup(std::string_view name) const;
  // The bits to or into the instruction at address now: the field when the label is defined,
  // else 0 and a pending reference.
  std::uint32_t reference(std::string_view name, FixupKind kind, isa::Address address);
  // Turns the pending references, last first, into fix-ups; stops at the first failure.
  bool resolve_pending();

  const std::vector<Symbol>& symbols() const { return symbols_; }
  std::vector<Fixup>& fixups() { return fixups_; }

 private:
  Assembly& assembly_;
  std::vector<Symbol> symbols_;
  // Each symbol by its significant characters, so that a look-up does not scan the table.
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<PendingReference> pending_;
  std::vector<Fixup> fixups_;
};

}  // namespace assembler
