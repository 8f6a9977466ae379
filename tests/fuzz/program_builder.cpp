// Building a program from a fuzzer's bytes. Registers: r2..r8 hold data; r1 return addresses;
// r9 and r10 a loop's counter and its test; r11 the target of jsr and jmp; r12 the base of the
// data area and r13 an offset into it, a multiple of 8 below 64, so that every access meant to
// be aligned is aligned and inside the area.
#include "program_builder.hpp"

#include <cstring>

#include "isa/disassembler.hpp"
#include "isa/fields.hpp"
#include "isa/opcode_table.hpp"

namespace fuzz {
namespace {

using isa::Form;
using sim::Word;

// Every encoder starts from this word, the form's value in the opcode table, and sets its operand
// fields on top of it with isa::place.
Word base(Form form) { return isa::row_of(form).value; }
// Sets rd, rs1 and rs2 in that order on the form's base word. bit_field calls it with rs2 = 0, and
// fp calls it before adding the type fields.
Word rrr(Form form, unsigned rd, unsigned rs1, unsigned rs2) {
  return isa::place(isa::place(isa::place(base(form), isa::kRd, rd), isa::kRs1, rs1), isa::kRs2,
                    rs2);
}
// Sets rd and rs1 like rrr, then a 16-bit immediate. Callers keep the value in range with
// below(0x10000) or with small constants.
Word rri(Form form, unsigned rd, unsigned rs1, unsigned imm16) {
  return isa::place(isa::place(isa::place(base(form), isa::kRd, rd), isa::kRs1, rs1), isa::kImm16,
                    imm16);
}
// Builds the three-register word first, then adds the operand-size fields td, t1 and t2. The
// callers pass 0 or 1 for each, and td = 1 goes with a pair register as rd.
Word fp(Form form, unsigned rd, unsigned rs1, unsigned rs2, unsigned td, unsigned t1, unsigned t2) {
  const Word w = rrr(form, rd, rs1, rs2);
  return isa::place(isa::place(isa::place(w, isa::kTd, td), isa::kT1, t1), isa::kT2, t2);
}
// The width and offset share the word with rd and rs1, so rs2 is left at 0. rot_imm is built here
// with width 0.
Word bit_field(Form form, unsigned rd, unsigned rs1, unsigned w, unsigned o) {
  return isa::place(isa::place(rrr(form, rd, rs1, 0), isa::kW5, w), isa::kO5, o);
}
// Sets the form's delayed-execution bit only when n is true. Each caller that passes n = true then
// appends one delay-slot instruction, except skip, whose first skipped word takes that place.
Word delayed(Form form, Word word, bool n) { return n ? word | isa::delayed_bit(form) : word; }
// words is the displacement in instructions and is passed in its unsigned form, so the negative
// counts that loop builds for backward branches go through the same cast.
Word bb(Form form, unsigned bit, unsigned rs1, int words, bool n) {
  return delayed(form,
                 isa::place(isa::place(isa::place(base(form), isa::kB5, bit), isa::kRs1, rs1),
                            isa::kD16, static_cast<std::uint32_t>(words)),
                 n);
}
Word br(Form form, int words, bool n) {
  // The whole displacement goes in the 26-bit field. br and bsr both use this encoder.
  return delayed(form, isa::place(base(form), isa::kD26, static_cast<std::uint32_t>(words)), n);
}
Word jump(Form form, unsigned rs2, bool n) {
  // Only rs2 is set: the register that holds the target address (r1 for returns, r11 for jsr and
  // jmp).
  return delayed(form, isa::place(base(form), isa::kRs2, rs2), n);
}
// The type field: 0 double word, 1 word, 2 halfword, 3 byte.
enum MemoryType : unsigned { kDouble = 0, kWord = 1, kHalf = 2, kByte = 3 };
Word ld(unsigned rd, unsigned rs1, unsigned imm, unsigned type) {
  // The memory size goes in the immediate form's type field (see MemoryType).
  return isa::place(rri(Form::ld_imm, rd, rs1, imm), isa::kTypeImmediate, type);
}
Word ldu(unsigned rd, unsigned rs1, unsigned imm, unsigned type) {
  return isa::place(rri(Form::ldu_imm, rd, rs1, imm), isa::kTypeImmediate, type);
}
Word st(unsigned rd, unsigned rs1, unsigned imm, unsigned type) {
  return isa::place(rri(Form::st_imm, rd, rs1, imm), isa::kTypeImmediate, type);
}
// Address from rs1 and rs2. is_unsigned chooses the ldu form, which memory_operation asks for only
// with halfwords and bytes.
Word ld_indexed(unsigned rd, unsigned rs1, unsigned rs2, unsigned type, bool is_unsigned) {
  return isa::place(rrr(is_unsigned ? Form::ldu_reg : Form::ld_reg, rd, rs1, rs2),
                    isa::kTypeIndexed, type);
}
Word st_indexed(unsigned rd, unsigned rs1, unsigned rs2, unsigned type, bool write_through) {
  // Bit 9 is set only when write_through is asked for.
  const Word w = isa::place(rrr(Form::st_reg, rd, rs1, rs2), isa::kTypeIndexed, type);
  return write_through ? w | (1u << 9) : w;
}

// Turns the provider's bytes into machine choices. Every decision goes through below. Once the
// bytes run out, each choice is 0, the first entry of every table and case.
class Builder {
 public:
  explicit Builder(FuzzedDataProvider& in) : in_(in) {}

