// What procsim's long options ask for: a batch run, the cycle cap, the report and its dumps, and
// the registers and memory preloaded before the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/console/label_table.hpp"
#include "sim/console/run_control.hpp"

namespace console {

// An address as the console takes it: a label name, looked up once the program has loaded its
// labels, or a number.
struct AddressText {
  std::string label;  // empty: the number
  std::uint32_t number = 0;
};

struct DumpRequest {
  AddressText address;
  std::uint32_t count;  // words
};

struct RegisterPreset {
  unsigned number;  // 1..31
  std::uint32_t value;
};

struct MemoryPreset {
  AddressText address;
  std::string path;  // raw big-endian words
};

struct RunOptions {
  bool batch = false;
  std::uint64_t max_cycles = CycleBudget::kUnlimited;
  std::optional<std::string> report_path;  // "-": standard output
  std::vector<DumpRequest> dumps;
  std::vector<RegisterPreset> registers;
  std::vector<MemoryPreset> memory;
  // The pipeline diagram of the whole run, written when procsim ends; its extension (.html,
  // .txt, .kanata) chooses the format.
  std::optional<std::string> timeline_path;
};

// The most words one dump may hold: all of the simulated memory.
inline constexpr std::uint32_t kMaxDumpWords = sim::kMemoryLimit / 4;

// Each value's syntax, nothing when it is malformed. Numbers are whole (arguments.hpp).
// --max-cycles N: 1 to 2^64 - 1.
std::optional<std::uint64_t> parse_max_cycles(std::string_view text);
// --set rN=VALUE: N from 1 to 31, VALUE a 32-bit number.
std::optional<RegisterPreset> parse_register_preset(std::string_view text);
// --dump ADDR[:COUNT]: COUNT from 1 to kMaxDumpWords, 20 without it, as V shows.
std::optional<DumpRequest> parse_dump(std::string_view text);
// --load ADDR=FILE: FILE not empty.
std::optional<MemoryPreset> parse_memory_preset(std::string_view text);

// The address of a label, or the number. Nothing for a label the program does not have, or one
// whose value is the console's failure mark 0xFFFFFFFF.
std::optional<std::uint32_t> resolve_address(const AddressText& address, const LabelTable& labels);

}  // namespace console
