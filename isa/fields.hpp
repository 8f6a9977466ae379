// Where each field of an instruction word lies, and reading or placing it.
#pragma once

#include <cstdint>

namespace isa {

using InstructionWord = std::uint32_t;
using Address = std::uint32_t;

//  31      26 25    21 20    16 15            11 10  9  8  7  6  5  4      0
// +----------+--------+--------+----------------+---+--+--+--+--+--+-------+
// |  opcode  |   rd   |  rs1   |                |   type  |     |     |  rs2  |  register forms
// |          |   b5   |        |             imm16 / d16                     |  immediate, bb0/bb1
// |          |              d26                                            |  br/bsr
// |          |        |        |                | t1  |t2 |  td |  w5  | o5 |  floating point;
// +----------+--------+--------+----------------+---------+-----+---------+  bit-field w5 9-5, o5 4-0
// Immediate loads and stores carry their type (access size) in bits 27-26, register-indexed ones
// in bits 11-10.
struct Field {
  unsigned shift;
  unsigned width;
  constexpr std::uint32_t mask() const { return ((width == 32 ? 0u : (1u << width)) - 1u) << shift; }
};

inline constexpr Field kOpcode{26, 6};
inline constexpr Field kRd{21, 5};
inline constexpr Field kB5{21, 5};
inline constexpr Field kRs1{16, 5};
inline constexpr Field kRs2{0, 5};
inline constexpr Field kImm16{0, 16};
inline constexpr Field kD16{0, 16};
inline constexpr Field kD26{0, 26};
inline constexpr Field kW5{5, 5};
inline constexpr Field kO5{0, 5};
inline constexpr Field kTd{5, 2};
inline constexpr Field kT1{9, 2};
inline constexpr Field kT2{7, 2};
inline constexpr Field kTypeImmediate{26, 2};
inline constexpr Field kTypeIndexed{10, 2};
// Single suffix bits: ".u" of the immediate logical forms, ".c" of the register logical forms,
// carry-in and carry-out of the register add/sub forms, ".d" of register mulu and divu.
inline constexpr Field kUpperHalf{26, 1};
inline constexpr Field kComplement{10, 1};
inline constexpr Field kCarryIn{9, 1};
inline constexpr Field kCarryOut{8, 1};
inline constexpr Field kDoubleWord{8, 1};

constexpr std::uint32_t field(InstructionWord word, Field f) { return (word & f.mask()) >> f.shift; }

// Replaces the field with the low bits of value.
constexpr InstructionWord place(InstructionWord word, Field f, std::uint32_t value) {
  return (word & ~f.mask()) | ((value << f.shift) & f.mask());
}

constexpr unsigned opcode(InstructionWord w) { return field(w, kOpcode); }
constexpr unsigned rd(InstructionWord w) { return field(w, kRd); }
constexpr unsigned b5(InstructionWord w) { return field(w, kB5); }
constexpr unsigned rs1(InstructionWord w) { return field(w, kRs1); }
constexpr unsigned rs2(InstructionWord w) { return field(w, kRs2); }
constexpr unsigned imm16(InstructionWord w) { return field(w, kImm16); }
constexpr unsigned w5(InstructionWord w) { return field(w, kW5); }
constexpr unsigned o5(InstructionWord w) { return field(w, kO5); }
constexpr unsigned td(InstructionWord w) { return field(w, kTd); }
constexpr unsigned t1(InstructionWord w) { return field(w, kT1); }
constexpr unsigned t2(InstructionWord w) { return field(w, kT2); }
constexpr bool upper_half(InstructionWord w) { return field(w, kUpperHalf) != 0; }
constexpr bool complement(InstructionWord w) { return field(w, kComplement) != 0; }
constexpr bool carry_in(InstructionWord w) { return field(w, kCarryIn) != 0; }
constexpr bool carry_out(InstructionWord w) { return field(w, kCarryOut) != 0; }
constexpr bool double_word(InstructionWord w) { return field(w, kDoubleWord) != 0; }

// Branch displacements are signed word counts from the branch's own address.
constexpr std::int32_t d16(InstructionWord w) { return static_cast<std::int16_t>(field(w, kD16)); }
constexpr std::int32_t d26(InstructionWord w) {
  return static_cast<std::int32_t>(field(w, kD26) << 6) >> 6;
}

}  // namespace isa