  // With no bytes left, below gives 0 each time. That makes access time 2, interleave 1,
  // little-endian byte order, exceptions permitted, rounding mode 0, no data cache, and an
  // instruction cache with the first shape.
  config::ConfigRecord machine() {
    config::ConfigRecord r;
    static constexpr std::uint8_t kAccessTimes[] = {2, 3, 5, 8, 10};
    r.mem_access_time = kAccessTimes[below(std::size(kAccessTimes))];
    r.mem_interleave = static_cast<std::uint8_t>(1u << below(3));
    r.serial_mode = 1;
    // Exceptions start inhibited, and one run in four clears the bit below.
    r.control_register = config::kExceptionsInhibitedBit;
    if (below(2) == 0) r.control_register |= config::kLittleEndianBit;
    if (below(4) == 0) r.control_register &= ~config::kExceptionsInhibitedBit;
    r.control_register |= below(4) << 14;  // the rounding mode
    std::memcpy(r.config_magic, config::kConfigMagic, 5);
    // Small caches, so that blocks are replaced (and, with copy-back, written back) all the time.
    struct Shape {
      std::uint8_t placement;
      std::uint32_t blocks, block_bytes;
      std::uint8_t access_time;
      std::uint32_t blocks_per_set;
    };
    static constexpr Shape kShapes[] = {
        {config::kDirect,           2,  16, 1, 1},
        {config::kFullyAssociative, 4,  8,  2, 4},
        {config::kSetAssociative,   4,  8,  1, 2},
        {config::kDirect,           8,  32, 3, 1},
        {config::kSetAssociative,   16, 16, 0, 4},
    };
    // d = 0 means no data cache, 1 write-through and 2 copy-back, so a data cache is present in
    // two runs of three.
    if (const unsigned d = below(3); d != 0) {
      const Shape& s = kShapes[below(std::size(kShapes))];
      r.dcache_enabled = 1;
      r.dcache_placement = s.placement;
      r.dcache_blocks = s.blocks;
      r.dcache_block_bytes = s.block_bytes;
      r.dcache_access_time = s.access_time;
      r.dcache_blocks_per_set = s.blocks_per_set;
      r.dcache_write_policy = d == 1 ? config::kWriteThrough : config::kCopyBack;
    }
    if (below(2) == 0) {
      const Shape& s = kShapes[below(std::size(kShapes))];
      r.icache_enabled = 1;
      r.icache_placement = s.placement;
      r.icache_blocks = s.blocks;
      r.icache_block_bytes = s.block_bytes;
      r.icache_access_time = s.access_time;
      r.icache_blocks_per_set = s.blocks_per_set;
    }
    return r;
  }

