// A program without exceptions ends with the same registers in serial and in parallel mode:
// random integer programs with conditional skips, delayed branches, loops and subroutine calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "cache_rig.hpp"
#include "isa/disassembler.hpp"
#include "pipeline_fixture.hpp"
#include "sim/pipeline/invariants.hpp"

using isa::Form;
using sim::StopCode;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kBase = 0x100;
constexpr sim::Address kSubroutines = 0x4000;  // subroutine i at kSubroutines + 0x100 * i
constexpr unsigned kSubroutineCount = 4;

// What a generated program uses besides integer instructions and branches.
enum class Mix {
  integer,     // the integer, bit-field, multiply and divide units
  everything,  // also loads, stores and exchanges on a small data area, floating point, the
               // double forms and the carry bits, and registers read late by stores
};

constexpr sim::Address kData = 0x2000;  // the data area: 64 bytes
constexpr unsigned kDataBytes = 64;

// Registers: r2..r8 hold data; r1 return addresses; r9 and r10 the loop counter and its test;
// r11 the target of jsr and jmp; r12 the base of the data area and r13 an offset into it, a
// multiple of 8 below 64, so that every access is aligned and inside the area.
class ProgramGenerator {
 public:
  explicit ProgramGenerator(unsigned seed, Mix mix = Mix::integer) : random_(seed), mix_(mix) {}

