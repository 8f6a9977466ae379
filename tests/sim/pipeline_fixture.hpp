// Shared by the pipeline tests: instruction words built from the opcode table, and a machine
// with its trace, messages and alarms captured, run until it stops.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "isa/fields.hpp"
#include "isa/opcode_table.hpp"
#include "sim/pipeline/engine.hpp"
#include "sim/pipeline/machine.hpp"
#include "support/test_support.hpp"

namespace words {

using isa::Form;
using isa::InstructionWord;

inline InstructionWord base(Form form) { return isa::row_of(form).value; }

// Register forms: rd, rs1, rs2.
inline InstructionWord rrr(Form form, unsigned rd, unsigned rs1, unsigned rs2) {
  return isa::place(isa::place(isa::place(base(form), isa::kRd, rd), isa::kRs1, rs1), isa::kRs2,
                    rs2);
}
// Immediate forms: rd, rs1, imm16.
inline InstructionWord rri(Form form, unsigned rd, unsigned rs1, unsigned imm16) {
  return isa::place(isa::place(isa::place(base(form), isa::kRd, rd), isa::kRs1, rs1), isa::kImm16,
                    imm16);
}
// Floating-point forms: rd, rs1, rs2, then the precisions of rd, rs1 and rs2 (1: double).
inline InstructionWord fp(Form form, unsigned rd, unsigned rs1, unsigned rs2, unsigned td,
                          unsigned t1, unsigned t2) {
  const InstructionWord w = rrr(form, rd, rs1, rs2);
  return isa::place(isa::place(isa::place(w, isa::kTd, td), isa::kT1, t1), isa::kT2, t2);
}
// Bit-field immediate forms: rd, rs1, the width and the offset.
inline InstructionWord bit_field(Form form, unsigned rd, unsigned rs1, unsigned w, unsigned o) {
  return isa::place(isa::place(rrr(form, rd, rs1, 0), isa::kW5, w), isa::kO5, o);
}
// The ".d" form of register mulu and divu.
inline InstructionWord double_word(InstructionWord w) { return isa::place(w, isa::kDoubleWord, 1); }
inline InstructionWord delayed(Form form, InstructionWord word) {
  return word | isa::delayed_bit(form);
}
// bb0/bb1: the bit tested, the register, the displacement in words.
inline InstructionWord bb(Form form, unsigned bit, unsigned rs1, int words, bool n = false) {
  const InstructionWord w =
      isa::place(isa::place(isa::place(base(form), isa::kB5, bit), isa::kRs1, rs1), isa::kD16,
                 static_cast<std::uint32_t>(words));
  return n ? delayed(form, w) : w;
}
// br/bsr: the displacement in words.
inline InstructionWord br(Form form, int words, bool n = false) {
  const InstructionWord w = isa::place(base(form), isa::kD26, static_cast<std::uint32_t>(words));
  return n ? delayed(form, w) : w;
}
// jmp/jsr: the target register.
inline InstructionWord jump(Form form, unsigned rs2, bool n = false) {
  const InstructionWord w = isa::place(base(form), isa::kRs2, rs2);
  return n ? delayed(form, w) : w;
}
// Loads, stores and exchanges. The type field: 0 double word, 1 word, 2 halfword, 3 byte.
enum MemoryType : unsigned { kDouble = 0, kWord = 1, kHalf = 2, kByte = 3 };
inline InstructionWord sized(InstructionWord w, unsigned type) {
  return isa::place(w, isa::kTypeImmediate, type);
}
inline InstructionWord ld(unsigned rd, unsigned rs1, unsigned imm, unsigned type = kWord) {
  return sized(rri(Form::ld_imm, rd, rs1, imm), type);
}
// ld.bu, ld.hu: type kHalf or kByte.
inline InstructionWord ldu(unsigned rd, unsigned rs1, unsigned imm, unsigned type) {
  return sized(rri(Form::ldu_imm, rd, rs1, imm), type);
}
inline InstructionWord st(unsigned rd, unsigned rs1, unsigned imm, unsigned type = kWord) {
  return sized(rri(Form::st_imm, rd, rs1, imm), type);
}
// The register forms, address rs1 + rs2: ld (ld.bu, ld.hu when is_unsigned), st (st.wt).
inline InstructionWord ld_indexed(unsigned rd, unsigned rs1, unsigned rs2, unsigned type,
                                  bool is_unsigned = false) {
  return isa::place(rrr(is_unsigned ? Form::ldu_reg : Form::ld_reg, rd, rs1, rs2),
                    isa::kTypeIndexed, type);
}
inline InstructionWord st_indexed(unsigned rd, unsigned rs1, unsigned rs2, unsigned type,
                                  bool write_through = false) {
  const InstructionWord w = isa::place(rrr(Form::st_reg, rd, rs1, rs2), isa::kTypeIndexed, type);
  return write_through ? w | (1u << 9) : w;
}
inline InstructionWord xmem(unsigned rd, unsigned rs1, unsigned rs2) {
  return rrr(Form::xmem, rd, rs1, rs2);
}
inline InstructionWord ldcr(unsigned rd) { return isa::place(base(Form::ldcr), isa::kRd, rd); }
inline InstructionWord stcr(unsigned rs1) { return isa::place(base(Form::stcr), isa::kRs1, rs1); }
inline constexpr InstructionWord kStop = isa::kStopWord;

}  // namespace words