  std::vector<Word> main_program() {
    std::vector<Word> code;
    // Seeds r2..r8 with 16-bit values built from r0, so every data register holds a defined value
    // before any block reads it.
    for (unsigned r = 2; r <= 8; ++r) code.push_back(rri(Form::or_imm, r, 0, below(0x10000)));
    code.push_back(rri(Form::or_imm, 12, 0, kData));
    // r13 is a multiple of 8 from 0 to 56, as indexed accesses need.
    code.push_back(rri(Form::or_imm, 13, 0, 8 * below(8)));
    // Stops after 48 blocks, or sooner once the input is used up. A block that starts with few
    // bytes left is finished with zero choices.
    for (int block = 0; block < 48 && in_.remaining_bytes() > 0; ++block) {
      // The weights are out of 12: straight code 2, memory operations 2, and each other block 1.
      // Case 11 splits its share between chaos and a single operation.
      switch (below(12)) {
        case 0:
        case 1:
          straight(code, 1 + below(6));
          break;
        case 2:
          skip(code);
          break;
        case 3:
          loop(code);
          break;
        case 4:
          call(code);
          break;
        case 5:
          forward_jump(code);
          break;
        case 6:
          late_register(code);
          break;
        case 7:
        case 8:
          for (unsigned n = 1 + below(5); n > 0; --n) code.push_back(memory_operation());
          break;
        case 9:
          misaligned_access(code);
          break;
        case 10:
          code.push_back(isa::place(base(Form::ldcr), isa::kRd, data_register()));
          break;
        default:
          if (below(2) == 0) {
            chaos(code);
          } else {
            straight(code, 1);
          }
          break;
      }
    }
    // The stop word ends every main program, whatever the blocks did.
    code.push_back(isa::kStopWord);
    code.insert(code.end(), 32, 0);  // words of no class: nothing after the end is executed
    return code;
  }

  // Straight code ending in jmp r1 (or jmp.n r1 with its delay slot).
  std::vector<Word> subroutine() {
    std::vector<Word> code;
    // The body may be empty (below(6) can be 0), so the smallest subroutine is just its return.
    straight(code, below(6));
    const bool n = below(2) == 0;
    code.push_back(jump(Form::jmp, 1, n));
    if (n) delay_slot(code);
    return code;
  }

  bool well_formed() const { return well_formed_; }

  // What a well-formed program never does, for the runs that look only for wedges and faults:
  // any word at all, a branch in the delay slot of a ".n" branch (whose effect is undefined), a
  // change of the control register (byte order, exceptions, rounding) in mid-run, a jump to any
  // word of the main program.
  void chaos(std::vector<Word>& code) {
    // One chaos block marks the whole program. build_program copies this flag into
    // BuiltProgram::well_formed.
    well_formed_ = false;
    switch (below(4)) {
      case 0:
        code.push_back(in_.ConsumeIntegral<Word>());
        break;
      case 1:
        code.push_back(bb(below(2) == 0 ? Form::bb0 : Form::bb1, below(32), data_register(),
                          1 + static_cast<int>(below(8)), true));
        code.push_back(below(2) == 0 ? br(Form::br, 1 + static_cast<int>(below(4)), below(2) == 0)
                                     : bb(Form::bb1, below(32), data_register(), 2, false));
        break;
      case 2:
        // The upper half gets only bit 14 of its 16, which is bit 30 of the word. The lower half
        // keeps only the bits of 0xC001, so stcr receives a value built from at most those four
        // bits.
        code.push_back(rri(Form::or_imm, 11, 0, below(2) << 14) | (1u << 26));  // or.u: FL
        code.push_back(rri(Form::or_imm, 11, 11, below(0x10000) & 0xC001));
        code.push_back(isa::place(base(Form::stcr), isa::kRs1, 11));
        break;
      default:
        // The target can be any word already in the main program or up to 8 words past its current
        // end. For example, with 20 words so far it is one of the 28 word addresses from
        // kMainStart.
        code.push_back(rri(Form::or_imm, 11, 0,
                           kMainStart + 4 * below(static_cast<unsigned>(code.size()) + 8)));
        code.push_back(jump(Form::jmp, 11, below(2) == 0));
        break;
    }
  }
  // Returns 0 to n - 1. n must be at least 1, since n - 1 is the upper bound.
  unsigned below(unsigned n) { return in_.ConsumeIntegralInRange<unsigned>(0, n - 1); }

