// The keyboard-interrupt flag: set by the SIGINT handler, read and cleared by the cycle engine.
#pragma once

#include <csignal>

namespace sim {

extern volatile std::sig_atomic_t interrupt_flag;

}  // namespace sim
