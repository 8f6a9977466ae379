// What decode and admission need to know of an instruction word, kept per word so that an
// instruction offered again every cycle while it waits for its registers is decoded once.
#pragma once

#include <array>
#include <cstdint>

#include "isa/opcode_table.hpp"
#include "sim/core/compute.hpp"
#include "sim/core/memory_access.hpp"

namespace sim {

struct DecodedWord {
  isa::InstructionWord word = 0;
  const isa::OpcodeRow* row = nullptr;  // nullptr: not an instruction
  core::RegisterUse use;
  // The scoreboard bits (bit n-1 for register n) of every register that must be free before
  // admission, pair partners included.
  std::uint32_t must_be_free = 0;
  // The scoreboard bits of every register the instruction reads or writes, whatever its unit
  // (the control register's when it uses the flags): what a wrong path still to be undone must
  // not share with it.
  std::uint32_t touches = 0;
  // bb0 or bb1: issuing it starts a speculation.
  bool conditional_branch = false;
  // Any word of the branch unit, and a ".n" one (isa::is_delayed_branch).
  bool branch = false;
  bool delayed_branch = false;
  // The word read as a load, store or exchange, and for a load or exchange the scoreboard bits
  // of its destination(s), base and index, which must be free at admission.
  core::MemoryAccess access;
  std::uint32_t access_must_be_free = 0;
  // What its unit checks at admission: must_be_free, or for a load or exchange
  // access_must_be_free; 0 for a store, which waits for its registers in the queue.
  std::uint32_t unit_must_be_free = 0;
};

// The scoreboard bits of core::registers_that_must_be_free(use).
std::uint32_t must_be_free_mask(const core::RegisterUse& use);

inline constexpr unsigned kDecodeIndexBits = 9;
// The decode cache's set for the word.
constexpr unsigned decode_index(isa::InstructionWord word) {
  return (word * 0x9E3779B1u) >> (32 - kDecodeIndexBits);
}
// The empty entries' words: 0, and 1 in the set 0 hashes to.
static_assert(decode_index(1) != decode_index(0));

// Two ways per set, chosen by a hash of the word: a word only ever decodes one way, so an entry
// is simply replaced when another word needs its place. With one way, two words of the same loop
// that hash alike would take the place from each other at every turn; the second way keeps both,
// and a new word replaces the set's older entry.
class DecodeCache {
 public:
  // Each empty entry holds a word that does not hash to its set, so no lookup can take it for
  // filled.
  DecodeCache() {
    for (unsigned i = 0; i < sets_.size(); ++i) {
      for (DecodedWord& e : sets_[i].ways) e.word = decode_index(0) == i ? 1 : 0;
    }
  }

  const DecodedWord& decode(isa::InstructionWord word) {
    Set& s = sets_[decode_index(word)];
    if (s.ways[0].word == word) return s.ways[0];
    if (s.ways[1].word == word) return s.ways[1];
    DecodedWord& e = s.ways[s.older];
    s.older ^= 1;
    fill(e, word);
    return e;
  }

 private:
  struct Set {
    std::array<DecodedWord, 2> ways{};
    std::uint8_t older = 0;  // the way the next new word takes
  };
  static void fill(DecodedWord& e, isa::InstructionWord word);
  std::array<Set, 1u << kDecodeIndexBits> sets_{};
};

}  // namespace sim
