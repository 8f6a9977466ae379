// A program without exceptions ends with the same registers in serial and in parallel mode:
// random integer programs with conditional skips, delayed branches, loops and subroutine calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "pipeline_fixture.hpp"

using isa::Form;
using sim::StopCode;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kBase = 0x100;
constexpr sim::Address kSubroutines = 0x4000;  // subroutine i at kSubroutines + 0x100 * i
constexpr unsigned kSubroutineCount = 4;

// Registers: r2..r8 hold data; r1 return addresses; r9 and r10 the loop counter and its test;
// r11 the target of jsr and jmp.
class ProgramGenerator {
 public:
  explicit ProgramGenerator(unsigned seed) : random_(seed) {}

  std::vector<sim::Word> main_program() {
    std::vector<sim::Word> code;
    for (unsigned r = 2; r <= 8; ++r) code.push_back(rri(Form::or_imm, r, 0, below(0x10000)));
    for (int block = 0, blocks = 4 + below(8); block < blocks; ++block) {
      switch (below(5)) {
        case 0:
          straight(code, 1 + below(6));
          break;
        case 1:
          skip(code);
          break;
        case 2:
          loop(code);
          break;
        case 3:
          call(code, code.size());
          break;
        default:
          forward_jump(code);
          break;
      }
    }
    code.push_back(kStop);
    code.insert(code.end(), 32, 0);  // words of no class: nothing after the end is executed
    return code;
  }

  // Straight code ending in jmp r1 (or jmp.n r1 with its delay slot).
  std::vector<sim::Word> subroutine() {
    std::vector<sim::Word> code;
    straight(code, below(6));
    if (below(2) == 0) {
      code.push_back(jump(Form::jmp, 1));
    } else {
      code.push_back(jump(Form::jmp, 1, true));
      straight(code, 1);
    }
    return code;
  }

 private:
  unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  unsigned data_register() { return 2 + below(7); }
  unsigned source_register() { return below(9); }

  // Integer, bit-field, multiply (three stages) and divide (thirteen cycles) instructions, so
  // that results arrive out of order and branches wait long for their registers.
  sim::Word operation() {
    static constexpr Form kRegisterForms[] = {
        Form::and_reg, Form::or_reg,   Form::xor_reg,  Form::addu_reg, Form::subu_reg,
        Form::add_reg, Form::sub_reg,  Form::cmp_reg,  Form::clr_reg,  Form::rot_reg,
        Form::mak_reg, Form::mulu_reg, Form::muls_reg, Form::divu_reg, Form::divs_reg};
    static constexpr Form kImmediateForms[] = {Form::and_imm,  Form::or_imm,   Form::xor_imm,
                                               Form::mask_imm, Form::addu_imm, Form::subu_imm,
                                               Form::add_imm,  Form::sub_imm,  Form::cmp_imm,
                                               Form::mulu_imm, Form::divu_imm, Form::divs_imm};
    if (below(2) == 0) {
      return rrr(kRegisterForms[below(std::size(kRegisterForms))], data_register(),
                 source_register(), source_register());
    }
    return rri(kImmediateForms[below(std::size(kImmediateForms))], data_register(),
               source_register(), below(0x10000));
  }

  void straight(std::vector<sim::Word>& code, unsigned n) {
    for (unsigned i = 0; i < n; ++i) code.push_back(operation());
  }

  // bb0/bb1 (".n" or not) over 0 to 6 instructions, on a data register's bit.
  void skip(std::vector<sim::Word>& code) {
    const Form form = below(2) == 0 ? Form::bb0 : Form::bb1;
    const bool n = below(3) == 0;
    // Over nothing (to the next word) only without ".n": a ".n" branch to its own delay slot
    // would put the next branch in a delay slot.
    const unsigned over = n ? 1 + below(6) : below(7);
    code.push_back(bb(form, below(32), data_register(), static_cast<int>(over) + 1, n));
    straight(code, over);
  }

  // A counted loop of 1 to 12 iterations: a bb0 back to its start, sometimes ".n".
  void loop(std::vector<sim::Word>& code) {
    code.push_back(rri(Form::or_imm, 9, 0, 1 + below(12)));
    const std::size_t start = code.size();
    straight(code, 1 + below(5));
    if (below(3) == 0) skip(code);
    code.push_back(rri(Form::subu_imm, 9, 9, 1));
    code.push_back(rrr(Form::cmp_reg, 10, 9, 0));
    const bool n = below(2) == 0;
    const int back = -static_cast<int>(code.size() - start);
    // Until r9 = 0: bb0 on the eq bit (predicted to fall through) or bb1 on ne (predicted taken).
    code.push_back(below(2) == 0 ? bb(Form::bb0, 2, 10, back, n) : bb(Form::bb1, 3, 10, back, n));
    if (n) straight(code, 1);
  }