  std::vector<sim::Word> main_program() {
    std::vector<sim::Word> code;
    for (unsigned r = 2; r <= 8; ++r) code.push_back(rri(Form::or_imm, r, 0, below(0x10000)));
    if (everything()) {
      code.push_back(rri(Form::or_imm, 12, 0, kData));
      code.push_back(rri(Form::or_imm, 13, 0, 8 * below(8)));
    }
    for (int block = 0, blocks = 4 + below(8); block < blocks; ++block) {
      switch (below(everything() ? 8 : 5)) {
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
        case 4:
          forward_jump(code);
          break;
        case 5:
          late_register(code);
          break;
        case 6:
          control_flags(code);
          break;
        default:
          for (unsigned n = 2 + below(5); n > 0; --n) code.push_back(memory_operation());
          break;
      }
    }
    code.push_back(kStop);
    // Now and then code after the end, as subroutines often are: fetched and perhaps issued in
    // parallel mode, it must leave no trace.
    if (below(2) == 0) straight(code, 1 + below(6));
    code.insert(code.end(), 32, 0);  // words of no class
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
      delay_slot(code);
    }
    return code;
  }

 private:
  bool everything() const { return mix_ == Mix::everything; }
  unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  unsigned data_register() { return 2 + below(7); }
  // The first of a pair of data registers.
  unsigned pair_register() { return 2 + below(6); }
  unsigned source_register() { return below(9); }

  // Integer, bit-field, multiply (three stages) and divide (thirteen cycles) instructions, so
  // that results arrive out of order and branches wait long for their registers.
  sim::Word operation() {
    if (everything()) return any_operation();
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

  // Every unit, memory a third of the time.
  sim::Word any_operation() {
    const unsigned pick = below(20);
    if (pick < 5) return integer_operation();
    if (pick < 7) return bit_field_operation();
    if (pick < 12) return arithmetic_operation();
    if (pick < 19) return memory_operation();
    return address_update();
  }

  sim::Word integer_operation() {
    static constexpr Form kCarryForms[] = {Form::addu_reg, Form::subu_reg, Form::add_reg,
                                           Form::sub_reg};
    static constexpr Form kOtherForms[] = {Form::and_reg, Form::or_reg, Form::xor_reg,
                                           Form::cmp_reg, Form::or_imm, Form::xor_imm,
                                           Form::mask_imm, Form::addu_imm, Form::sub_imm,
                                           Form::add_imm};
    if (below(2) == 0) {
      // .ci, .co or .cio now and then: the carry flag travels between instructions.
      const sim::Word w = rrr(kCarryForms[below(4)], data_register(), source_register(),
                              source_register());
      return isa::place(isa::place(w, isa::kCarryIn, below(2)), isa::kCarryOut, below(2));
    }
    const Form form = kOtherForms[below(std::size(kOtherForms))];
    return isa::row_of(form).operands == isa::Operands::rd_rs1_rs2
               ? rrr(form, data_register(), source_register(), source_register())
               : rri(form, data_register(), source_register(), below(0x10000));
  }

  sim::Word bit_field_operation() {
    static constexpr Form kRegisterForms[] = {Form::clr_reg, Form::set_reg, Form::ext_reg,
                                              Form::extu_reg, Form::mak_reg, Form::rot_reg};
    static constexpr Form kImmediateForms[] = {Form::clr_imm, Form::set_imm, Form::ext_imm,
                                               Form::extu_imm, Form::mak_imm};
    switch (below(3)) {
      case 0:
        return rrr(kRegisterForms[below(std::size(kRegisterForms))], data_register(),
                   source_register(), source_register());
      case 1:
        return bit_field(kImmediateForms[below(std::size(kImmediateForms))], data_register(),
                         source_register(), below(32), below(32));
      default:
        return bit_field(Form::rot_imm, data_register(), source_register(), 0, below(32));
    }
  }

  // The multiply, divide and floating-point units, with the double forms.
  sim::Word arithmetic_operation() {
    switch (below(12)) {
      case 0:
        return rri(Form::mulu_imm, data_register(), source_register(), below(0x10000));
      case 1:
        return rrr(Form::muls_reg, data_register(), source_register(), source_register());
      case 2:
        return double_word(rrr(Form::mulu_reg, pair_register(), source_register(),
                               source_register()));
      case 3:
        // Now and then by r0: the division fails and its result is discarded.
        return rrr(below(2) == 0 ? Form::divu_reg : Form::divs_reg, data_register(),
                   source_register(), source_register());
      case 4:
        return rri(Form::divs_imm, data_register(), source_register(), below(0x10000));
      case 5:
        return double_word(rrr(Form::divu_reg, pair_register(), source_register(),
                               source_register()));
      case 6:
        return rrr(Form::mulu_reg, data_register(), source_register(), source_register());
      default:
        return floating_operation();
    }
  }

  sim::Word floating_operation() {
    static constexpr Form kTwoSources[] = {Form::fadd, Form::fsub, Form::fmul, Form::fdiv};
    const unsigned td = below(2);
    const unsigned rd = td == 1 ? pair_register() : data_register();
    switch (below(7)) {
      case 0:
        return fp(Form::fcmp, data_register(), source_register(), source_register(), 0, below(2),
                  below(2));
      case 1:
        return fp(Form::fcvt, rd, 0, source_register(), td, 0, below(2));
      case 2:
        return fp(Form::flt, rd, 0, source_register(), td, 0, 0);
      case 3:
        return fp(Form::int_, data_register(), 0, source_register(), 0, 0, below(2));
      default:
        return fp(kTwoSources[below(4)], rd, source_register(), source_register(), td, below(2),
                  below(2));
    }
  }

  // An aligned offset into the data area for the type.
  unsigned offset(unsigned type) {
    switch (type) {
      case kDouble:
        return 8 * below(kDataBytes / 8);
      case kWord:
        return 4 * below(kDataBytes / 4);
      case kHalf:
        return 2 * below(kDataBytes / 2);
      default:
        return below(kDataBytes);
    }
  }

  // Loads into data registers, stores of any register, every size, both forms, .wt, xmem.
  sim::Word memory_operation() {
    const unsigned type = below(4);
    const bool indexed = below(3) == 0;
    const unsigned kind = below(9);
    if (kind < 4) {
      const unsigned rd = type == kDouble ? pair_register() : data_register();
      const bool is_unsigned = type >= kHalf && below(2) == 0;
      if (indexed) return ld_indexed(rd, 12, 13, type, is_unsigned);
      return is_unsigned ? ldu(rd, 12, offset(type), type) : ld(rd, 12, offset(type), type);
    }
    if (kind < 8) {
      const unsigned rd = source_register();
      if (indexed) return st_indexed(rd, 13, 12, type, below(2) == 0);
      return st(rd, 12, offset(type), type);
    }
    return xmem(data_register(), 12, 13);
  }

  // A new offset in r13, or the base or offset computed again, unchanged, by a slow unit: the
  // memory instructions behind wait for it (stores read it late).
  sim::Word address_update() {
    switch (below(3)) {
      case 0:
        return rri(Form::mask_imm, 13, source_register(), kDataBytes - 8);
      case 1:
        return rri(Form::divu_imm, 12, 12, 1);
      default:
        return rri(Form::mulu_imm, 13, 13, 1);
    }
  }

  // A store of a register that a slow instruction is computing, then a younger instruction that
  // writes the same register: the store must store the older value. The register is the store's
  // data or its offset (which the slow instruction leaves as it is, so the address stays in the
  // data area).
  void late_register(std::vector<sim::Word>& code) {
    const bool index = below(3) == 0;
    const unsigned reg = index ? 13 : data_register();
    switch (below(5)) {
      case 0:
        // By r0: the division fails and frees its register before writeback.
        code.push_back(rrr(Form::divu_reg, reg, source_register(), 0));
        break;
      case 1:
        code.push_back(index ? rri(Form::divs_imm, 13, 13, 1)
                             : rrr(Form::divs_reg, reg, source_register(), source_register()));
        break;
      case 2:
        code.push_back(index ? rri(Form::mulu_imm, 13, 13, 1)
                             : rrr(Form::muls_reg, reg, source_register(), source_register()));
        break;
      case 3:
        code.push_back(index ? rri(Form::divu_imm, 13, 13, 1) : ld(reg, 12, offset(kWord)));
        break;
      default:
        code.push_back(index ? rrr(Form::muls_reg, 13, 13, 0)  // an overflow-free way to zero
                             : fp(Form::fadd, reg, source_register(), source_register(), 0, 0, 0));
        break;
    }
    if (index) {
      code.push_back(st_indexed(source_register(), 12, 13, below(4), below(2) == 0));
    } else {
      const unsigned type = below(4);
      code.push_back(st(reg, 12, offset(type), type));
    }
    if (below(2) == 0) code.push_back(operation());
    if (index) {
      code.push_back(rri(Form::mask_imm, 13, source_register(), kDataBytes - 8));
    } else {
      code.push_back(below(2) == 0 ? rri(Form::or_imm, reg, 0, below(0x10000))
                                   : ld(reg, 12, offset(kWord)));
    }
  }

  // The control register changed by stcr (the carry, or the rounding mode), then instructions
  // that read or write the flags and round: they must see what the stcr wrote.
  void control_flags(std::vector<sim::Word>& code) {
    code.push_back(ldcr(14));
    switch (below(3)) {
      case 0:  // FC, bit 28: bit 12 of the upper half
        code.push_back(isa::place(rri(Form::xor_imm, 14, 14, 0x1000), isa::kUpperHalf, 1));
        break;
      default:  // FR, bits 14 and 15: another rounding mode
        code.push_back(rri(Form::xor_imm, 14, 14, 0x4000 * (1 + below(3))));
        break;
    }
    code.push_back(stcr(14));
    for (unsigned n = 1 + below(3); n > 0; --n) {
      code.push_back(below(2) == 0 ? integer_operation() : floating_operation());
    }
  }

  void straight(std::vector<sim::Word>& code, unsigned n) {
    for (unsigned i = 0; i < n; ++i) code.push_back(operation());
  }

  // The delay slot of a ".n" branch. With exceptions permitted, a failing delay slot resumes the
  // run after itself, past the branch; a program would run away from its end. So only
  // instructions that cannot fail, when exceptions may be on.
  void delay_slot(std::vector<sim::Word>& code) {
    if (!everything()) return straight(code, 1);
    switch (below(4)) {
      case 3:  // a word of no class: consumed, and the branch goes its way
        code.push_back(0);
        break;
      case 0:
        code.push_back(memory_operation());
        break;
      case 1:
        code.push_back(bit_field_operation());
        break;
      default:
        code.push_back(rri(Form::xor_imm, data_register(), source_register(), below(0x10000)));
        break;
    }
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
    if (n) delay_slot(code);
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
    if (n) delay_slot(code);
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
    if (n) delay_slot(code);
    straight(code, over);
  }

  std::mt19937 random_;
  Mix mix_;
};

