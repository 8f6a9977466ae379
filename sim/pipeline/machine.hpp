// The simulated machine: every piece of simulator state, built from one configuration record.
#pragma once

#include <array>
#include <cstdint>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"
#include "sim/core/trace.hpp"
#include "sim/memory/data_cache.hpp"
#include "sim/memory/instruction_cache.hpp"
#include "sim/memory/main_memory.hpp"

namespace sim {

struct Machine {
  // The record's 32-bit fields are in host order, and a present data cache has passed
  // config::check_dcache_config.
  explicit Machine(const config::ConfigRecord& record);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const config::ConfigRecord config;  // as loaded: the configuration display prints it
  std::array<std::uint8_t, 32> register_formats{};  // how the state display shows r0..r31
  Trace trace;
  ProcessorState cpu{trace};
  MainMemory memory;
  InstructionCache icache{memory, trace, cpu};
  DataCache dcache{memory, trace, cpu};
};

}  // namespace sim
