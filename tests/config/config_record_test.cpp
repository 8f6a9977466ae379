// The configuration record's file bytes and magic.
#include <gtest/gtest.h>

#include <cstring>

#include "config/config_record.hpp"

using namespace config;

TEST(ConfigRecord, WordsAreBigEndianInTheFileAndNothingElseMoves) {
  unsigned char bytes[kConfigRecordBytes];
  // Each byte holds its own offset, so every expected field value below names the offset it was
  // read from.
  for (std::size_t i = 0; i < kConfigRecordBytes; ++i) bytes[i] = static_cast<unsigned char>(i);
  const ConfigRecord r = record_from_file_bytes(bytes);
  EXPECT_EQ(r.mem_access_time, 0);
  EXPECT_EQ(r.icache_placement, 4);
  // Offsets 8 to 11 read as one big-endian word give 0x08090A0B, where a little-endian read would
  // give 0x0B0A0908.
  EXPECT_EQ(r.icache_blocks, 0x08090A0Bu);
  EXPECT_EQ(r.control_register, 0x24252627u);
  EXPECT_EQ(r.serial_mode, 40);
  EXPECT_EQ(r.register_formats[0], 41);
  unsigned char back[kConfigRecordBytes];
  record_to_file_bytes(r, back);
  // Writing the record back must reproduce every input byte.
  EXPECT_EQ(0, std::memcmp(bytes, back, kConfigRecordBytes));
}

TEST(ConfigRecord, Magic) {
  ConfigRecord r;
  std::memcpy(r.config_magic, "3141", 5);
  EXPECT_TRUE(has_valid_magic(r));
  // Replacing the terminator with a digit lengthens the magic, which must then be rejected.
  r.config_magic[4] = '1';
  EXPECT_FALSE(has_valid_magic(r));
  std::memcpy(r.config_magic, "3142", 5);
  EXPECT_FALSE(has_valid_magic(r));
  std::memset(static_cast<void*>(&r), 'x', sizeof r);  // no terminating zero anywhere
  EXPECT_FALSE(has_valid_magic(r));
}