// Holds one free register reserved for a while now and then, as a slow unit computing it would:
// readers wait, and since the value does not change, what the program computes cannot either.
class SlowRegisters {
 public:
  // Registers r2 to last.
  SlowRegisters(unsigned seed, unsigned last) : random_(seed), count_(last - 1) {}
  // The register it keeps reserved, as a scoreboard bit.
  std::uint32_t held() const { return held_ == 0 ? 0 : 1u << (held_ - 1); }
  void step(sim::Machine& m) {
    if (held_ != 0) {
      // An exception's purge frees every register, this one too, as it withdraws every unit's
      // instruction: the hold is over. Freeing it later would free the register under the
      // instruction that reserved it since.
      if (m.cpu.register_is_free(held_)) {
        held_ = 0;
        return;
      }
      if (--left_ == 0) {
        m.cpu.release_register(held_);
        held_ = 0;
      }
      return;
    }
    const unsigned reg = 2 + below(count_);
    if (below(4) == 0 && m.cpu.register_is_free(reg)) {
      m.cpu.reserve_register(reg);
      held_ = reg;
      left_ = 1 + below(16);
    }
  }

 private:
  unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  std::mt19937 random_;
  unsigned count_;
  unsigned held_ = 0;
  unsigned left_ = 0;
};

struct Program {
  std::vector<sim::Word> main;
  std::vector<std::vector<sim::Word>> subroutines;
  std::vector<sim::Word> data;  // the data area's first contents
};