  // bsr, or jsr through r11, to one of the subroutines; ".n" forms with their delay slots.
  void call(std::vector<sim::Word>& code, std::size_t at) {
    const unsigned which = below(kSubroutineCount);
    const sim::Address target = kSubroutines + 0x100 * which;
    const bool n = below(2) == 0;
    if (below(2) == 0) {
      const sim::Address here = kBase + 4 * static_cast<sim::Address>(at);
      code.push_back(br(Form::bsr, static_cast<int>(target - here) / 4, n));
    } else {
      code.push_back(rri(Form::or_imm, 11, 0, target));
      code.push_back(jump(Form::jsr, 11, n));
    }
    if (n) straight(code, 1);
  }

  // br or jmp over a few instructions.
  void forward_jump(std::vector<sim::Word>& code) {
    const unsigned over = 1 + below(4);
    const bool n = below(2) == 0;
    if (below(2) == 0) {
      code.push_back(br(Form::br, static_cast<int>(over) + 1 + (n ? 1 : 0), n));
    } else {
      const sim::Address target =
          kBase + 4 * static_cast<sim::Address>(code.size() + 2 + (n ? 1 : 0) + over);
      code.push_back(rri(Form::or_imm, 11, 0, target));
      code.push_back(jump(Form::jmp, 11, n));
    }
    if (n) straight(code, 1);
    straight(code, over);
  }

  std::mt19937 random_;
};

struct Outcome {
  StopCode code;
  std::array<sim::Word, 32> registers;
};

// Holds one free register reserved for a while now and then, as a slow unit computing it would:
// readers wait, and since the value does not change, what the program computes cannot either.
class SlowRegisters {
 public:
  explicit SlowRegisters(unsigned seed) : random_(seed) {}
  void step(sim::Machine& m) {
    if (held_ != 0) {
      if (--left_ == 0) {
        m.cpu.release_register(held_);
        held_ = 0;
      }
      return;
    }
    const unsigned reg = 2 + below(10);  // the data registers, the loop registers and r11
    if (below(4) == 0 && m.cpu.register_is_free(reg)) {
      m.cpu.reserve_register(reg);
      held_ = reg;
      left_ = 1 + below(16);
    }
  }

 private:
  unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  std::mt19937 random_;
  unsigned held_ = 0;
  unsigned left_ = 0;
};

Outcome run(bool serial, unsigned access_time, const std::vector<sim::Word>& main,
            const std::vector<std::vector<sim::Word>>& subroutines, SlowRegisters* slow = nullptr) {
  Rig rig{test::engine_config(serial, access_time)};
  rig.m.trace.toggle();  // off: the trace of thousands of cycles is not looked at
  for (unsigned i = 0; i < subroutines.size(); ++i) {
    rig.load(kSubroutines + 0x100 * i, subroutines[i]);
  }
  rig.load(kBase, main);
  Outcome o{StopCode::cycle, {}};
  for (int cycle = 0; cycle < 40000 && o.code < StopCode::exception; ++cycle) {
    if (slow != nullptr) slow->step(rig.m);
    o.code = sim::run_step(rig.m);
  }
  for (unsigned r = 0; r < 32; ++r) o.registers[r] = rig.reg(r);
  EXPECT_EQ(rig.alarms(), "");
  return o;
}

}  // namespace

TEST(SerialParallelOracle, RandomProgramsEndWithTheSameRegisters) {
  const unsigned seeds =
      std::getenv("SEEDS") ? std::atoi(std::getenv("SEEDS")) : 1000;  // SEEDS=n runs more
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const unsigned access_time = 2 + seed % 3 * 3;  // 2, 5 or 8 cycles
    ProgramGenerator generate(seed);
    const std::vector<sim::Word> main = generate.main_program();
    std::vector<std::vector<sim::Word>> subroutines;
    for (unsigned i = 0; i < kSubroutineCount; ++i) subroutines.push_back(generate.subroutine());
    const Outcome serial = run(true, access_time, main, subroutines);
    const Outcome parallel = run(false, access_time, main, subroutines);
    ASSERT_EQ(serial.code, StopCode::end) << "seed " << seed;
    ASSERT_EQ(parallel.code, StopCode::end) << "seed " << seed;
    ASSERT_EQ(serial.registers, parallel.registers) << "seed " << seed;
  }
}

// The same with registers that are now and then slow to arrive: branches wait long for their
// registers while fetch runs far down the predicted path.
TEST(SerialParallelOracle, RandomProgramsWithSlowRegistersEndWithTheSameRegisters) {
  const unsigned seeds = std::getenv("SEEDS") ? std::atoi(std::getenv("SEEDS")) : 1000;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const unsigned access_time = 2 + seed % 3 * 3;
    ProgramGenerator generate(seed);
    const std::vector<sim::Word> main = generate.main_program();
    std::vector<std::vector<sim::Word>> subroutines;
    for (unsigned i = 0; i < kSubroutineCount; ++i) subroutines.push_back(generate.subroutine());
    SlowRegisters slow_serial(seed);
    SlowRegisters slow_parallel(seed);
    const Outcome serial = run(true, access_time, main, subroutines, &slow_serial);
    const Outcome parallel = run(false, access_time, main, subroutines, &slow_parallel);
    ASSERT_EQ(serial.code, StopCode::end) << "seed " << seed;
    ASSERT_EQ(parallel.code, StopCode::end) << "seed " << seed;
    ASSERT_EQ(serial.registers, parallel.registers) << "seed " << seed;
  }
}
