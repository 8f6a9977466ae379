// The 128-byte machine configuration record shared by the simulator and the editors.
#pragma once

#include <cstddef>
#include <cstdint>

namespace config {

inline constexpr std::size_t kConfigRecordBytes = 128;
inline constexpr char kConfigMagic[] = "3141";

// Placement and write-policy codes as stored in the record.
enum Placement : std::uint8_t { kDirect = 1, kFullyAssociative = 2, kSetAssociative = 3 };
enum WritePolicy : std::uint8_t { kWriteThrough = 1, kCopyBack = 2 };
// Register display formats (one byte per general register).
enum RegisterFormat : std::uint8_t {
  kNotShown = 0, kHexadecimal = 1, kBinary = 2, kUnsigned = 3, kSigned = 4,
};

// Control-register bits the editors set.
inline constexpr std::uint32_t kExceptionsInhibitedBit = 1u << 0;
inline constexpr std::uint32_t kRoundingMask = 0xC000;
inline constexpr std::uint32_t kLittleEndianBit = 1u << 30;

// The record exactly as it lies in the file. The seven 32-bit fields are stored most significant
// byte first; in memory they are kept in host order (see to_host_order / to_file_order).
struct ConfigRecord {
  std::uint8_t mem_access_time = 0;
  std::uint8_t mem_interleave = 0;
  std::uint8_t icache_enabled = 0;
  std::uint8_t icache_access_time = 0;
  std::uint8_t icache_placement = 0;
  std::uint8_t reserved0[3] = {};
  std::uint32_t icache_blocks = 0;
  std::uint32_t icache_block_bytes = 0;
  std::uint32_t icache_blocks_per_set = 0;
  std::uint8_t dcache_enabled = 0;
  std::uint8_t dcache_access_time = 0;
  std::uint8_t dcache_placement = 0;
  std::uint8_t dcache_write_policy = 0;
  std::uint32_t dcache_blocks = 0;
  std::uint32_t dcache_block_bytes = 0;
  std::uint32_t dcache_blocks_per_set = 0;
  std::uint32_t control_register = 0;
  std::uint8_t serial_mode = 0;
  std::uint8_t register_formats[32] = {};
  char config_magic[5] = {};
  std::uint8_t reserved1[50] = {};
};

static_assert(sizeof(ConfigRecord) == kConfigRecordBytes);
static_assert(offsetof(ConfigRecord, icache_blocks) == 8);
static_assert(offsetof(ConfigRecord, icache_blocks_per_set) == 16);
static_assert(offsetof(ConfigRecord, dcache_enabled) == 20);
static_assert(offsetof(ConfigRecord, dcache_blocks) == 24);
static_assert(offsetof(ConfigRecord, control_register) == 36);
static_assert(offsetof(ConfigRecord, serial_mode) == 40);
static_assert(offsetof(ConfigRecord, register_formats) == 41);
static_assert(offsetof(ConfigRecord, config_magic) == 73);
static_assert(offsetof(ConfigRecord, reserved1) == 78);

// The record from the 128 bytes of a file, its 32-bit fields converted to host order.
ConfigRecord record_from_file_bytes(const unsigned char (&bytes)[kConfigRecordBytes]);
// The 128 bytes to write to a file, 32-bit fields in network order.
void record_to_file_bytes(const ConfigRecord& record, unsigned char (&bytes)[kConfigRecordBytes]);

// True when bytes 73 onwards, read as a zero-terminated string, are "3141".
bool has_valid_magic(const ConfigRecord& record);

// Floating-point rounding mode from the control register (bits 14-15).
constexpr unsigned rounding_mode(std::uint32_t control_register) {
  return (control_register & kRoundingMask) >> 14;
}

}  // namespace config