Program generate(unsigned seed, Mix mix) {
  ProgramGenerator generator(seed, mix);
  Program p;
  p.main = generator.main_program();
  for (unsigned i = 0; i < kSubroutineCount; ++i) p.subroutines.push_back(generator.subroutine());
  std::mt19937 random(seed);
  if (mix == Mix::everything) {
    for (unsigned i = 0; i < kDataBytes / 4; ++i) p.data.push_back(random());
  }
  return p;
}

// For a failure message.
std::string listing(const Program& p) {
  std::string text;
  const auto list = [&text](sim::Address at, const std::vector<sim::Word>& code) {
    for (const sim::Word w : code) {
      if (w != 0) text += std::to_string(at) + "\t" + isa::disassemble(w) + "\n";
      at += 4;
    }
  };
  list(kBase, p.main);
  for (unsigned i = 0; i < p.subroutines.size(); ++i) {
    list(kSubroutines + 0x100 * i, p.subroutines[i]);
  }
  return text;
}

// The machine a seed runs on, the same in both modes: memory timing, byte order, and the caches.
config::ConfigRecord machine_for(unsigned seed, bool serial) {
  std::mt19937 random(seed * 2654435761u);
  const auto below = [&random](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(random);
  };
  config::ConfigRecord r = test::engine_config(serial, 2 + 3 * below(3));  // 2, 5 or 8 cycles
  r.mem_interleave = static_cast<std::uint8_t>(1u << below(3));
  if (below(2) == 0) r.control_register &= ~config::kLittleEndianBit;
  // Small caches, so that blocks are replaced (and, with copy-back, written back) all the time.
  static constexpr test::CacheShape kShapes[] = {
      {.placement = config::kDirect, .blocks = 2, .block_bytes = 16, .access_time = 1},
      {.placement = config::kFullyAssociative, .blocks = 4, .block_bytes = 8, .access_time = 2,
       .blocks_per_set = 4},
      {.placement = config::kSetAssociative, .blocks = 4, .block_bytes = 8, .access_time = 1,
       .blocks_per_set = 2},
      {.placement = config::kDirect, .blocks = 8, .block_bytes = 32, .access_time = 3},
  };
  switch (below(3)) {
    case 0:
      break;
    case 1:
      test::add_dcache(r, kShapes[below(4)], config::kWriteThrough);
      break;
    default:
      test::add_dcache(r, kShapes[below(4)], config::kCopyBack);
      break;
  }
  if (below(2) == 0) test::add_icache(r, kShapes[below(4)]);
  // Exceptions permitted now and then: the failing divisions, overflows and floating-point
  // results stop the run, which resumes after the instruction.
  if (below(4) == 0) r.control_register &= ~config::kExceptionsInhibitedBit;
  return r;
}