 private:
  // r2..r8, matching the registers main_program seeds.
  unsigned data_register() { return 2 + below(7); }
  // r2..r7, so that a double result in rd and rd + 1 stays within r2..r8.
  unsigned pair_register() { return 2 + below(6); }
  // r0..r8: r0 reads as zero and r1 as a return address, both only as sources.
  unsigned source_register() { return below(9); }

  Word operation() {
    // Out of 20: integer 6, bit field 3, arithmetic 5, memory 5, address update 1. No choice here
    // writes r9, r10 or r11, so loop, call and forward_jump keep their registers.
    const unsigned pick = below(20);
    if (pick < 6) return integer_operation();
    if (pick < 9) return bit_field_operation();
    if (pick < 14) return arithmetic_operation();
    if (pick < 19) return memory_operation();
    return address_update();
  }

  Word integer_operation() {
    static constexpr Form kCarryForms[] = {Form::addu_reg, Form::subu_reg, Form::add_reg,
                                           Form::sub_reg};
    static constexpr Form kOtherForms[] = {
        Form::and_reg, Form::or_reg,   Form::xor_reg,  Form::cmp_reg, Form::or_imm,
        Form::xor_imm, Form::mask_imm, Form::addu_imm, Form::sub_imm, Form::add_imm,
        Form::and_imm, Form::subu_imm, Form::cmp_imm};
    if (below(2) == 0) {
      // A carry form, with carry-in and carry-out each set at random.
      const Word w =
          rrr(kCarryForms[below(4)], data_register(), source_register(), source_register());
      return isa::place(isa::place(w, isa::kCarryIn, below(2)), isa::kCarryOut, below(2));
    }
    const Form form = kOtherForms[below(std::size(kOtherForms))];
    // The table row says whether the chosen form takes a second register or a 16-bit immediate.
    return isa::row_of(form).operands == isa::Operands::rd_rs1_rs2
               ? rrr(form, data_register(), source_register(), source_register())
               : rri(form, data_register(), source_register(), below(0x10000));
  }

