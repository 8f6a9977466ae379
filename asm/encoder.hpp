// How the suffixes written after a mnemonic select a form of the opcode table and set its
// variant bits. The base word of every form is its row's value.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "asm/scanner.hpp"
#include "isa/opcode_table.hpp"

namespace assembler {

// One form still possible for the instruction being read, with the bits its suffixes set.
struct FormChoice {
  const isa::OpcodeRow* row = nullptr;
  std::uint32_t bits = 0;
  int stage = 0;       // 0: no suffix yet; 1: a store's size, ".wt" may follow; 2: no more
  bool sized = false;  // a load or store got its size suffix
  const char* refusal = nullptr;  // a precision the form does not have: the run ends with it
};

// No mnemonic has more forms than this.
inline constexpr std::size_t kMaxForms = 4;

// The forms of one instruction still possible while its suffixes are read.
struct FormChoices {
  std::array<FormChoice, kMaxForms> items;
  std::size_t count = 0;

  std::span<const FormChoice> view() const { return {items.data(), count}; }
  // Keeps the forms for which keep(choice) is true, in order; keep may change the choice.
  template <typename Keep>
  void filter(Keep keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (keep(items[i])) items[kept++] = items[i];
    count = kept;
  }
};

// Every form of the mnemonic, in the order of the opcode table.
FormChoices forms_of(isa::Mnemonic mnemonic);

// Takes the suffix, PREC2 or PREC3 token if the form accepts it after what it already has.
bool accept_suffix(FormChoice& choice, const Token& token);
// After the last suffix: false when the form needs one it did not get (a precision, or the size
// of an unsigned load); a load or store without a size gets the word size.
bool finish_suffixes(FormChoice& choice);
// Whether the 16-bit immediate of the mnemonic's immediate form is signed (S16) or not (U16).
bool signed_immediate(isa::Mnemonic mnemonic);

// The value in the field's position, to be ored into a word.
constexpr std::uint32_t field_bits(isa::Field field, std::uint32_t value) {
  return isa::place(0, field, value);
}

}  // namespace assembler