// With no branch held, an instruction is admitted even when EXEC already lists eight: it runs
// unlisted, and the lists say so on the way (full on issue, missing on its writeback). Those
// alarms are the machine's own; any other is a fault.
std::string without_exec_overflow(const std::string& alarms) {
  static const char* const kOverflow[] = {"\aPipeline(EXECUTE): lleno\n",
                                          "\aPipeline(EXECUTE): vacio\n",
                                          "\aPipeline(WRT_BACK): vacio\n"};
  std::string rest = alarms;
  for (const char* line : kOverflow) {
    for (std::size_t at; (at = rest.find(line)) != std::string::npos;) {
      rest.erase(at, std::string(line).size());
    }
  }
  return rest;
}

struct Outcome {
  StopCode code;
  std::array<sim::Word, 32> registers;
  sim::Word control;             // with the carry and overflow flags
  std::vector<sim::Word> data;  // the data area as the console sees it
  sim::Word cycles;
  sim::Address pc;
  sim::Word completed;
  std::string alarms;
  // With exceptions permitted, the exceptions reported (code, address), the run resumed after
  // each one as the E command does.
  std::vector<std::pair<unsigned, sim::Address>> exceptions;
  std::string invariants;  // what the invariants check found broken, if anything
};

// Runs until the end marker retires (the run driver's "Fin ejecucion") or the bound is reached.
Outcome run(const config::ConfigRecord& machine, const Program& p,
            SlowRegisters* slow = nullptr) {
  Rig rig{machine};
  // Off: the trace of thousands of cycles is not looked at, unless ORACLE_TRACE names a file
  // prefix to keep it under (with FIRST_SEED and SEEDS naming one program).
  const char* keep_trace = std::getenv("ORACLE_TRACE");
  if (keep_trace == nullptr) rig.m.trace.toggle();
  rig.m.memory.memory_load_words(kData, p.data.data(), p.data.size());
  for (unsigned i = 0; i < p.subroutines.size(); ++i) {
    rig.load(kSubroutines + 0x100 * i, p.subroutines[i]);
  }
  rig.load(kBase, p.main);
  Outcome o{StopCode::cycle, {}, 0, {}, 0, 0, 0, {}, {}, {}};
  for (int cycle = 0; cycle < 100000 && o.code != StopCode::end; ++cycle) {
    if (slow != nullptr) slow->step(rig.m);
    o.code = sim::run_step(rig.m);
    // Checked every cycle: a fault shows where it happens, not hundreds of cycles later.
    const std::string broken = sim::check_invariants(rig.m, slow != nullptr ? slow->held() : 0);
    if (!broken.empty()) {
      o.invariants = "after cycle " + std::to_string(rig.m.cpu.cycle - 1) + ":\n" + broken;
      break;
    }
    if (o.code == StopCode::exception) {
      o.exceptions.emplace_back(rig.m.control.exception_code, rig.m.control.exception_address);
    }
  }
  for (unsigned r = 0; r < 32; ++r) o.registers[r] = rig.reg(r);
  o.control = rig.m.cpu.control();
  for (sim::Address a = kData; a < kData + kDataBytes; a += 4) {
    o.data.push_back(rig.m.dcache.dcache_peek(a));
  }
  o.cycles = rig.m.cpu.cycle;
  o.pc = rig.m.cpu.get_pc();
  o.completed = rig.m.cpu.completed;
  o.alarms = without_exec_overflow(rig.alarms());
  if (keep_trace != nullptr) {
    const std::string path = std::string(keep_trace) + (machine.serial_mode ? ".serie" : ".paralelo");
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(rig.trace().c_str(), f);
      std::fclose(f);
    }
  }
  return o;
}

