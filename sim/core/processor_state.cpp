// Register access and the scoreboard of the processor state.
#include "sim/core/processor_state.hpp"

#include "sim/core/texts.hpp"

namespace sim {
namespace {

// The register a number names and how many words a transfer of that width moves.
struct Target {
  unsigned number;
  int width;
};

// Example: -1 becomes 255, which is above the control register, so it becomes r31. Forcing width 1
// on the control register keeps it from ever pairing.
Target target(unsigned number, int width) {
  number &= 0xFF;
  if (number > kControlRegister) number = 31;
  if (number == kControlRegister) width = 1;
  return {number, width};
}

}  // namespace

// A width-2 read of r31 takes r0 as its second word.
void ProcessorState::read_register(unsigned number, int width, Word* out) const {
  const Target t = target(number, width);
  if (t.width == 1) {
    out[0] = registers_[t.number];
  } else if (t.width == 2) {
    out[0] = registers_[t.number];
    out[1] = registers_[(t.number + 1) % 32];
  }
}

void ProcessorState::write_register(unsigned number, int width, const Word* in) {
  const Target t = target(number, width);
  trace_.line(texts::kRegisterWrite, static_cast<int>(t.number), static_cast<int>(cycle));
  if (t.width == 1) {
    registers_[t.number] = in[0];
  } else if (t.width == 2) {
    registers_[t.number] = in[0];
    registers_[(t.number + 1) % 32] = in[1];
  }
  // r0 is cleared after every write, so it reads zero even when it, or a pair's partner, was the
  // target.
  registers_[0] = 0;
}

bool ProcessorState::register_is_free(unsigned number) const {
  if (number > kControlRegister) return false;
  if (number == 0) return true;
  // Register n uses bit n-1, so r1 to r32 fit in 32 bits; numbers above 32 are never free.
  return (reservations & (1u << (number - 1))) == 0;
}

bool ProcessorState::reserve_register(unsigned number) {
  // Returns false and reserves nothing for r0 and for numbers above 32.
  if (number == 0 || number > kControlRegister) return false;
  reservations |= 1u << (number - 1);
  return true;
}

void ProcessorState::release_register(unsigned number) {
  if (number == 0 || number > kControlRegister) return;
  reservations &= ~(1u << (number - 1));
}

}  // namespace sim
