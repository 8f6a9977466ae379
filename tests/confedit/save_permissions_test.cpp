// Saving over files the user may or may not write, through links and from read-only folders,
// checked as an unprivileged user: a plain create-or-truncate decides, never a rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "confedit/config_file.hpp"
#include "support/unprivileged.hpp"

using namespace confedit;
namespace fs = std::filesystem;

namespace {

class SavePermissions : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = test::unprivileged_user();
    if (!user_.available) GTEST_SKIP() << user_.reason;
    char pattern[] = "/tmp/confedit_perm.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes, mode_t mode) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Gives a file or folder to the unprivileged user (it is the user's already when the tests
  // do not run as root).
  void give(const std::string& name) const {
    if (user_.switches) {
      ASSERT_EQ(::chown(path(name).c_str(), user_.uid, user_.gid), 0);
    }
  }
  // The save as the unprivileged user: 0 saved, 1 not created, 2 not written.
  int save_as_user(const std::string& name) const {
    const std::string target = path(name);
    return test::run_as(user_, [&target] {
      config::ConfigRecord record;
      record.mem_access_time = 9;
      return static_cast<int>(save_config_file(target.c_str(), record));
    });
  }
  static bool is_saved_record(const std::string& bytes) {
    return bytes.size() == config::kConfigRecordBytes && bytes[0] == 9 &&
           bytes.substr(73, 5) == std::string("3141\0", 5);
  }

  test::Unprivileged user_;
  fs::path dir_;
};

}  // namespace

TEST_F(SavePermissions, FileTheUserMayNotWriteIsRefusedAndKept) {
  put("readonly.cfg", "old", 0444);
  give("readonly.cfg");
  EXPECT_EQ(save_as_user("readonly.cfg"), 1);
  EXPECT_EQ(get("readonly.cfg"), "old");

  if (!user_.switches) GTEST_SKIP() << "another user's file needs the tests to run as root";
  put("others.cfg", "theirs", 0644);  // root's, in a folder everyone may write
  EXPECT_EQ(save_as_user("others.cfg"), 1);
  EXPECT_EQ(get("others.cfg"), "theirs");
  struct stat st {};
  ASSERT_EQ(::stat(path("others.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
}

TEST_F(SavePermissions, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
  fs::create_directory(path("ro"));
  put("ro/a.cfg", "old", 0644);
  give("ro/a.cfg");
  give("ro");
  ASSERT_EQ(::chmod(path("ro").c_str(), 0555), 0);
  EXPECT_EQ(save_as_user("ro/a.cfg"), 0);
  EXPECT_TRUE(is_saved_record(get("ro/a.cfg")));
  // A new file there cannot be created at all.
  EXPECT_EQ(save_as_user("ro/new.cfg"), 1);
  EXPECT_FALSE(fs::exists(path("ro/new.cfg")));
  ASSERT_EQ(::chmod(path("ro").c_str(), 0755), 0);
}

TEST_F(SavePermissions, LinksStayLinks) {
  fs::create_symlink("target.cfg", path("dangling.cfg"));
  EXPECT_EQ(save_as_user("dangling.cfg"), 0);
  EXPECT_TRUE(fs::is_symlink(path("dangling.cfg")));
  EXPECT_TRUE(is_saved_record(get("target.cfg")));

  put("one.cfg", "old", 0644);
  give("one.cfg");
  fs::create_hard_link(path("one.cfg"), path("two.cfg"));
  EXPECT_EQ(save_as_user("one.cfg"), 0);
  EXPECT_TRUE(is_saved_record(get("two.cfg")));
  EXPECT_EQ(fs::hard_link_count(path("one.cfg")), 2u);
}

// A record read from a file may hold any byte after the four characters of the magic; the save
// writes the terminating zero, so the simulator accepts what the editor wrote.
TEST_F(SavePermissions, SavedMagicEndsWithItsZero) {
  std::string old(config::kConfigRecordBytes, '\0');
  old.replace(73, 5, "3141X");
  put("m.cfg", old, 0644);
  config::ConfigRecord record;
  ASSERT_TRUE(read_config_file(path("m.cfg").c_str(), record));
  EXPECT_FALSE(config::has_valid_magic(record));
  ASSERT_EQ(save_config_file(path("m.cfg").c_str(), record), SaveResult::saved);
  EXPECT_EQ(get("m.cfg").substr(73, 5), std::string("3141\0", 5));
}
