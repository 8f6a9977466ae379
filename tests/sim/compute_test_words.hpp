// Building instruction words for the compute tests, and a table of cases with the flags before
// and after.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "isa/fields.hpp"
#include "isa/opcode_table.hpp"
#include "sim/core/compute.hpp"

struct TestWord {
  isa::InstructionWord bits;
  TestWord with(isa::Field f, std::uint32_t value) const { return {isa::place(bits, f, value)}; }
  operator isa::InstructionWord() const { return bits; }
};

inline TestWord word(isa::Form form) { return {isa::row_of(form).value}; }
inline TestWord imm(isa::Form form, std::uint32_t value) {
  return word(form).with(isa::kImm16, value);
}

// The floating-point forms with their three precision fields (1 = double).
inline TestWord float_word(isa::Form form, unsigned td, unsigned t1, unsigned t2) {
  return word(form).with(isa::kTd, td).with(isa::kT1, t1).with(isa::kT2, t2);
}

// Sources and result as in SourceValues and Computed: a pair has its first register high.
struct ComputeCase {
  const char* what;
  isa::InstructionWord word;
  std::uint64_t first, second;
  std::uint32_t control_before;
  std::uint64_t result;
  core::Status status;
  std::uint32_t control_after;
  std::uint8_t width = 1;
};

inline void check_cases(core::ComputeFunction compute, std::span<const ComputeCase> cases) {
  for (const ComputeCase& c : cases) {
    std::uint32_t control = c.control_before;
    const core::Computed r = compute(c.word, {c.first, c.second}, control, nullptr);
    EXPECT_EQ(r, (core::Computed{c.result, c.width, c.status}))
        << c.what << std::hex << ": got 0x" << r.result << " width " << int{r.width} << " status "
        << std::dec << int{r.status};
    EXPECT_EQ(control, c.control_after) << c.what << std::hex << ": got 0x" << control;
  }
}
