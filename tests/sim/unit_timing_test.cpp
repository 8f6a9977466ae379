// When the multiply, floating-point and divide units admit instructions and hand in results,
// cycle by cycle. Serial fetch waits until everything issued has completed, so it never lets two
// of these overlap; the tests here feed decode by hand instead, on a serial machine (the units
// do not look at the mode). Every cycle runs writeback, the advance of every unit and decode as
// the normal cycle does, then moves the next words of the program into the free decode slots, at
// most two, as a fetch at the end of the cycle would.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pipeline_fixture.hpp"

using isa::Form;
using sim::Address;
using sim::Word;
using test::Rig;
using namespace words;

namespace {

constexpr Address kStart = 256;
constexpr Address at(unsigned index) { return kStart + 4 * index; }

class DecodeFeeder {
 public:
  explicit DecodeFeeder(std::vector<sim::InstructionWord> program)
      : rig_(test::engine_config(true)), program_(std::move(program)) {}

  // Runs cycles until every word has issued and nothing is left in flight.
  void run() {
    for (unsigned i = 0; i < 200; ++i) {
      cycle();
      if (next_ == program_.size() && !slots()[0].valid && rig_.m.history.empty()) return;
    }
    ADD_FAILURE() << "the program never drained";
  }

  // The cycle in which decode handed the instruction at that address to its unit.
  unsigned issued(Address a) const { return issued_.at(a); }
  // The cycle in which its result entered the writeback buffer (from the trace).
  unsigned handed_in(Address a) {
    const std::string trace = rig_.trace();
    const std::string key = "WR_BCK(entrada)\tDIR = " + std::to_string(a) + "\t";
    const std::size_t line = trace.find(key);
    if (line == std::string::npos) return 0;
    const std::size_t cycle = trace.find("Ciclo = ", line) + 8;
    return static_cast<unsigned>(std::stoul(trace.substr(cycle)));
  }

  Rig& rig() { return rig_; }

 private:
  std::array<sim::DecodeSlot, 2>& slots() { return rig_.m.fetch.slots; }

  void cycle() {
    sim::Machine& m = rig_.m;
    sim::writeback_stage(m);
    sim::advance_all(m);
    std::vector<Address> waiting;
    for (const sim::DecodeSlot& s : slots()) {
      if (s.valid) waiting.push_back(s.address);
    }
    sim::decode_issue(m);
    sim::compact_slots(m);
    for (const Address a : waiting) {
      const bool still_waiting = (slots()[0].valid && slots()[0].address == a) ||
                                 (slots()[1].valid && slots()[1].address == a);
      if (!still_waiting) issued_[a] = m.cpu.cycle;
    }
    for (sim::DecodeSlot& s : slots()) {
      if (!s.valid && next_ < program_.size()) {
        s = sim::DecodeSlot{
            .valid = true, .address = at(next_), .word = program_[next_], .delayed = false};
        ++next_;
      }
    }
    ++m.cpu.cycle;
  }

  Rig rig_;
  std::vector<sim::InstructionWord> program_;
  unsigned next_ = 0;
  std::map<Address, unsigned> issued_;
};

}  // namespace

// Cycle 1 brings the first two words into decode. Cycle 2: the first is admitted into the entry
// stage, so the second is refused; the third word follows it into decode. Cycle 3: the advance
// moved the first to the middle stage, so the second is admitted, and the third refused again.
// Cycle 4: the third is admitted. Each reaches writeback at the third advance after its
// admission: cycles 5, 6 and 7. The same class runs the multiply and the floating-point unit.
TEST(UnitTiming, ThreeAdmittedInConsecutiveCyclesReachWritebackInConsecutiveCycles) {
  struct Case {
    const char* unit;
    std::vector<sim::InstructionWord> program;
  };
  const Case cases[] = {
      {"UMUL",
       {rrr(Form::mulu_reg, 3, 1, 2), rri(Form::mulu_imm, 4, 1, 5), rrr(Form::muls_reg, 5, 0, 1)}},
      {"floating point",
       {fp(Form::fadd, 3, 1, 2, 0, 0, 0), fp(Form::fsub, 4, 1, 2, 0, 0, 0),
        fp(Form::flt, 5, 0, 2, 0, 0, 0)}                                                         },
  };
  for (const Case& c : cases) {
    DecodeFeeder feeder(c.program);
    feeder.rig().set(1, 0x3F800000);  // 1.0 as a single; 1065353216 as an integer
    feeder.rig().set(2, 0x40000000);  // 2.0 as a single
    feeder.run();
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_EQ(feeder.issued(at(i)), 2 + i) << c.unit << " " << i;
      EXPECT_EQ(feeder.handed_in(at(i)), 5 + i) << c.unit << " " << i;
    }
  }
}

