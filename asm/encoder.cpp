// Suffix bits of every form.
#include "asm/encoder.hpp"

#include "asm/texts.hpp"

namespace assembler {
namespace {

using isa::Variant;

constexpr std::uint32_t bit(unsigned n) { return 1u << n; }

// Precision letters for rD, rS1, rS2 (PREC3) or rD, rS2 (PREC2), as 1 bits for "d".
struct Precision {
  bool d, s1, s2;
};
// PREC3 carries three letters in bits 2, 1 and 0 for rD, rS1 and rS2. PREC2 carries two letters in
// bits 1 and 0 for rD and rS2, and s1 stays false. Example: a PREC3 value of 5 (binary 101) sets d
// and s2 and leaves s1 clear.
Precision precision_of(const Token& t) {
  if (t.kind == TokenKind::prec3) {
    return {(t.value & 4) != 0, (t.value & 2) != 0, (t.value & 1) != 0};
  }
  return {(t.value & 2) != 0, false, (t.value & 1) != 0};
}

std::uint32_t precision_bits(Precision p) {
  return field_bits(isa::kTd, p.d) | field_bits(isa::kT1, p.s1) | field_bits(isa::kT2, p.s2);
}

// Access size of ".d", ".b", ".h" (type field) and of ".bu", ".hu" (ored into the unsigned
// forms' base word).
bool size_code(Suffix s, bool is_unsigned, std::uint32_t& code) {
  // Writes the code and returns whether the suffix suits the form. Signed forms take .d (0), .h
  // (2) or .b (3), and unsigned forms take .hu (0) or .bu (1). Code 1 of a signed form is what
  // finish_suffixes sets when no size is written.
  switch (s) {
    case Suffix::d:
      code = 0;
      return !is_unsigned;
    case Suffix::h:
      code = 2;
      return !is_unsigned;
    case Suffix::b:
      code = 3;
      return !is_unsigned;
    case Suffix::hu:
      code = 0;
      return is_unsigned;
    case Suffix::bu:
      code = 1;
      return is_unsigned;
    default:
      return false;
  }
}

// A size is taken only as the first suffix. A store can then still take .wt (stage 1), and every
// other sized form is closed (stage 2).
bool accept_size(FormChoice& choice, Suffix s, isa::Field type, bool is_unsigned) {
  std::uint32_t code = 0;
  if (choice.stage != 0 || !size_code(s, is_unsigned, code)) return false;
  choice.bits |= field_bits(type, code);
  choice.sized = true;
  choice.stage = choice.row->variant == Variant::size_indexed_store ? 1 : 2;
  return true;
}

// The bits of a one-suffix variant, or 0 when the suffix is not one of it.
std::uint32_t plain_suffix_bits(Variant v, Suffix s) {
  switch (v) {
    case Variant::u26:
      return s == Suffix::u ? bit(26) : 0;
    case Variant::c10:
      return s == Suffix::c ? bit(10) : 0;
    case Variant::carry:
      return s == Suffix::co    ? bit(8)
             : s == Suffix::ci  ? bit(9)
             : s == Suffix::cio ? bit(9) | bit(8)
                                : 0;
    case Variant::d8:
      return s == Suffix::d ? bit(8) : 0;
    case Variant::n26:
      return s == Suffix::n ? bit(26) : 0;
    case Variant::n10:
      return s == Suffix::n ? bit(10) : 0;
    default:
      return 0;
  }
}

constexpr std::size_t kMnemonics = static_cast<std::size_t>(isa::Mnemonic::stop) + 1;

// Counts the rows of each mnemonic at compile time, so a table growing past kMaxForms stops the
// build instead of overflowing the items array in forms_of.
constexpr bool forms_fit() {
  for (std::size_t m = 0; m < kMnemonics; ++m) {
    std::size_t n = 0;
    for (const isa::OpcodeRow& row : isa::kOpcodeTable)
      if (static_cast<std::size_t>(row.mnemonic) == m) ++n;
    if (n > kMaxForms) return false;
  }
  return true;
}
static_assert(forms_fit(), "a mnemonic has more forms than kMaxForms");

}  // namespace

FormChoices forms_of(isa::Mnemonic mnemonic) {
  // Built once: the parser asks for every instruction it reads.
  static const std::array<FormChoices, kMnemonics> table = [] {
    std::array<FormChoices, kMnemonics> t{};
    for (const isa::OpcodeRow& row : isa::kOpcodeTable) {
      FormChoices& forms = t[static_cast<std::size_t>(row.mnemonic)];
      forms.items[forms.count++] = {&row};
    }
    return t;
  }();
  return table[static_cast<std::size_t>(mnemonic)];
}

bool accept_suffix(FormChoice& choice, const Token& token) {
  const Variant v = choice.row->variant;
  if (token.kind == TokenKind::prec3 || token.kind == TokenKind::prec2) {
    const bool three = v == Variant::prec_td_t1_t2 || v == Variant::prec_t1_t2;
    const bool two = v == Variant::prec_td_t2 || v == Variant::prec_td || v == Variant::prec_t2;
    // A precision is accepted only as the first suffix, and only by a variant with that many
    // letters: PREC3 for the three-letter variants and PREC2 for the others.
    if (choice.stage != 0 || !(token.kind == TokenKind::prec3 ? three : two)) return false;
    const Precision p = precision_of(token);
    choice.stage = 2;
    choice.bits |= precision_bits(p);
    // A contradictory precision still keeps the form. The refusal is recorded, and the run ends
    // with it only if this form is the one chosen.
    if (v == Variant::prec_t1_t2 && p.d) choice.refusal = texts::kDestinationPrecision;
    // rD and rS2 must differ here: a PREC2 value of 2 or 1 passes, while 0 or 3 is refused.
    if (v == Variant::prec_td_t2 && p.d == p.s2) choice.refusal = texts::kIncompatiblePrecisions;
    if (v == Variant::prec_td && p.s2) choice.refusal = texts::kSourcePrecision;
    if (v == Variant::prec_t2 && p.d) choice.refusal = texts::kDestinationPrecision;
    return true;
  }
  if (token.kind != TokenKind::suffix) return false;
  const auto s = static_cast<Suffix>(token.value);
  switch (v) {
    case Variant::size_immediate:
      return accept_size(choice, s, isa::kTypeImmediate, false);
    case Variant::size_immediate_unsigned:
      return accept_size(choice, s, isa::kTypeImmediate, true);
    case Variant::size_indexed:
      return accept_size(choice, s, isa::kTypeIndexed, false);
    case Variant::size_indexed_unsigned:
      return accept_size(choice, s, isa::kTypeIndexed, true);
    case Variant::size_indexed_store:
      // .wt sets bit 9 and is allowed either first or right after a store's size (stage 1), but
      // never twice.
      if (s == Suffix::wt && choice.stage < 2) {
        choice.bits |= bit(9);
        choice.stage = 2;
        return true;
      }
      return accept_size(choice, s, isa::kTypeIndexed, false);
    default: {
      const std::uint32_t bits = plain_suffix_bits(v, s);
      // Every other variant takes a single suffix. plain_suffix_bits gives 0 for a suffix that is
      // not one of the form's, and each accepted suffix has a nonzero bit, so 0 means refused.
      if (choice.stage != 0 || bits == 0) return false;
      choice.bits |= bits;
      choice.stage = 2;
      return true;
    }
  }
}

bool finish_suffixes(FormChoice& choice) {
  switch (choice.row->variant) {
    case Variant::prec_td_t1_t2:
    case Variant::prec_t1_t2:
    case Variant::prec_td_t2:
    case Variant::prec_td:
    case Variant::prec_t2:
    case Variant::size_immediate_unsigned:
    case Variant::size_indexed_unsigned:
      // These forms must already have a suffix, so a precision form without a precision, or an
      // unsigned load without .bu or .hu, is dropped.
      return choice.stage != 0;
    case Variant::size_immediate:
      // No size suffix means the word size, which is type code 1.
      if (!choice.sized) choice.bits |= field_bits(isa::kTypeImmediate, 1);
      return true;
    case Variant::size_indexed:
    case Variant::size_indexed_store:
      if (!choice.sized) choice.bits |= field_bits(isa::kTypeIndexed, 1);
      return true;
    default:
      return true;
  }
}

// Only these mnemonics read a signed immediate. The others read theirs as unsigned, which also
// allows low() and high().
bool signed_immediate(isa::Mnemonic mnemonic) {
  using M = isa::Mnemonic;
  return mnemonic == M::add || mnemonic == M::sub || mnemonic == M::cmp || mnemonic == M::divs ||
         mnemonic == M::ld || mnemonic == M::st;
}

}  // namespace assembler