// FIRST_SEED=n starts there, to look at one failing program; SEEDS=n ends there.
unsigned first_seed() {
  return std::getenv("FIRST_SEED") ? std::atoi(std::getenv("FIRST_SEED")) : 1;
}

unsigned seed_count() {
  return std::getenv("SEEDS") ? std::atoi(std::getenv("SEEDS")) : 1000;  // SEEDS=n runs more
}

// Both modes reach the end and agree on every register, the control register and the data area.
void expect_same_outcome(unsigned seed, const config::ConfigRecord& machine, const Program& p,
                         bool slow_registers) {
  config::ConfigRecord serial_machine = machine;
  serial_machine.serial_mode = 1;
  config::ConfigRecord parallel_machine = machine;
  parallel_machine.serial_mode = 0;
  // The data registers, the loop registers, r11, and the address registers when they are used.
  const unsigned last = p.data.empty() ? 11 : 13;
  SlowRegisters slow_serial(seed, last);
  SlowRegisters slow_parallel(seed, last);
  const Outcome serial = run(serial_machine, p, slow_registers ? &slow_serial : nullptr);
  const Outcome parallel = run(parallel_machine, p, slow_registers ? &slow_parallel : nullptr);
  ASSERT_EQ(serial.invariants, "") << "seed " << seed << " (serial)\n" << listing(p);
  ASSERT_EQ(parallel.invariants, "") << "seed " << seed << " (parallel)\n" << listing(p);
  ASSERT_EQ(serial.code, StopCode::end) << "seed " << seed << "\n" << listing(p);
  ASSERT_EQ(parallel.code, StopCode::end) << "seed " << seed << "\n" << listing(p);
  ASSERT_EQ(serial.registers, parallel.registers) << "seed " << seed << "\n" << listing(p);
  ASSERT_EQ(serial.control, parallel.control) << "seed " << seed << "\n" << listing(p);
  ASSERT_EQ(serial.data, parallel.data) << "seed " << seed << "\n" << listing(p);
  ASSERT_EQ(serial.pc, parallel.pc) << "seed " << seed << "\n" << listing(p);
  // Tot. Inst is not compared: parallel mode counts every instruction that writes back, wrong
  // paths included, and the end marker when it writes back before the run ends. It never counts
  // fewer than serial mode.
  ASSERT_LE(serial.completed, parallel.completed) << "seed " << seed << "\n" << listing(p);
  ASSERT_EQ(serial.exceptions, parallel.exceptions) << "seed " << seed << "\n" << listing(p);
  ASSERT_EQ(serial.alarms + parallel.alarms, "") << "seed " << seed << "\n" << listing(p);
}

}  // namespace

// Integer programs with conditional skips, delayed branches, loops and subroutine calls, on the
// plainest machine (no caches, memory of 2, 5 or 8 cycles).
TEST(SerialParallelOracle, RandomProgramsEndWithTheSameRegisters) {
  for (unsigned seed = first_seed(); seed <= seed_count(); ++seed) {
    expect_same_outcome(seed, test::engine_config(true, 2 + seed % 3 * 3),
                        generate(seed, Mix::integer), false);
    if (HasFatalFailure()) return;
  }
}

