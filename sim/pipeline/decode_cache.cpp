// Filling the decode cache.
#include "sim/pipeline/decode_cache.hpp"

#include "sim/core/processor_state.hpp"

namespace sim {

// Register n maps to bit n-1, and r0 adds no bit. A width-2 operand also marks its partner: for a
// destination pair at r4, bits 3 and 4 are set.
std::uint32_t must_be_free_mask(const core::RegisterUse& use) {
  std::uint32_t mask = 0;
  const auto add = [&mask](unsigned number) {
    if (number != 0) mask |= 1u << (number - 1);
  };
  for (const core::RegisterRef& r : {use.destination, use.first, use.second}) {
    add(r.number);
    // The partner wraps at 32, so r31's partner is r0, which adds no bit; the control register
    // never marks a partner.
    if (r.width == 2 && r.number != kControlRegister) add((r.number + 1u) % 32);
  }
  return mask;
}

namespace {

std::uint32_t bit_of(unsigned reg) { return reg == 0 ? 0 : 1u << (reg - 1); }

// Memory words mark the registers of their decoded access, and branch forms mark the register they
// read, plus r1 for calls. Other units fall back to must_be_free.
std::uint32_t touches_mask(isa::InstructionWord word, const isa::OpcodeRow* row,
                           std::uint32_t must_be_free) {
  if (row == nullptr) return 0;
  switch (row->unit_class) {
    case isa::UnitClass::load_store: {
      const core::MemoryAccess a = core::decode_memory_access(word);
      std::uint32_t mask = bit_of(a.rd) | bit_of(a.rs1) | (a.indexed ? bit_of(a.rs2) : 0);
      // A two-word access also touches rd+1, wrapping like a register pair.
      if (a.words() == 2) mask |= bit_of((a.rd + 1u) % 32);
      return mask;
    }
    case isa::UnitClass::branch:
      switch (row->form) {
        case isa::Form::bb0:
        case isa::Form::bb1:
          return bit_of(isa::rs1(word));
        case isa::Form::jmp:
          return bit_of(isa::rs2(word));
        case isa::Form::jsr:
          return bit_of(isa::rs2(word)) | bit_of(1);
        case isa::Form::bsr:
          return bit_of(1);
        default:
          return 0;
      }
    case isa::UnitClass::end_marker:
      return 0;
    default:
      return must_be_free;
  }
}

}  // namespace

void DecodeCache::fill(DecodedWord& e, isa::InstructionWord word) {
  e.word = word;
  e.row = isa::find_row(word);
  e.use = core::register_use(word);
  e.must_be_free = must_be_free_mask(e.use);
  // The flags live in the control register, which an stcr in flight holds reserved.
  if (core::uses_control_flags(word)) e.must_be_free |= 1u << (kControlRegister - 1);
  // This runs after the flags bit is added, so the default case of touches_mask includes the
  // control register too.
  e.touches = touches_mask(word, e.row, e.must_be_free);
  e.conditional_branch =
      e.row != nullptr && (e.row->form == isa::Form::bb0 || e.row->form == isa::Form::bb1);
  e.branch = e.row != nullptr && e.row->unit_class == isa::UnitClass::branch;
  // The delayed bit is tested only when branch is true, so row is never null here.
  e.delayed_branch = e.branch && (word & isa::delayed_bit(e.row->form)) != 0;
  e.access = core::decode_memory_access(word);
  const core::MemoryAccess& a = e.access;
  // This mask is built for every word, but unit_must_be_free uses it only for loads and exchanges.
  e.access_must_be_free = must_be_free_mask(core::RegisterUse{
      {a.rd,  static_cast<std::uint8_t>(a.words())},
      {a.rs1, 1                                   },
      {a.rs2, 1                                   }
  });
  const bool memory = e.row != nullptr && e.row->unit_class == isa::UnitClass::load_store;
  e.unit_must_be_free = !memory                              ? e.must_be_free
                        : a.kind == core::AccessKind::store ? 0
                                                            : e.access_must_be_free;
}

}  // namespace sim
