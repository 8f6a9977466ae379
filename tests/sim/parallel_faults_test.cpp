// Programs that once ended wrongly in parallel mode, each beside a neighbour that does not hit the
// fault. A faulty program must end as in serial mode (and as worked out by hand); its neighbour
// must keep the cycle count it always had, so that the mend changes nothing else.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cache_rig.hpp"
#include "isa/disassembler.hpp"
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

// Code placed after the end marker (subroutines, say) is fetched and may issue before the marker
// retires. When the program ends, all of it is taken back, newest first: registers, flags and
// memory are as the end marker left them, and nothing of it counts as completed. The run ends in
// the cycle it always has, except behind a store, which is no longer performed (so memory is not
// waited for), and behind a bb1, which used to bring the run back to life for good.
TEST(ParallelFaults, CodeAfterTheEndMarkerLeavesNoTrace) {
  constexpr sim::Address kData = 0x1000;
  const std::vector<sim::Word> before_end = {rri(Form::or_imm, 2, 0, 5),
                                             rrr(Form::mulu_reg, 3, 2, 2), kStop};
  struct Tail {
    std::vector<sim::Word> words;
    unsigned cycles[3];  // under each configuration below
    unsigned completed[3];
  };
  const Tail tails[] = {
      {{rri(Form::or_imm, 4, 0, 99)}, {12, 23, 12}, {3, 4, 3}},
      {{st(2, 12, 0), rri(Form::or_imm, 4, 0, 99)}, {12, 23, 12}, {3, 4, 3}},
      {{ld(5, 12, 0), rri(Form::or_imm, 4, 0, 99)}, {16, 33, 16}, {4, 4, 4}},
      {{carry_out(rrr(Form::addu_reg, 6, 7, 7)), rri(Form::add_imm, 8, 7, 1)}, {12, 23, 12},
       {3, 4, 3}},
      {{br(Form::bsr, 2), rri(Form::or_imm, 4, 0, 99), jump(Form::jmp, 1)}, {15, 23, 15},
       {4, 4, 4}},
      {{bb(Form::bb1, 0, 2, 2), rri(Form::or_imm, 4, 0, 99), rri(Form::or_imm, 9, 0, 9)},
       {15, 23, 15},
       {4, 4, 4}},
      {{rrr(Form::divu_reg, 4, 2, 2), rri(Form::or_imm, 9, 0, 9), rri(Form::or_imm, 10, 0, 9)},
       {12, 23, 12},
       {3, 4, 3}},
  };
  struct Config {
    const char* name;
    config::ConfigRecord record;
  };
  std::vector<Config> configs = {{"no caches", test::engine_config(false, 3)},
                                 {"caches", test::engine_config(false, 5)},
                                 {"exceptions permitted",
                                  test::exceptions_permitted(test::engine_config(false, 3))}};
  test::add_icache(configs[1].record,
                   {.placement = config::kDirect, .blocks = 8, .block_bytes = 16, .access_time = 1});
  test::add_dcache(configs[1].record,
                   {.placement = config::kDirect, .blocks = 8, .block_bytes = 16, .access_time = 1},
                   config::kWriteThrough);
  const std::vector<std::pair<unsigned, sim::Word>> start = {
      {1, 0x1111}, {7, 0x7FFFFFFF}, {12, kData}};
  for (unsigned k = 0; k < configs.size(); ++k) {
    const Config& c = configs[k];
    Rig plain{c.record};
    std::vector<sim::Word> words = before_end;
    words.insert(words.end(), 8, 0);
    ASSERT_EQ(run(plain, {words, start}).code, StopCode::end);
    for (const Tail& tail : tails) {
      SCOPED_TRACE(std::string(c.name) + ", after the end: " + isa::disassemble(tail.words[0]));
      Rig rig{c.record};
      words = before_end;
      words.insert(words.end(), tail.words.begin(), tail.words.end());
      words.insert(words.end(), 8, 0);
      const Outcome o = run(rig, {words, start});
      EXPECT_EQ(o.code, StopCode::end);
      EXPECT_EQ(o.pc, kStart + 12);
      EXPECT_EQ(o.cycles, tail.cycles[k]);
      EXPECT_EQ(o.completed, tail.completed[k]);
      for (unsigned r = 1; r < 32; ++r) EXPECT_EQ(rig.reg(r), plain.reg(r)) << "r" << r;
      EXPECT_EQ(rig.m.cpu.control(), plain.m.cpu.control());
      EXPECT_EQ(rig.m.dcache.dcache_peek(kData), 0u);
      EXPECT_EQ(rig.m.memory.read_word(kData), 0u);
      EXPECT_TRUE(rig.m.history.empty());
      EXPECT_EQ(o.alarms, "");
      // Run again, as a later E does: the machine stays ended.
      EXPECT_EQ(rig.run(10), StopCode::end);
      EXPECT_EQ(rig.reg(4), plain.reg(4));
    }
  }
}

