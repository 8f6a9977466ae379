// Converting the configuration record between its file bytes and host order.
#include "config/config_record.hpp"

#include <cstring>
#include <initializer_list>

namespace config {
namespace {

std::uint32_t swap_network(std::uint32_t v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
         std::uint32_t{p[3]};
}

// Network-to-host and host-to-network are the same byte permutation.
void convert_words(ConfigRecord& r) {
  for (std::uint32_t* field : {&r.icache_blocks, &r.icache_block_bytes, &r.icache_blocks_per_set,
                               &r.dcache_blocks, &r.dcache_block_bytes, &r.dcache_blocks_per_set,
                               &r.control_register}) {
    *field = swap_network(*field);
  }
}

}  // namespace

ConfigRecord record_from_file_bytes(const unsigned char (&bytes)[kConfigRecordBytes]) {
  ConfigRecord r;
  std::memcpy(&r, bytes, kConfigRecordBytes);
  convert_words(r);
  return r;
}

void record_to_file_bytes(const ConfigRecord& record, unsigned char (&bytes)[kConfigRecordBytes]) {
  ConfigRecord r = record;
  convert_words(r);
  std::memcpy(bytes, &r, kConfigRecordBytes);
}

bool has_valid_magic(const ConfigRecord& record) {
  const char* magic = record.config_magic;
  // The string may run past the five magic bytes into the reserved ones, as a C string would.
  const char* end = reinterpret_cast<const char*>(&record) + kConfigRecordBytes;
  std::size_t n = 0;
  while (magic + n < end && magic[n] != '\0') ++n;
  return n == 4 && std::memcmp(magic, kConfigMagic, 4) == 0;
}

}  // namespace config
