// Programs built from a fuzzer's bytes: the machine they run on, a main program of blocks
// (straight code, conditional skips, counted loops, calls, jumps, memory operations on a small
// data area, deliberately misaligned accesses, now and then any word at all) and four
// subroutines. Without "any word" the program ends, and ends the same in both execution modes.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "config/config_record.hpp"
#include "sim/core/processor_state.hpp"

namespace fuzz {

inline constexpr sim::Address kMainStart = 0x100;
inline constexpr sim::Address kSubroutines = 0x4000;  // subroutine i at kSubroutines + 0x100 * i
inline constexpr unsigned kSubroutineCount = 4;
inline constexpr sim::Address kData = 0x2000;
inline constexpr unsigned kDataBytes = 64;

struct BuiltProgram {
  config::ConfigRecord machine;  // serial_mode is the runner's choice
  std::vector<sim::Word> main;
  std::vector<std::vector<sim::Word>> subroutines;
  std::vector<sim::Word> data;  // the data area's first contents
  // False once any word was placed: such a program may loop for ever, branch in a delay slot
  // (undefined) or write anywhere, so the two modes need not agree on its results.
  bool well_formed = true;

  std::string listing() const;
};

BuiltProgram build_program(FuzzedDataProvider& in);

}  // namespace fuzz