// A ".n" branch whose delay slot holds another branch (procasm warns: undefined on the
// processor). Whatever it does, the run must go on to its end in both modes.
TEST(ParallelFaults, ABranchInADelaySlotNeverFreezesTheRun) {
  // 256: r2 = 1 (bb1 on bit 0 taken, bb0 not), r6 = 280 (uno), r7 = 292 (dos)
  // 268: the outer branch, 272: the inner one, 276: or r3
  // 280 uno: or r4; 284: stop; 288: or r5 ... 292 dos: or r8; 296: stop
  const sim::Word outer[] = {br(Form::br, 3, true),      br(Form::bsr, 3, true),
                             jump(Form::jmp, 6, true),    jump(Form::jsr, 6, true),
                             bb(Form::bb1, 0, 2, 3, true), bb(Form::bb0, 0, 2, 3, true)};
  const sim::Word inner[] = {br(Form::br, 5, true),       br(Form::bsr, 5, true),
                             jump(Form::jmp, 7, true),     jump(Form::jsr, 7, true),
                             bb(Form::bb1, 0, 2, 5, true), bb(Form::bb0, 0, 2, 5, true)};
  // What the targets start with: a plain instruction, or a branch, which decode cannot hand to
  // the branch unit while that unit still holds the inner branch.
  const sim::Word at_uno[] = {rri(Form::or_imm, 4, 0, 4), br(Form::br, 1)};
  const sim::Word at_dos[] = {rri(Form::or_imm, 8, 0, 8), br(Form::br, 1)};
  for (const sim::Word o : outer) {
    for (const sim::Word i : inner) {
     for (const sim::Word u : at_uno) {
      for (const sim::Word d : at_dos) {
      SCOPED_TRACE(isa::disassemble(o) + " / " + isa::disassemble(i) + " / " + isa::disassemble(u) + " / " + isa::disassemble(d));
      const Program p{{rri(Form::or_imm, 2, 0, 1), rri(Form::or_imm, 6, 0, 280),
                       rri(Form::or_imm, 7, 0, 292), o, i, rri(Form::or_imm, 3, 0, 3),
                       u, kStop, rri(Form::or_imm, 5, 0, 5),
                       d, kStop},
                      {}};
      for (const bool serial : {true, false}) {
        Rig rig{test::engine_config(serial, 3)};
        const Outcome out = run(rig, p);
        EXPECT_EQ(out.code, StopCode::end) << (serial ? "serial" : "parallel");
      }
      }
     }
    }
  }
}

// A word of no class in the delay slot of a ".n" branch is consumed like anywhere else; the
// branch then goes its way (it used to wait for that word to be fetched once more, for ever). A
// branch to itself loops for good, completing an instruction every few cycles; one that is not
// taken goes on to the end.
TEST(ParallelFaults, AWordOfNoClassInADelaySlot) {
  // 260: the branch, to itself; 264: the word of no class; 268: br to 276; 276: stop
  const sim::Word loops[] = {br(Form::br, 0, true), bb(Form::bb1, 0, 3, 0, true),
                             bb(Form::bb0, 0, 2, 0, true), jump(Form::jmp, 9, true)};
  const sim::Word falls[] = {bb(Form::bb1, 0, 2, 0, true), bb(Form::bb0, 0, 3, 0, true),
                             br(Form::br, 2, true), jump(Form::jmp, 8, true)};
  for (const bool loop : {true, false}) {
    for (const sim::Word b : loop ? loops : falls) {
      SCOPED_TRACE(isa::disassemble(b));
      const Program p{{rri(Form::or_imm, 3, 0, 1), b, 0, br(Form::br, 2),
                       rri(Form::or_imm, 4, 0, 4), kStop},
                      {{8, 268}, {9, 260}}};
      for (const bool serial : {true, false}) {
        SCOPED_TRACE(serial ? "serial" : "parallel");
        Rig rig{test::engine_config(serial, 3)};
        if (loop) {
          rig.load(kStart, p.words);
          for (const auto& [reg, value] : p.before) rig.set(reg, value);
          rig.steps(3000);
          EXPECT_GT(rig.m.cpu.completed, 100u);
        } else {
          EXPECT_EQ(run(rig, p).code, StopCode::end);
        }
        EXPECT_EQ(rig.reg(4), 0u);
      }
    }
  }
}

// The division fails (exceptions inhibited) and leaves the history with the end marker behind it:
// the store after the end marker, now the oldest instruction, must not go ahead.
TEST(ParallelFaults, AStoreAfterTheEndMarkerBehindAFailedDivision) {
  Rig rig{test::engine_config(false, 3)};
  rig.set(12, 0x1000);
  rig.set(1, 0x5555);
  rig.load(kStart, {rrr(Form::divs_reg, 3, 3, 5), kStop, st(1, 12, 0), 0, 0, 0});
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.m.memory.read_word(0x1000), 0u);
  EXPECT_EQ(rig.m.cpu.get_pc(), kStart + 8);
}
