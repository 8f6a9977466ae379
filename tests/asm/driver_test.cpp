// The command line, the preprocessor's argument vector and the temporary files of a run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "asm/command_line.hpp"
#include "asm/sections.hpp"
#include "asm/temp_file.hpp"
#include "assemble_helper.hpp"

using namespace assembler;
using asm_test::assemble;
using asm_test::leftover_temp_files;

namespace {

Options parse(std::vector<std::string> words) {
  words.insert(words.begin(), "procasm");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(words.size()), argv.data(), stderr);
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(CommandLine, PreprocessorGetsDefinesAndDirectoriesInOrder) {
  const Options o = parse({"-D", "A", "-o", "p.bin", "first.s", "-I", "inc", "-DB", "prog.s"});
  EXPECT_EQ(o.source, "prog.s");  // the last operand; earlier ones are ignored
  const std::vector<std::string> expected = {"procpp", "-D", "A", "-I",   "inc", "-D",
                                             "B",      "-f", "prog.s", "-o", "/tmp/t"};
  EXPECT_EQ(preprocessor_arguments(o, "/tmp/t"), expected);
}

TEST(CommandLine, EntryByNumberOrName) {
  EXPECT_EQ(parse({"-e", "64"}).entry_value, 64);
  EXPECT_EQ(parse({"-e", "64"}).entry_name, "");
  EXPECT_EQ(parse({"-e", "0x40"}).entry_value, 0);
  EXPECT_EQ(parse({"-e", "4294967295"}).entry_value, -1);
  EXPECT_EQ(parse({"-e", "start"}).entry_name, "start");
  // The first -e stands, whichever kind either is.
  EXPECT_EQ(parse({"-e", "start", "-e", "8"}).entry_name, "start");
  EXPECT_EQ(parse({"-e", "start", "-e", "8"}).entry_value, 0);
  EXPECT_EQ(parse({"-e", "8", "-e", "start"}).entry_value, 8);
  EXPECT_EQ(parse({"-e", "8", "-e", "start"}).entry_name, "");
  EXPECT_EQ(parse({"-e", "one", "-e", "two"}).entry_name, "one");
  EXPECT_FALSE(parse({"-o", "x"}).byte_order);
  EXPECT_EQ(parse({"-m", "b"}).byte_order, ByteOrder::big);
  EXPECT_FALSE(parse({"-o", "x"}).source);
}

TEST(TempFile, CreatedExclusivelyWithOwnerOnlyMode) {
  const std::string name = "/tmp/asm-temp-test." + std::to_string(::getpid());
  std::string first_path;
  {
    TempFile first = TempFile::create(name);
    ASSERT_TRUE(first.valid());
    first_path = first.path();
    EXPECT_EQ(first_path, name);
    struct stat st{};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::write(first.fd(), "x", 1), 1);

    // The name is taken: another one with the same start, and the first file is untouched.
    TempFile second = TempFile::create(name);
    ASSERT_TRUE(second.valid());
    EXPECT_NE(second.path(), name);
    EXPECT_TRUE(second.path().starts_with(name));
    EXPECT_EQ(contents(name), "x");
  }
  EXPECT_FALSE(std::filesystem::exists(first_path));  // removed by its owner
}

TEST(TempFile, PlantedNamesAreNeitherFollowedNorTruncated) {
  namespace fs = std::filesystem;
  const std::string pid = std::to_string(::getpid());
  const std::string victim = "/tmp/asm-victim." + pid;
  const std::string link = "/tmp/procpp-tmp." + pid;
  const std::string section = section_file_name(::getpid(), 0);
  std::ofstream(victim) << "precious";
  std::ofstream(section) << "someone else's";
  fs::create_symlink(victim, link);

  const auto run = assemble("stop\n");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.words(), std::vector<std::uint32_t>{0xFFFFFFFF});
  EXPECT_EQ(contents(victim), "precious");
  EXPECT_EQ(contents(section), "someone else's");
  EXPECT_TRUE(fs::is_symlink(link));
  // Only the planted names are left: the run's own files are gone.
  auto left = leftover_temp_files();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"procpp-tmp." + pid, "tmp-88110-" + pid + ".0"}));
  fs::remove(link);
  fs::remove(section);
  fs::remove(victim);
}

TEST(TempFile, NoOutcomeLeavesAFileBehind) {
  const struct {
    std::string source;
    int status;
  } cases[] = {
      {"stop\norg 0x100\nstop\n", 0},
      {"stop\nadd r1, r2, 40000\n", 255},           // fatal error while parsing
      {"stop\nbr nowhere\n", 255},                  // unresolved label
      {"org 0\nstop\nstop\norg 4\nstop\n", 255},    // overlapping sections
      {"stop\n\"" + std::string(9000, 'x') + "\"\n", 2},  // token too long
  };
  for (const auto& c : cases) {
    const auto run = assemble(c.source);
    EXPECT_EQ(run.status, c.status) << c.source.substr(0, 40);
    EXPECT_FALSE(run.status != 0 && run.file) << c.source.substr(0, 40);
    EXPECT_TRUE(leftover_temp_files().empty()) << c.source.substr(0, 40);
  }
  // The preprocessor cannot open the source: its status, and nothing left.
  const auto run = asm_test::run_in_scratch({"-o", "p.bin", "missing.s"}, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(leftover_temp_files().empty());
}

TEST(Driver, SilentRunPrintsNothing) {
  const auto ok = assemble("stop\n", {"-s"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out + ok.err, "");
  EXPECT_TRUE(ok.file);
  const auto failed = assemble("add r1, r2, 40000\n", {"-s"});
  EXPECT_EQ(failed.status, 255);
  EXPECT_EQ(failed.out + failed.err, "");
  // Lines reach the scanner at most 511 characters long: only a string that spans lines can be
  // longer than a token may be.
  std::string long_string = "data \"";
  for (int i = 0; i < 90; ++i) long_string += std::string(100, 'x') + "\n";
  const auto too_long = assemble(long_string + "\"\n", {"-s"});
  EXPECT_EQ(too_long.status, 2);
  EXPECT_EQ(too_long.out + too_long.err, "");
}