// A writeback refusal stalls all three stages. The words: 0 fadd (floating point), 1-3 mulu,
// 4 or (UE1), 5 mulu.
// Cycle 2: 0 and 1 are admitted (two units). Cycle 3: 2 is admitted; 3 is refused (entry
// busy), 4 follows it into decode. Cycle 4: 3 and 4 are admitted. Cycle 5: the advance order is
// UE1, ..., floating point, UMUL: 4 and 0 take both writeback entries, so 1 is refused at the
// exit; 2 and 3 stay where they are and 5 is refused at the full entry stage. Cycle 6: both
// entries were written, 1 is accepted and the stages move: 5 is admitted. Then 2, 3 and 5 reach
// writeback in cycles 7, 8 and 9, each one cycle later than without the refusal.
TEST(UnitTiming, AWritebackRefusalStallsTheThreeStages) {
  DecodeFeeder feeder({fp(Form::fadd, 10, 1, 2, 0, 0, 0), rrr(Form::mulu_reg, 11, 1, 2),
                       rrr(Form::mulu_reg, 12, 1, 2), rrr(Form::mulu_reg, 13, 1, 2),
                       rri(Form::or_imm, 14, 0, 1), rrr(Form::mulu_reg, 15, 1, 2)});
  feeder.rig().set(1, 3);
  feeder.rig().set(2, 5);
  feeder.run();
  const unsigned issued[] = {2, 2, 3, 4, 4, 6};
  const unsigned handed_in[] = {5, 6, 7, 8, 5, 9};
  for (unsigned i = 0; i < 6; ++i) {
    EXPECT_EQ(feeder.issued(at(i)), issued[i]) << i;
    EXPECT_EQ(feeder.handed_in(at(i)), handed_in[i]) << i;
  }
  for (unsigned r = 11; r <= 13; ++r) EXPECT_EQ(feeder.rig().reg(r), 15u) << r;
  EXPECT_EQ(feeder.rig().reg(15), 15u);
}

// An fadd whose second source is being computed waits in decode until that register has been
// written back. fmul.ddd r4 (UMUL) is admitted in cycle 2 and handed in at the advance of cycle
// 5; the writeback stage of cycle 6 writes r4:r5 and releases them, so the fadd is admitted in
// cycle 6 and reads the product. The same wait holds when only the partner of a double source is
// reserved: mulu r5 and a source pair r4:r5.
TEST(UnitTiming, AnFaddWaitsForASourceBeingComputed) {
  {
    DecodeFeeder feeder({fp(Form::fmul, 4, 6, 8, 1, 1, 1), fp(Form::fadd, 10, 2, 4, 1, 1, 1)});
    Rig& rig = feeder.rig();
    rig.set(2, 0x3FF00000);  // 1.0
    rig.set(6, 0x40080000);  // 3.0
    rig.set(8, 0x40000000);  // 2.0
    feeder.run();
    EXPECT_EQ(feeder.issued(at(0)), 2u);
    EXPECT_EQ(feeder.handed_in(at(0)), 5u);
    EXPECT_EQ(feeder.issued(at(1)), 6u);
    EXPECT_EQ(feeder.handed_in(at(1)), 9u);
    EXPECT_EQ(rig.reg(10), 0x401C0000u);  // 7.0
    EXPECT_EQ(rig.reg(11), 0u);
  }
  {
    // r2 = +0 single, so the sum is the double source r4:r5 unchanged, with r5 = 1 * 1.
    DecodeFeeder feeder({rrr(Form::mulu_reg, 5, 1, 1), fp(Form::fadd, 10, 2, 4, 1, 0, 1)});
    Rig& rig = feeder.rig();
    rig.set(1, 1);
    rig.set(4, 0x40000000);
    feeder.run();
    EXPECT_EQ(feeder.issued(at(1)), 6u);
    EXPECT_EQ(rig.reg(10), 0x40000000u);
    EXPECT_EQ(rig.reg(11), 1u);
  }
}

