// What the bit-field unit computes: clr, set, ext, extu, mak and rot on a field of w bits at
// offset o, taken from the word (immediate forms) or from the value of rs2 (register forms).
#include "isa/opcode_table.hpp"
#include "sim/core/compute.hpp"

namespace core {
namespace {

// w ones from bit o up; ones that would lie above bit 31 are dropped. w = 32 is the whole word.
std::uint32_t field_mask(unsigned w, unsigned o) {
  const std::uint64_t ones = (std::uint64_t{1} << w) - 1;
  return static_cast<std::uint32_t>(ones << o);
}

std::uint32_t low_ones(unsigned w) { return (1u << w) - 1; }  // w below 32

std::uint32_t extract_signed(std::uint32_t v, unsigned w, unsigned o) {
  if (w == 0) return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> o);
  std::uint32_t r = (v & field_mask(w, o)) >> o;
  // A field reaching past bit 31 has no top bit inside the word, so it is not sign-extended.
  const unsigned top = o + w - 1;
  if (top <= 31 && ((v >> top) & 1) != 0) r |= ~low_ones(w);
  return r;
}

std::uint32_t extract_unsigned(std::uint32_t v, unsigned w, unsigned o) {
  if (w == 0) return v >> o;
  return (v & field_mask(w, o)) >> o;
}

std::uint32_t make_field(std::uint32_t v, unsigned w, unsigned o) {
  if (w == 0) return v << o;
  return (v & low_ones(w)) << o;
}

std::uint32_t rotate_right(std::uint32_t v, unsigned o) {
  return o == 0 ? v : (v >> o) | (v << (32 - o));
}

}  // namespace

Computed compute_bitfield(isa::InstructionWord word, const SourceValues& in, std::uint32_t&,
                          const isa::OpcodeRow* row) {
  if (row == nullptr) row = isa::find_row(word);
  if (row == nullptr || row->unit_class != isa::UnitClass::bitfield) return {};
  const auto v = static_cast<std::uint32_t>(in.first);
  // The register forms read the field description from the same bit positions of rs2's value.
  const auto description =
      row->operands == isa::Operands::rd_rs1_rs2 ? static_cast<std::uint32_t>(in.second) : word;
  const unsigned w = isa::w5(description);
  const unsigned o = isa::o5(description);
  std::uint32_t r = 0;
  switch (row->mnemonic) {
    case isa::Mnemonic::clr:
      r = v & ~field_mask(w == 0 ? 32 : w, o);
      break;
    case isa::Mnemonic::set:
      r = v | field_mask(w == 0 ? 32 : w, o);
      break;
    case isa::Mnemonic::ext:
      r = extract_signed(v, w, o);
      break;
    case isa::Mnemonic::extu:
      r = extract_unsigned(v, w, o);
      break;
    case isa::Mnemonic::mak:
      r = make_field(v, w, o);
      break;
    case isa::Mnemonic::rot:
      r = rotate_right(v, o);
      break;
    default:
      break;
  }
  return {r, 1, kNormal};
}

}  // namespace core