// The same with registers that are now and then slow to arrive: branches wait long for their
// registers while fetch runs far down the predicted path.
TEST(SerialParallelOracle, RandomProgramsWithSlowRegistersEndWithTheSameRegisters) {
  for (unsigned seed = first_seed(); seed <= seed_count(); ++seed) {
    expect_same_outcome(seed, test::engine_config(true, 2 + seed % 3 * 3),
                        generate(seed, Mix::integer), true);
    if (HasFatalFailure()) return;
  }
}

// Loads, stores and exchanges mixed with the branches and every unit, on machines with and
// without each cache, in both byte orders.
TEST(SerialParallelOracle, RandomProgramsWithMemoryAndEveryUnitEndTheSame) {
  for (unsigned seed = first_seed(); seed <= seed_count(); ++seed) {
    expect_same_outcome(seed, machine_for(seed, true), generate(seed, Mix::everything), false);
    if (HasFatalFailure()) return;
  }
}

TEST(SerialParallelOracle, RandomProgramsWithMemoryAndSlowRegistersEndTheSame) {
  for (unsigned seed = first_seed(); seed <= seed_count(); ++seed) {
    expect_same_outcome(seed, machine_for(seed, true), generate(seed, Mix::everything), true);
    if (HasFatalFailure()) return;
  }
}

// MINIMIZE_SEED=n (with MINIMIZE_TEST=1..4 naming the test above, as listed) turns the
// instructions of that seed's failing program into no-operations one by one while the failure
// stays, and prints what is left: a small program to look at with ORACLE_TRACE.
TEST(SerialParallelOracle, MinimizeAFailingProgram) {
  const char* seed_text = std::getenv("MINIMIZE_SEED");
  if (seed_text == nullptr) GTEST_SKIP() << "MINIMIZE_SEED not set";
  const unsigned seed = static_cast<unsigned>(std::atoi(seed_text));
  const int test = std::getenv("MINIMIZE_TEST") ? std::atoi(std::getenv("MINIMIZE_TEST")) : 1;
  const bool memory = test >= 3;
  const bool slow = test == 2 || test == 4;
  const config::ConfigRecord machine =
      memory ? machine_for(seed, true) : test::engine_config(true, 2 + seed % 3 * 3);
  Program p = generate(seed, memory ? Mix::everything : Mix::integer);
  const auto fails = [&](const Program& candidate) {
    config::ConfigRecord serial_machine = machine;
    serial_machine.serial_mode = 1;
    config::ConfigRecord parallel_machine = machine;
    parallel_machine.serial_mode = 0;
    const unsigned last = candidate.data.empty() ? 11 : 13;
    SlowRegisters slow_serial(seed, last);
    SlowRegisters slow_parallel(seed, last);
    const Outcome s = run(serial_machine, candidate, slow ? &slow_serial : nullptr);
    if (s.code != StopCode::end) return false;
    const Outcome q = run(parallel_machine, candidate, slow ? &slow_parallel : nullptr);
    return q.code != StopCode::end || s.registers != q.registers || s.control != q.control ||
           s.data != q.data || s.exceptions != q.exceptions;
  };
  ASSERT_TRUE(fails(p)) << "seed " << seed << " does not fail";
  const sim::Word kNothing = rri(Form::or_imm, 0, 0, 0);
  for (bool changed = true; changed;) {
    changed = false;
    const auto shrink = [&](std::vector<sim::Word>& code) {
      for (sim::Word& w : code) {
        if (w == 0 || w == kNothing || w == kStop) continue;
        const sim::Word kept = w;
        w = kNothing;
        if (fails(p)) {
          changed = true;
        } else {
          w = kept;
        }
      }
    };
    shrink(p.main);
    for (auto& s : p.subroutines) shrink(s);
  }
  std::printf("%s", listing(p).c_str());
  // Once more, with the difference shown (ORACLE_TRACE keeps the traces of this run).
  expect_same_outcome(seed, machine, p, slow);
}
