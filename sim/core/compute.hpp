// What each instruction of the integer, bit-field, multiply, divide and floating-point units
// computes, and which registers it uses. The units only add timing around these functions.
//
// A unit admits an instruction by checking registers_that_must_be_free (register_use (word)),
// reserving the destination, reading the sources of the register use into SourceValues, and
// calling its compute function at admission: flag changes (FC, FV) happen in that call.
#pragma once

#include <array>
#include <cstdint>

#include "isa/fields.hpp"
#include "isa/opcode_table.hpp"
#include "sim/core/compute_exceptions.hpp"
#include "sim/core/ieee.hpp"

namespace core {

inline constexpr std::uint8_t kControlRegister = 32;

// Bits of the control register the units read or change.
inline constexpr std::uint32_t kOverflowFlag = 1u << 12;  // FV
inline constexpr std::uint32_t kCarryFlag = 1u << 28;     // FC
inline constexpr unsigned kRoundingShift = 14;            // FR, bits 14-15

constexpr RoundingMode rounding_mode_of(std::uint32_t control) {
  return static_cast<RoundingMode>((control >> kRoundingShift) & 3);
}

// A register and how many it covers: width 2 is the pair number, (number + 1) mod 32.
struct RegisterRef {
  std::uint8_t number = 0;
  std::uint8_t width = 1;
  friend bool operator==(const RegisterRef&, const RegisterRef&) = default;
};

// The registers one instruction writes and reads. A source the instruction does not have is r0,
// which is always free. ldcr reads and stcr writes the control register, number 32.
struct RegisterUse {
  RegisterRef destination;
  RegisterRef first;   // rs1, or the control register for ldcr
  RegisterRef second;  // rs2; the only source of fcvt, flt and int
  friend bool operator==(const RegisterUse&, const RegisterUse&) = default;
};

// Every register that must be free before the instruction is admitted, pair partners included.
struct RegisterList {
  std::array<std::uint8_t, 6> numbers{};
  std::uint8_t count = 0;
};

// The values read through a RegisterUse: width 1 in the low word; width 2 with the first register
// in the high word and its partner in the low word.
struct SourceValues {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

// What an instruction produces at admission. Width 2 writes the high word to the destination
// and the low word to its partner; width 1 writes the low word. status is kNormal or an exception
// number: below 20 the unit discards the result, from 20 on it is written.
struct Computed {
  std::uint64_t result = 0;
  std::uint8_t width = 1;
  Status status = kNormal;
  friend bool operator==(const Computed&, const Computed&) = default;
};

constexpr std::uint64_t pair_value(std::uint32_t high, std::uint32_t low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// For a word of the integer, bit-field, multiply, divide or floating-point class; any other word
// uses no register.
RegisterUse register_use(isa::InstructionWord word);
RegisterList registers_that_must_be_free(const RegisterUse& use);
// The instruction reads the carry (FC) or the rounding mode (FR), or changes the carry or the
// overflow flag (FV), when it is admitted: it must not be admitted while an older stcr, which
// writes the whole control register only at its writeback, is still in flight.
bool uses_control_flags(isa::InstructionWord word);

// One per unit, all alike so a unit can hold any of them. Each expects a word of its own class
// (and gives a normal zero result for any other). control is the live control register: FC is
// read, FC and FV may change, and the floating-point operations round with FR. row is the word's
// row of the opcode table when the caller has it (decode has looked it up already), or nullptr.
using ComputeFunction = Computed (*)(isa::InstructionWord word, const SourceValues& in,
                                     std::uint32_t& control, const isa::OpcodeRow* row);
// and, or, xor, mask, addu, subu, add, sub, cmp, ldcr, stcr (destination 32: the value of rs1).
Computed compute_integer(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                         const isa::OpcodeRow* row = nullptr);
Computed compute_bitfield(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                          const isa::OpcodeRow* row = nullptr);
// mulu, mulu.d, muls, fmul.
Computed compute_multiply(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                          const isa::OpcodeRow* row = nullptr);
// divu, divu.d, divs, fdiv.
Computed compute_divide(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                        const isa::OpcodeRow* row = nullptr);
// All eight floating-point instructions, fmul and fdiv included.
Computed compute_floating(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                          const isa::OpcodeRow* row = nullptr);

}  // namespace core
