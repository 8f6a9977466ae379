// Reading a configuration file for the simulator, checking its data cache, and showing it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "config/config_record.hpp"

namespace config {

inline constexpr std::uint32_t kDcacheMaxBytes = 8192;
inline constexpr unsigned kDcacheMaxAccessTime = 5;

// The record of the file at path, 32-bit fields in host order. Nothing when the file cannot be
// opened or read, has no magic, or asks for a data cache that check_dcache_config refuses; the
// reason has been printed on err.
std::optional<ConfigRecord> load_config(const char* path, std::FILE* err = stderr);

// True for 1, 2, 4, ... 16384.
constexpr bool is_power_of_two(std::uint32_t n) {
  return n != 0 && n <= 16384 && (n & (n - 1)) == 0;
}

// The data cache's geometry and policies; the first failed test prints its message on err.
bool check_dcache_config(const ConfigRecord& record, std::FILE* err = stderr);

// The configuration display. Mode, byte order, rounding and exceptions come from the live
// machine; memory and cache numbers from the record as it was read.
void show_config(std::FILE* out, const ConfigRecord& record, bool serial_mode,
                 std::uint32_t control_register);

}  // namespace config