namespace test {

// The fastest memory: a read posted in cycle c is answered in cycle c+1.
inline config::ConfigRecord engine_config(bool serial, unsigned access_time = 2) {
  config::ConfigRecord r = test_config();
  r.serial_mode = serial ? 1 : 0;
  r.mem_access_time = static_cast<std::uint8_t>(access_time);
  return r;
}

inline config::ConfigRecord exceptions_permitted(config::ConfigRecord r) {
  r.control_register &= ~config::kExceptionsInhibitedBit;
  return r;
}

inline std::string read_file(std::FILE* f) {
  std::fflush(f);
  std::string text;
  std::rewind(f);
  for (int c; (c = std::getc(f)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

// A machine whose trace is on, written to a file of its own, and whose messages and alarms go to
// temporary files.
class Rig {
 public:
  explicit Rig(const config::ConfigRecord& record);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Words from address on; the PC starts at the first.
  void load(sim::Address address, std::initializer_list<sim::Word> program);
  void load(sim::Address address, const std::vector<sim::Word>& program);
  void set(unsigned reg, sim::Word value) { m.cpu.write_register(reg, 1, &value); }
  sim::Word reg(unsigned number) const { return m.cpu.reg(number); }
  // A register being computed by a slow unit: hold() reserves it, arrive() writes its value and
  // frees it, as that unit's writeback would.
  void hold(unsigned reg) {
    m.cpu.reserve_register(reg);
    held_ |= 1u << (reg - 1);
  }
  void arrive(unsigned reg, sim::Word value) {
    set(reg, value);
    m.cpu.release_register(reg);
    held_ &= ~(1u << (reg - 1));
  }
  void steps(unsigned cycles) {
    for (unsigned i = 0; i < cycles; ++i) cycle();
  }
  // One run_step, then the pipeline's invariants (a test fails at the first cycle that breaks
  // one, and says which).
  sim::StopCode cycle();

  // run_step until a stop code of 3, 4 or 5; fails the test after limit cycles.
  sim::StopCode run(unsigned limit = 100000);
  // One step, as T does it: one completed instruction (serial) or one cycle (parallel).
  sim::StopCode step();

  std::string trace();
  // The trace without main memory's own lines (TRANSACCION, MEMORIA), which depend only on the
  // memory timing that the memory tests check.
  std::string pipeline_trace();
  std::string out() { return read_file(m.out); }
  std::string alarms() { return read_file(m.alarms); }

  sim::Machine m;

 private:
  std::string trace_path_;
  std::uint32_t held_ = 0;  // registers hold() keeps reserved
  bool broken_ = false;     // an invariant has failed: said once
};

}  // namespace test
