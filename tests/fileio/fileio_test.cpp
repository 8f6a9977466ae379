// Saving a user's file by the safe route, refusing inputs that are not regular files, and the
// removal of a run's files when a signal ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fileio/input_file.hpp"
#include "fileio/output_file.hpp"
#include "fileio/signal_cleanup.hpp"

using fileio::OutputFile;
namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fileio_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  static bool save(OutputFile& file, const std::string& to, const std::string& bytes) {
    return file.open(to) && file.write(bytes.data(), bytes.size()) && file.commit();
  }

  fs::path dir_;
};

OutputFile keeping() { return OutputFile(0644, OutputFile::PartialFile::keep, false); }

}  // namespace

TEST_F(FileTest, NewFileAppearsOnlyWhenComplete) {
  const mode_t mask = ::umask(022);
  OutputFile file(0666, OutputFile::PartialFile::remove, true);
  ASSERT_TRUE(file.open(path("new.bin")));
  EXPECT_TRUE(file.replaces());
  ASSERT_TRUE(file.write("abc", 3));
  EXPECT_FALSE(fs::exists(path("new.bin")));
  ASSERT_TRUE(file.commit());
  ::umask(mask);
  EXPECT_EQ(get("new.bin"), "abc");
  EXPECT_EQ(fs::status(path("new.bin")).permissions(), static_cast<fs::perms>(0644));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FileTest, OldFileStaysUntilTheNewOneIsCompleteAndOnAnyFailure) {
  put("old.cfg", "old contents");
  ASSERT_EQ(::chmod(path("old.cfg").c_str(), 0640), 0);
  {
    OutputFile file = keeping();
    ASSERT_TRUE(file.open(path("old.cfg")));
    ASSERT_TRUE(file.write("new", 3));
    EXPECT_EQ(get("old.cfg"), "old contents");
    EXPECT_EQ(entries(), 2u);  // the new file beside it
  }                            // dropped without a commit
  EXPECT_EQ(get("old.cfg"), "old contents");
  EXPECT_EQ(entries(), 1u);

  OutputFile file = keeping();
  ASSERT_TRUE(save(file, path("old.cfg"), "new"));
  EXPECT_EQ(get("old.cfg"), "new");
  EXPECT_EQ(fs::status(path("old.cfg")).permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FileTest, LinksAreFollowedAndKept) {
  // A symbolic link stays a link to the file it names, even one that does not exist yet.
  put("real.cfg", "old");
  fs::create_symlink("real.cfg", path("link.cfg"));
  fs::create_symlink("sub/made.cfg", path("dangling.cfg"));
  fs::create_directory(path("sub"));
  OutputFile file = keeping();
  ASSERT_TRUE(save(file, path("link.cfg"), "through the link"));
  EXPECT_TRUE(fs::is_symlink(path("link.cfg")));
  EXPECT_EQ(get("real.cfg"), "through the link");
  ASSERT_TRUE(save(file, path("dangling.cfg"), "made"));
  EXPECT_TRUE(fs::is_symlink(path("dangling.cfg")));
  EXPECT_EQ(get("sub/made.cfg"), "made");

  // A hard link is written in place, so both names keep sharing the file; nothing happens to
  // it before the first byte is written.
  put("a.cfg", "shared");
  fs::create_hard_link(path("a.cfg"), path("b.cfg"));
  ASSERT_TRUE(file.open(path("a.cfg")));
  EXPECT_FALSE(file.replaces());
  file.discard();
  EXPECT_EQ(get("b.cfg"), "shared");
  ASSERT_TRUE(save(file, path("a.cfg"), "both"));
  EXPECT_EQ(get("b.cfg"), "both");
  EXPECT_EQ(fs::hard_link_count(path("a.cfg")), 2u);

  // A loop of links is no file to write.
  fs::create_symlink("loop2", path("loop1"));
  fs::create_symlink("loop1", path("loop2"));
  EXPECT_FALSE(file.open(path("loop1")));
}

TEST_F(FileTest, InPlaceFailureKeepsOrRemovesThePartialFileAsAsked) {
  for (const auto partial : {OutputFile::PartialFile::keep, OutputFile::PartialFile::remove}) {
    put("a.bin", "old contents");
    fs::remove(path("b.bin"));
    fs::create_hard_link(path("a.bin"), path("b.bin"));
    {
      OutputFile file(0600, partial, false);
      ASSERT_TRUE(file.open(path("a.bin")));
      ASSERT_TRUE(file.write("half", 4));
    }
    EXPECT_EQ(fs::exists(path("a.bin")), partial == OutputFile::PartialFile::keep);
    EXPECT_EQ(get("b.bin"), "half");  // the other name keeps what was written
  }
  // An in-place file that receives nothing ends up empty, as a truncated one would.
  OutputFile file = keeping();
  ASSERT_TRUE(file.open(path("b.bin")));
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(get("b.bin"), "");
}

TEST_F(FileTest, DevicesAndFifosAreWrittenInPlaceAndNeverRemoved) {
  OutputFile file(0600, OutputFile::PartialFile::remove, true);
  ASSERT_TRUE(file.open("/dev/null"));
  EXPECT_FALSE(file.replaces());
  ASSERT_TRUE(file.write("x", 1));
  file.discard();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A FIFO without a reader is refused at once instead of waiting for one.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  ::alarm(20);  // a wait would end the test
  EXPECT_FALSE(file.open(path("fifo")));
  ::alarm(0);
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
}

TEST_F(FileTest, OnlyRegularFilesAreOpenedForReading) {
  put("plain", "x");
  const int fd = fileio::open_regular_for_reading(path("plain").c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  ::alarm(20);
  EXPECT_EQ(fileio::open_regular_for_reading(path("fifo").c_str()), -1);
  ::alarm(0);
  EXPECT_EQ(fileio::open_regular_for_reading("/dev/zero"), -1);
  EXPECT_EQ(fileio::open_regular_for_reading(dir_.c_str()), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(fileio::open_regular_for_reading(path("missing").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
}

// In a child: installs the handlers, registers a file and a half-written output, and raises the
// signal. The parent sees how the child ended and what is left.
TEST_F(FileTest, SignalsRemoveRegisteredFilesAndEndTheProcess) {
  for (const int signal_number : {SIGINT, SIGHUP, SIGTERM}) {
    put("registered", "temporary");
    put("kept", "not registered");
    put("target", "old program");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      fileio::remove_files_on_signals();
      fileio::register_file(path("registered").c_str());
      OutputFile output(0600, OutputFile::PartialFile::remove, false);
      if (!output.open(path("target")) || !output.write("half", 4)) ::_exit(3);
      ::raise(signal_number);
      ::_exit(4);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(fs::exists(path("registered")));
    EXPECT_EQ(get("kept"), "not registered");
    EXPECT_EQ(get("target"), "old program");
    EXPECT_EQ(entries(), 2u) << "the half-written file beside the target is gone";
  }
}

TEST_F(FileTest, SignalIgnoredAtStartStaysIgnored) {
  put("registered", "temporary");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGHUP, SIG_IGN);  // as under nohup
    fileio::remove_files_on_signals();
    fileio::register_file(path("registered").c_str());
    ::raise(SIGHUP);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(get("registered"), "temporary");
}
