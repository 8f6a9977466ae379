// Filling the decode cache.
#include "sim/pipeline/decode_cache.hpp"

#include "sim/core/processor_state.hpp"

namespace sim {

std::uint32_t must_be_free_mask(const core::RegisterUse& use) {
  std::uint32_t mask = 0;
  const auto add = [&mask](unsigned number) {
    if (number != 0) mask |= 1u << (number - 1);
  };
  for (const core::RegisterRef& r : {use.destination, use.first, use.second}) {
    add(r.number);
    if (r.width == 2 && r.number != kControlRegister) add((r.number + 1u) % 32);
  }
  return mask;
}

void DecodeCache::fill(DecodedWord& e, isa::InstructionWord word) {
  e.word = word;
  e.filled = true;
  e.row = isa::find_row(word);
  e.use = core::register_use(word);
  e.must_be_free = must_be_free_mask(e.use);
  // The flags live in the control register, which an stcr in flight holds reserved.
  if (core::uses_control_flags(word)) e.must_be_free |= 1u << (kControlRegister - 1);
}

}  // namespace sim
