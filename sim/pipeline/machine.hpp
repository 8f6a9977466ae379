// The simulated machine: every piece of simulator state, built from one configuration record.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"
#include "sim/core/trace.hpp"
#include "sim/memory/data_cache.hpp"
#include "sim/memory/instruction_cache.hpp"
#include "sim/memory/main_memory.hpp"
#include "sim/pipeline/breakpoints.hpp"
#include "sim/pipeline/decode_cache.hpp"
#include "sim/pipeline/fetch_decode.hpp"
#include "sim/pipeline/history_buffer.hpp"
#include "sim/pipeline/pipeline_control.hpp"
#include "sim/pipeline/recorder.hpp"
#include "sim/pipeline/stage_lists.hpp"
#include "sim/pipeline/units.hpp"
#include "sim/pipeline/writeback.hpp"

namespace sim {

// A load or store refused for its alignment, with the addresses its alarm shows.
struct MisalignedAccess {
  Address address;      // of the data
  Address pc;           // the fetch PC at the time
  Address instruction;  // of the load or store
  bool halfword;        // otherwise a word or a double word
};

struct Machine {
  // The record's 32-bit fields are in host order, and a present data cache has passed
  // config::check_dcache_config.
  explicit Machine(const config::ConfigRecord& record);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  bool serial() const { return cpu.serial_mode; }

  const config::ConfigRecord config;  // as loaded: the configuration display prints it
  std::array<std::uint8_t, 32> register_formats{};  // how the state display shows r0..r31
  // The engine's own messages (exceptions, "Abortando BB0", "PIPE(PURGE)") and the pipeline
  // alarms; a test points them elsewhere.
  std::FILE* out = stdout;
  std::FILE* alarms = stderr;
  Trace trace;
  ProcessorState cpu{trace};
  MainMemory memory;
  InstructionCache icache{memory, trace, cpu};
  // An access sent to memory without a cache may let the run driver skip cycles.
  DataCache dcache{memory, trace, cpu, control.may_be_quiet};
  BreakpointTable breakpoints;
  HistoryBuffer history;
  WritebackBuffer writeback;
  StageLists stages;  // set up empty: configuration loading initialises the stage lists
  FetchState fetch;
  DecodeCache decoded;
  PipelineControl control;
  Units units;
  // The run driver skips quiet cycles (quiet_cycles in engine.hpp); a test turns it off to
  // compare a run with and without.
  bool skip_quiet = true;
  // A batch run lists every misaligned access here for its report; nothing is kept otherwise.
  // Last, so the members the cycle engine uses keep their places.
  std::vector<MisalignedAccess>* misaligned_log = nullptr;
  // The pipeline diagram's recorder, owned by whoever asked for the diagram; nullptr when nothing
  // is recorded, and each event then costs one test.
  Recorder* recorder = nullptr;
};

}  // namespace sim
