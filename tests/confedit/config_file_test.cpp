// Reading and saving the configuration file the editor works on.
#include "confedit/config_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace confedit;
using config::ConfigRecord;
namespace fs = std::filesystem;

namespace {

// Each test gets its own empty directory from mkdtemp, removed whole in TearDown, so counting the
// directory's entries shows exactly what the save left behind.
class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/confedit_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }
  void write_file(const char* name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read_file(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    // Binary mode on both the write and the read keeps the record bytes unchanged.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

// Distinct byte values make the stored byte order visible: icache_blocks 0x01020304 must appear as
// bytes 1, 2, 3, 4.
ConfigRecord sample_record() {
  ConfigRecord r;
  r.mem_access_time = 7;
  r.icache_blocks = 0x01020304;
  r.control_register = 0x40004001;
  r.register_formats[31] = 4;
  return r;
}

}  // namespace

TEST_F(ConfigFileTest, SavedRecordReadsBackWithMagicAndWordsInNetworkOrder) {
  ASSERT_EQ(save_config_file(path("a.cfg").c_str(), sample_record()), SaveResult::saved);
  const std::string bytes = read_file("a.cfg");
  ASSERT_EQ(bytes.size(), config::kConfigRecordBytes);
  // Words are stored most significant byte first. icache_blocks is at offset 8, control_register
  // at 36, and the four magic characters at 73 are followed by a zero byte.
  EXPECT_EQ(bytes.substr(8, 4), std::string("\1\2\3\4", 4));
  EXPECT_EQ(bytes.substr(36, 4), std::string("\100\0\100\1", 4));
  EXPECT_EQ(bytes.substr(73, 5), std::string("3141\0", 5));

  ConfigRecord back;
  ASSERT_TRUE(read_config_file(path("a.cfg").c_str(), back));
  EXPECT_EQ(back.icache_blocks, 0x01020304u);
  EXPECT_EQ(back.control_register, 0x40004001u);
  EXPECT_EQ(back.register_formats[31], 4);
  EXPECT_TRUE(config::has_valid_magic(back));
  // One entry, a.cfg itself, shows that no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "the temporary file is gone";
}

// A file shorter than the record still returns true but zeroes every field, including those
// sample_record set. A missing file returns false and zeroes the record too.
TEST_F(ConfigFileTest, ShortOrMissingFileGivesZeros) {
  write_file("short.cfg", std::string(127, 'U'));
  ConfigRecord r = sample_record();
  EXPECT_TRUE(read_config_file(path("short.cfg").c_str(), r));
  EXPECT_EQ(r.mem_access_time, 0);
  EXPECT_EQ(r.control_register, 0u);

  r = sample_record();
  EXPECT_FALSE(read_config_file(path("missing.cfg").c_str(), r));
  EXPECT_EQ(r.icache_blocks, 0u);
}

TEST_F(ConfigFileTest, LongerFileIsReadUpToTheRecordAndMagicIsNotChecked) {
  // Bytes beyond the record are ignored and all-0x02 content is accepted without a magic check, so
  // a 32-bit field reads as 0x02020202.
  write_file("long.cfg", std::string(200, '\2'));
  ConfigRecord r;
  EXPECT_TRUE(read_config_file(path("long.cfg").c_str(), r));
  EXPECT_EQ(r.mem_interleave, 2);
  EXPECT_EQ(r.dcache_blocks, 0x02020202u);
}

// Saving through a symbolic link rewrites the link's target in place: the link stays a link, and
// the target keeps mode 0600.
TEST_F(ConfigFileTest, ReplacementKeepsPermissionsAndSymbolicLinks) {
  write_file("real.cfg", "old");
  ASSERT_EQ(chmod(path("real.cfg").c_str(), 0600), 0);
  fs::create_symlink("real.cfg", path("link.cfg"));
  ASSERT_EQ(save_config_file(path("link.cfg").c_str(), sample_record()), SaveResult::saved);
  EXPECT_TRUE(fs::is_symlink(path("link.cfg")));
  EXPECT_EQ(read_file("real.cfg").size(), config::kConfigRecordBytes);
  struct stat st;
  ASSERT_EQ(stat(path("real.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigFileTest, DirectoryOrMissingFolderIsNotCreated) {
  fs::create_directory(path("dir.cfg"));
  EXPECT_EQ(save_config_file(path("dir.cfg").c_str(), sample_record()), SaveResult::not_created);
  EXPECT_EQ(save_config_file(path("none/a.cfg").c_str(), sample_record()), SaveResult::not_created);
  // The single entry is dir.cfg itself: neither failed save created anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}
