// The symbol table, pending references and fix-up values.
#include "asm/symbols.hpp"

#include "asm/texts.hpp"

namespace assembler {

namespace {

// Names of 14 characters or fewer are kept whole; "alpha_beta_gamma1" and "alpha_beta_gamma2" both
// become "alpha_beta_gam", one symbol.
std::string significant(std::string_view name) {
  return std::string(name.substr(0, kSignificantLength));
}

}  // namespace

bool same_symbol(std::string_view a, std::string_view b) {
  return a.substr(0, kSignificantLength) == b.substr(0, kSignificantLength);
}

std::optional<std::uint32_t> fixup_value(Assembly& assembly, std::string_view name,
                                         std::int32_t value, FixupKind kind, isa::Address address) {
  // The signed label is taken as its 32-bit pattern: -1 gives 0xFFFF for both low16 and high16.
  const auto label = static_cast<std::uint32_t>(value);
  switch (kind) {
    case FixupKind::low16:
      return label & 0xFFFF;
    case FixupKind::high16:
      return label >> 16;
    case FixupKind::displacement16:
    case FixupKind::displacement26: {
      // Unsigned subtraction wraps, and the cast turns a backward distance negative: label 0x100
      // at address 0x110 gives -16 bytes, -4 words.
      const auto distance = static_cast<std::int32_t>(label - address);
      if (distance % 4 != 0) {
        assembly.warn(WarningCode::not_aligned, name);
        return std::nullopt;
      }
      const std::int32_t words = distance / 4;
      const bool wide = kind == FixupKind::displacement26;
      // The 16-bit range is -32768 to 32767 words; the 26-bit one is -33554431 to 33554431.
      const std::int32_t limit = wide ? 33554431 : 32767;
      const std::int32_t lowest = wide ? -33554431 : -32768;
      if (words < lowest || words > limit) assembly.fatal_error(texts::kDisplacementRange);
      // Only the field bits, put into a zero word, so the result can be ored into the instruction.
      return isa::place(0, wide ? isa::kD26 : isa::kD16, static_cast<std::uint32_t>(words));
    }
  }
  // Reached only for a value outside the four enumerators.
  return std::nullopt;
}

void SymbolTable::define(std::string_view name, std::int32_t value) {
  // The full table is checked first, so a duplicate name met when full warns table_full, not
  // already_defined.
  if (symbols_.size() >= kMaxSymbols) {
    assembly_.warn(WarningCode::table_full, name);
  } else if (lookup(name)) {
    assembly_.warn(WarningCode::already_defined, name);
  } else {
    // The index keys on the significant prefix while symbols_ keeps the full name, so two names
    // with the same first 14 characters cannot both be defined.
    index_.emplace(significant(name), symbols_.size());
    symbols_.push_back({std::string(name), value});
  }
}

std::optional<std::int32_t> SymbolTable::lookup(std::string_view name) const {
  const auto found = index_.find(significant(name));
  if (found == index_.end()) return std::nullopt;
  return symbols_[found->second].value;
}

std::uint32_t SymbolTable::reference(std::string_view name, FixupKind kind, isa::Address address) {
  if (const auto value = lookup(name)) {
    // A backward reference is filled now; a misaligned one has already warned and contributes 0.
    return fixup_value(assembly_, name, *value, kind, address).value_or(0);
  }
  // When the pending list is full the reference is lost after the warning, and the instruction
  // keeps 0 in its field.
  if (pending_.size() >= kMaxPending) {
    assembly_.warn(WarningCode::table_full, name);
  } else {
    pending_.push_back({std::string(name), kind, address});
  }
  return 0;
}

bool SymbolTable::resolve_pending() {
  // Fix-ups made before a failure stay in fixups_; the caller learns of the failure only from
  // false.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    const auto value = lookup(it->name);
    if (!value) {
      assembly_.warn(WarningCode::not_defined, it->name);
      return false;
    }
    const auto field = fixup_value(assembly_, it->name, *value, it->kind, it->address);
    if (!field) return false;
    // Only 2048 fix-ups fit against 8192 pending references, so this check can fail even when
    // every reference was recorded.
    if (fixups_.size() >= kMaxFixups) {
      assembly_.warn(WarningCode::table_full, it->name);
      return false;
    }
    fixups_.push_back({it->address, *field});
  }
  return true;
}

}  // namespace assembler
