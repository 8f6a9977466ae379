// The architectural state of the simulated 88110: registers, control register, scoreboard, PC
// and counters.
#pragma once

#include <array>
#include <cstdint>

#include "isa/fields.hpp"
#include "sim/core/trace.hpp"

namespace sim {

using Word = std::uint32_t;
using isa::Address;

// Register numbers: r0..r31, then the control register, which is read, written, reserved and
// undone exactly like a general register.
inline constexpr unsigned kControlRegister = 32;
inline constexpr unsigned kRegisterCount = 33;

// Control-register flags.
inline constexpr Word kFlagFE = 1u << 0;   // exceptions inhibited
inline constexpr Word kFlagFV = 1u << 12;  // integer overflow
inline constexpr Word kFlagFR = 3u << 14;  // rounding mode
inline constexpr Word kFlagFC = 1u << 28;  // carry
inline constexpr Word kFlagFL = 1u << 30;  // little-endian

// The status a unit attaches to a result: 0 normal, or one of these exception numbers.
// Below 20 the destination is not written; from 20 on the result is written normally.
enum ExceptionCode : std::uint8_t {
  kDivideByZero = 15,
  kIntegerOverflow = 16,
  kInvalidOperation = 20,
  kFloatDivideByZero = 21,
  kMinusInfinity = 22,
  kPlusInfinity = 23,
};

class ProcessorState {
 public:
  // Register writes are traced through this trace.
  explicit ProcessorState(Trace& trace) : trace_(trace) {}
  ProcessorState(const ProcessorState&) = delete;
  ProcessorState& operator=(const ProcessorState&) = delete;

  // Numbers are taken as 8 bits (-1 is 255); above 32 means r31; 32 forces width 1. Width 2 is a
  // pair whose partner of r31 is r0. Any other width transfers nothing.
  void read_register(unsigned number, int width, Word* out) const;
  // As read_register; traces the write whatever the width, and r0 stays 0 afterwards.
  void write_register(unsigned number, int width, const Word* in);
  // One register by its plain number 0..32, for displays and tests.
  Word reg(unsigned number) const { return registers_[number < kRegisterCount ? number : 31]; }

  // The scoreboard: bit n-1 of the mask reserves register n (1..32); r0 is never reserved.
  bool register_is_free(unsigned number) const;
  bool reserve_register(unsigned number);
  void release_register(unsigned number);
  void clear_reservations() { reservations = 0; }

  bool carry_flag() const { return (control() & kFlagFC) != 0; }
  void set_carry_flag(bool on) { set_flag(kFlagFC, on); }
  bool overflow_flag() const { return (control() & kFlagFV) != 0; }
  void set_overflow_flag(bool on) { set_flag(kFlagFV, on); }
  // The carry and overflow flags become those of `control`; the other bits stay.
  void take_carry_and_overflow(Word control) {
    constexpr Word kBoth = kFlagFC | kFlagFV;
    registers_[kControlRegister] = (registers_[kControlRegister] & ~kBoth) | (control & kBoth);
  }
  unsigned rounding_mode() const { return (control() & kFlagFR) >> 14; }
  bool exceptions_permitted() const { return (control() & kFlagFE) == 0; }
  bool little_endian() const { return (control() & kFlagFL) != 0; }
  Word control() const { return registers_[kControlRegister]; }

  Address get_pc() const { return pc; }
  void set_pc(Address address) { pc = address; }
  void count_completed_instruction() { ++completed; }
  void uncount_completed_instruction() { --completed; }
  Word completed_instructions() const { return completed; }

  Address pc = 0;
  Word completed = 0;     // "Tot. Inst"
  Word cycle = 1;         // the run driver adds one after every cycle
  Word reservations = 0;  // the scoreboard mask
  bool serial_mode = false;

 private:
  void set_flag(Word flag, bool on) {
    registers_[kControlRegister] = on ? (control() | flag) : (control() & ~flag);
  }

  Trace& trace_;
  std::array<Word, kRegisterCount> registers_{};
};

}  // namespace sim
