// Shared helpers of the tests: plain configurations and captured output.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_record.hpp"

namespace test {

// Serial, little-endian, exceptions inhibited, memory of 5 cycles and 1 module, no caches.
inline config::ConfigRecord test_config() {
  config::ConfigRecord r;
  r.mem_access_time = 5;
  r.mem_interleave = 1;
  r.serial_mode = 1;
  r.control_register = config::kLittleEndianBit | config::kExceptionsInhibitedBit;
  std::memcpy(r.config_magic, config::kConfigMagic, 5);
  return r;
}

// The same with a 1-cycle direct-mapped write-through data cache of 8 blocks of 16 bytes.
inline config::ConfigRecord dcache_config() {
  config::ConfigRecord r = test_config();
  r.dcache_enabled = 1;
  r.dcache_access_time = 1;
  r.dcache_blocks = 8;
  r.dcache_block_bytes = 16;
  r.dcache_blocks_per_set = 1;
  r.dcache_placement = config::kDirect;
  r.dcache_write_policy = config::kWriteThrough;
  return r;
}

// Everything print writes to the stream it is given.
template <typename Print>
std::string capture(Print print) {
  std::FILE* f = std::tmpfile();
  print(f);
  std::fflush(f);
  std::string text;
  std::rewind(f);
  for (int c; (c = std::getc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  return text;
}

}  // namespace test
