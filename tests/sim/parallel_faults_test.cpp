// Programs that once ended wrongly in parallel mode, each beside a neighbour that does not hit the
// fault. A faulty program must end as in serial mode (and as worked out by hand); its neighbour
// must keep the cycle count it always had, so that the mend changes nothing else.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cache_rig.hpp"
#include "pipeline_fixture.hpp"

using isa::Form;
using sim::StopCode;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kStart = 256;
constexpr unsigned kCarry = 33;  // in the expectations: the carry flag (0 or 1)
constexpr unsigned kOverflow = 34;

sim::Word carry_in(sim::Word w) { return isa::place(w, isa::kCarryIn, 1); }
sim::Word carry_out(sim::Word w) { return isa::place(w, isa::kCarryOut, 1); }

struct Outcome {
  StopCode code = StopCode::cycle;
  unsigned cycles = 0;
  sim::Address pc = 0;
  unsigned completed = 0;
  std::string trace;
  std::string alarms;
};

struct Program {
  std::vector<sim::Word> words;  // from kStart
  std::vector<std::pair<unsigned, sim::Word>> before;
};

sim::Word value_of(const Rig& rig, unsigned reg) {
  if (reg == kCarry) return rig.m.cpu.carry_flag() ? 1 : 0;
  if (reg == kOverflow) return rig.m.cpu.overflow_flag() ? 1 : 0;
  return rig.reg(reg);
}

// Runs to the end as E does, on the fastest memory and no caches.
Outcome run(Rig& rig, const Program& p) {
  for (const auto& [reg, value] : p.before) rig.set(reg, value);
  rig.load(kStart, p.words);
  Outcome o;
  o.code = rig.run(20000);
  o.cycles = rig.m.cpu.cycle;
  o.pc = rig.m.cpu.get_pc();
  o.completed = rig.m.cpu.completed;
  o.trace = rig.trace();
  o.alarms = rig.alarms();
  return o;
}

struct FaultCase {
  const char* name;
  Program program;
  std::vector<std::pair<unsigned, sim::Word>> registers;  // at the end, in both modes
  sim::Address end;                                       // the PC at the end
};

void expect_fixed(const FaultCase& c) {
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(std::string(c.name) + (serial ? " (serial)" : " (parallel)"));
    Rig rig{test::engine_config(serial, 5)};
    const Outcome o = run(rig, c.program);
    EXPECT_EQ(o.code, StopCode::end);
    EXPECT_EQ(o.pc, c.end);
    for (const auto& [reg, value] : c.registers) {
      EXPECT_EQ(value_of(rig, reg), value) << "r" << reg;
    }
    EXPECT_EQ(o.alarms, "");
  }
}

// A neighbour: parallel mode, the cycle count it has always had.
void expect_cycles(const char* name, const Program& p, unsigned cycles) {
  SCOPED_TRACE(name);
  Rig rig{test::engine_config(false, 5)};
  const Outcome o = run(rig, p);
  EXPECT_EQ(o.code, StopCode::end);
  EXPECT_EQ(o.cycles, cycles);
  EXPECT_EQ(o.alarms, "");
}

}  // namespace

// A slow instruction is still finishing when the end marker executes; both leave the history
// together, and the PC must still read the address after the end marker.
TEST(ParallelFaults, ThePcReadsTheEndAddressAfterASlowLastInstruction) {
  const sim::Word kSlow[] = {rrr(Form::mulu_reg, 2, 3, 4), rrr(Form::divu_reg, 2, 3, 4),
                             fp(Form::fadd, 2, 3, 4, 0, 0, 0)};
  for (const sim::Word slow : kSlow) {
    expect_fixed({"slow instruction before the end", {{slow, kStop}, {{3, 6}, {4, 3}}}, {},
                  kStart + 8});
  }
  expect_cycles("quick instruction before the end", {{rri(Form::or_imm, 2, 0, 1), kStop}, {}}, 11);
}

// stcr writes the whole control register at its writeback; an instruction behind it that reads
// or changes the flags at its admission must wait for it.
TEST(ParallelFaults, FlagsWaitForAnStcrInFlight) {
  const sim::Word kCarrySet = 0x10000001;  // FC, exceptions inhibited
  const FaultCase cases[] = {
      {"carry in read after stcr",
       {{stcr(27), carry_in(rrr(Form::subu_reg, 26, 24, 4)), kStop},
        {{27, kCarrySet}, {24, 10}, {4, 3}}},
       {{26, 6}, {kCarry, 1}},  // a set carry is a borrow for subu.ci
       kStart + 12},
      {"carry out not overwritten by an older stcr",
       {{stcr(27), carry_out(rrr(Form::addu_reg, 26, 24, 4)), kStop},
        {{27, kCarrySet}, {24, 1}, {4, 1}}},
       {{26, 2}, {kCarry, 0}},
       kStart + 12},
      {"overflow not overwritten by an older stcr",
       {{stcr(27), rri(Form::add_imm, 26, 24, 1), kStop}, {{27, 1}, {24, 0x7FFFFFFF}}},
       {{26, 0}, {kOverflow, 1}},
       kStart + 12},
      // Rounding towards plus infinity (FR = 3): 1 + 2^-25 rounds up to the next single.
      {"rounding mode read after stcr",
       {{stcr(27), fp(Form::fadd, 26, 24, 4, 0, 0, 0), kStop},
        {{27, 0xC001}, {24, 0x3F800000}, {4, 0x33000000}}},
       {{26, 0x3F800001}},
       kStart + 12},
  };
  for (const FaultCase& c : cases) expect_fixed(c);
  expect_cycles("stcr followed by an or", {{stcr(27), rrr(Form::or_reg, 26, 24, 4), kStop}, {}},
                16);
}
