// The one mutable global of the simulator: a signal handler may only touch this flag.
#include "sim/pipeline/interrupt.hpp"

namespace sim {

volatile std::sig_atomic_t interrupt_flag = 0;

}  // namespace sim