  Word bit_field_operation() {
    static constexpr Form kRegisterForms[] = {Form::clr_reg,  Form::set_reg, Form::ext_reg,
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

  // The multiply, divide and floating-point units, with the double forms; a division by r0
  // now and then.
  Word arithmetic_operation() {
    // Cases 0 to 5 go to the integer multiply and divide unit. Cases 6 to 9, four in ten, go to
    // floating point.
    switch (below(10)) {
      case 0:
        return rri(Form::mulu_imm, data_register(), source_register(), below(0x10000));
      case 1:
        return rrr(Form::muls_reg, data_register(), source_register(), source_register());
      case 2:
        return isa::place(
            rrr(Form::mulu_reg, pair_register(), source_register(), source_register()),
            isa::kDoubleWord, 1);
      case 3:
        return rrr(below(2) == 0 ? Form::divu_reg : Form::divs_reg, data_register(),
                   source_register(), source_register());
      case 4:
        return rri(below(2) == 0 ? Form::divs_imm : Form::divu_imm, data_register(),
                   source_register(), below(0x10000));
      case 5:
        return isa::place(
            rrr(Form::divu_reg, pair_register(), source_register(), source_register()),
            isa::kDoubleWord, 1);
      default:
        return floating_operation();
    }
  }

  Word floating_operation() {
    static constexpr Form kTwoSources[] = {Form::fadd, Form::fsub, Form::fmul, Form::fdiv};
    const unsigned td = below(2);
    // A double destination (td = 1) needs a pair register, so rd is picked after td.
    const unsigned rd = td == 1 ? pair_register() : data_register();
    switch (below(7)) {
      case 0:
        return fp(Form::fcmp, data_register(), source_register(), source_register(), 0, below(2),
                  below(2));
      case 1:
        // fcvt and flt take a single source in rs2 and leave rs1 at 0. flt also keeps t2 at 0.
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

  // Each offset is a multiple of its size, below kDataBytes. For example, a word offset is 4 * k
  // with k below kDataBytes / 4, so its last byte is still inside the area.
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
  Word memory_operation() {
    const unsigned type = below(4);
    // One access in three uses the indexed form, with r12 and r13 as its two registers.
    const bool indexed = below(3) == 0;
    // Out of 9: loads 4, stores 4, xmem 1.
    const unsigned kind = below(9);
    if (kind < 4) {
      // A double load writes two registers, so its rd comes from the pair range.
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
    return rrr(Form::xmem, data_register(), 12, 13);
  }

  // A load, store or exchange one to three bytes off its alignment, inside the data area.
  void misaligned_access(std::vector<Word>& code) {
    // off is 1 to 3. The double-word slot is 8 * k with k at most 6, so the start address is at
    // most 51 bytes into the area.
    const unsigned off = 1 + below(3);
    switch (below(5)) {
      case 0:
        code.push_back(
            ld(data_register(), 12, 8 * below(7) + off, below(2) == 0 ? kWord : kDouble));
        break;
      case 1:
        code.push_back(ld(data_register(), 12, 8 * below(7) + 1 + 2 * below(2), kHalf));
        break;
      case 2:
        code.push_back(
            st(source_register(), 12, 8 * below(7) + off, below(3) == 0 ? kDouble : kWord));
        break;
      case 3:
        code.push_back(st(source_register(), 12, 8 * below(7) + 1, kHalf));
        break;
      default:
        // r10 = r13 + off. r13 is a multiple of 8, so xmem's address is 1 to 3 bytes past an
        // aligned one.
        code.push_back(rri(Form::or_imm, 10, 13, off));
        code.push_back(rrr(Form::xmem, data_register(), 12, 10));
        break;
    }
  }

  Word address_update() {
    switch (below(3)) {
      case 0:
        // Keeps only the bits of kDataBytes - 8. With the header's 64 that is a mask of 56, which
        // gives a multiple of 8 below 64.
        return rri(Form::mask_imm, 13, source_register(), kDataBytes - 8);
      case 1:
        // Dividing by 1 leaves r12 unchanged, but the value now comes from the divide unit. Case 2
        // does the same for r13 through the multiplier.
        return rri(Form::divu_imm, 12, 12, 1);
      default:
        return rri(Form::mulu_imm, 13, 13, 1);
    }
  }

  // A store of a register a slow unit is computing, then a younger write of that register.
  void late_register(std::vector<Word>& code) {
    const unsigned reg = data_register();
    switch (below(4)) {
      case 0:
        // Dividing by r0 gives the divide unit a zero divisor.
        code.push_back(rrr(Form::divu_reg, reg, source_register(), 0));
        break;
      case 1:
        code.push_back(rrr(Form::divs_reg, reg, source_register(), source_register()));
        break;
      case 2:
        code.push_back(rrr(Form::muls_reg, reg, source_register(), source_register()));
        break;
      default:
        code.push_back(fp(Form::fadd, reg, source_register(), source_register(), 0, 0, 0));
        break;
    }
    const unsigned type = below(4);
    // Stores reg while its slow result may still be pending.
    code.push_back(st(reg, 12, offset(type), type));
    if (below(2) == 0) code.push_back(operation());
    // The younger write to the same register, either an immediate or an aligned word load.
    code.push_back(below(2) == 0 ? rri(Form::or_imm, reg, 0, below(0x10000))
                                 : ld(reg, 12, offset(kWord), kWord));
  }

  void straight(std::vector<Word>& code, unsigned n) {
    for (unsigned i = 0; i < n; ++i) code.push_back(operation());
  }

  // With exceptions permitted, a failing delay slot resumes the run after itself, past the
  // branch: only instructions that cannot fail.
  void delay_slot(std::vector<Word>& code) {
    switch (below(3)) {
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

  void skip(std::vector<Word>& code) {
    const Form form = below(2) == 0 ? Form::bb0 : Form::bb1;
    const bool n = below(3) == 0;
    // With n, over is at least 1, because the first skipped instruction is also the delay slot.
    const unsigned over = n ? 1 + below(6) : below(7);
    // The displacement over + 1 lands just past the skipped code. For example, with over = 3 a
    // branch at word k targets word k + 4.
    code.push_back(bb(form, below(32), data_register(), static_cast<int>(over) + 1, n));
    straight(code, over);
  }

  void loop(std::vector<Word>& code) {
    // r9 counts 1 to 12 passes.
    code.push_back(rri(Form::or_imm, 9, 0, 1 + below(12)));
    const std::size_t start = code.size();
    straight(code, 1 + below(5));
    if (below(3) == 0) skip(code);
    code.push_back(rri(Form::subu_imm, 9, 9, 1));
    code.push_back(rrr(Form::cmp_reg, 10, 9, 0));
    const bool n = below(2) == 0;
    // Computed before the branch is pushed, so it is the distance from the branch's own word back
    // to start. For example, with start = 10 and 18 words so far, back = -8, and the branch at
    // word 18 targets word 10.
    const int back = -static_cast<int>(code.size() - start);
    // Both variants test a bit of the cmp result in r10, which loop writes from r9 and r0 just
    // above.
    code.push_back(below(2) == 0 ? bb(Form::bb0, 2, 10, back, n) : bb(Form::bb1, 3, 10, back, n));
    if (n) delay_slot(code);
  }

  void call(std::vector<Word>& code) {
    // Subroutine i is placed at kSubroutines + 0x100 * i, the same layout that listing uses.
    const sim::Address target = kSubroutines + 0x100 * below(kSubroutineCount);
    const bool n = below(2) == 0;
    if (below(2) == 0) {
      const sim::Address here = kMainStart + 4 * static_cast<sim::Address>(code.size());
      // The displacement counts words from the bsr's own address, here.
      code.push_back(br(Form::bsr, static_cast<int>(target - here) / 4, n));
    } else {
      code.push_back(rri(Form::or_imm, 11, 0, target));
      code.push_back(jump(Form::jsr, 11, n));
    }
    if (n) delay_slot(code);
  }

  void forward_jump(std::vector<Word>& code) {
    const unsigned over = 1 + below(4);
    const bool n = below(2) == 0;
    if (below(2) == 0) {
      // Jumps over the delay slot, if there is one, and the over words that follow. For example,
      // with n and over = 2 the displacement is 4.
      code.push_back(br(Form::br, static_cast<int>(over) + 1 + (n ? 1 : 0), n));
    } else {
      // Counts the or, the jmp, the delay slot and the skipped words. For example, with 30 words
      // so far, n and over = 2, the target is word 35, at kMainStart + 140.
      const sim::Address target =
          kMainStart + 4 * static_cast<sim::Address>(code.size() + 2 + (n ? 1 : 0) + over);
      code.push_back(rri(Form::or_imm, 11, 0, target));
      code.push_back(jump(Form::jmp, 11, n));
    }
    if (n) delay_slot(code);
    straight(code, over);
  }

  FuzzedDataProvider& in_;
  bool well_formed_ = true;
};

}  // namespace

BuiltProgram build_program(FuzzedDataProvider& in) {
  Builder builder(in);
  BuiltProgram p;
  p.machine = builder.machine();
  // The data area is filled before any code, one word for every 4 bytes.
  for (unsigned i = 0; i < kDataBytes / 4; ++i) p.data.push_back(in.ConsumeIntegral<Word>());
  // The subroutines first, so that the bytes left over grow the main program.
  for (unsigned i = 0; i < kSubroutineCount; ++i) p.subroutines.push_back(builder.subroutine());
  p.main = builder.main_program();
  p.well_formed = builder.well_formed();
  return p;
}

// Decimal address, a tab, then the disassembly, for each word of main and then of each subroutine.
std::string BuiltProgram::listing() const {
  std::string text;
  const auto list = [&text](sim::Address at, const std::vector<Word>& code) {
    for (const Word w : code) {
      // Zero words, such as the padding after the stop word, are left out, but their addresses
      // still advance.
      if (w != 0) text += std::to_string(at) + "\t" + isa::disassemble(w) + "\n";
      at += 4;
    }
  };
  list(kMainStart, main);
  for (unsigned i = 0; i < subroutines.size(); ++i) list(kSubroutines + 0x100 * i, subroutines[i]);
  return text;
}

}  // namespace fuzz