// The divide unit holds one instruction for 13 cycles. Admitted in cycle 2, the first division
// counts down at the advances of cycles 3 to 15 and is handed in at the one of cycle 15; the
// second waits in decode all that time and is admitted in cycle 15, and handed in at cycle 28.
TEST(UnitTiming, ASecondDivisionWaitsInDecodeForTheWholeThirteenCycles) {
  DecodeFeeder feeder({rrr(Form::divu_reg, 3, 1, 2), fp(Form::fdiv, 4, 1, 2, 0, 0, 0)});
  feeder.rig().set(1, 0x41200000);  // 10.0 as a single; 1092616192 as an integer
  feeder.rig().set(2, 0x40000000);  // 2.0 as a single; 2^30
  feeder.run();
  EXPECT_EQ(feeder.issued(at(0)), 2u);
  EXPECT_EQ(feeder.handed_in(at(0)), 15u);
  EXPECT_EQ(feeder.issued(at(1)), 15u);
  EXPECT_EQ(feeder.handed_in(at(1)), 28u);
  EXPECT_EQ(feeder.rig().reg(3), 1u);           // 0x41200000 / 0x40000000
  EXPECT_EQ(feeder.rig().reg(4), 0x40A00000u);  // 5.0
}

// When writeback refuses a division, the counter goes back to 1 and the next advance offers it
// again, writing the exception line again (now with destination 0). The words: 0 divu r3 by zero,
// then a chain of seven ors through r10 and an independent or r11.
// Cycle 2: 0 (UDIV) and 1 (UE1) are admitted. Each or of the chain waits for the writeback of
// the one before, two cycles apart: the k-th is admitted in cycle 2k, the seventh in cycle 14,
// when the independent or goes to UE2. Cycle 15: UE1 and UE2 take both writeback entries before
// UDIV, whose count reaches 0: refused. Cycle 16: accepted.
TEST(UnitTiming, ARefusedDivisionRetriesAtTheNextAdvance) {
  std::vector<sim::InstructionWord> program = {rrr(Form::divu_reg, 3, 1, 2),
                                               rri(Form::or_imm, 10, 0, 1)};
  for (int k = 2; k <= 7; ++k) program.push_back(rri(Form::or_imm, 10, 10, 1u << (k - 1)));
  program.push_back(rri(Form::or_imm, 11, 0, 1));
  DecodeFeeder feeder(program);
  feeder.rig().set(3, 0xDEADBEEF);
  feeder.run();
  for (unsigned k = 1; k <= 7; ++k) EXPECT_EQ(feeder.issued(at(k)), 2 * k) << k;
  EXPECT_EQ(feeder.issued(at(8)), 14u);
  EXPECT_EQ(feeder.handed_in(at(7)), 15u);
  EXPECT_EQ(feeder.handed_in(at(8)), 15u);
  EXPECT_EQ(feeder.handed_in(at(0)), 16u);
  const std::string trace = feeder.rig().trace();
  // Refused in cycle 15: the next line is already the writeback stage of cycle 16.
  EXPECT_NE(trace.find("UDIV EXCEPCION!!!   PC = 256 Reg. Destino = 3\tCiclo = 15\nREGTO."),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("UDIV EXCEPCION!!!   PC = 256 Reg. Destino = 0\tCiclo = 16\n"
                       "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 8\tCiclo = 16\n"),
            std::string::npos);
  EXPECT_EQ(feeder.rig().reg(3), 0xDEADBEEFu);  // divided by zero: not written
  EXPECT_EQ(feeder.rig().reg(10), 0x7Fu);
  EXPECT_EQ(feeder.rig().m.cpu.reservations, 0u);
}
