// The batch report: its keys and values against the machine, and writing it into place.
#include "sim/console/report.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "pipeline_fixture.hpp"

using isa::Form;
using namespace words;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Every program here is loaded at byte 256.
constexpr sim::Address kStart = 256;

// The data cache configuration with copy-back writing, so the stores in run_stores stay in the
// cache instead of reaching memory.
config::ConfigRecord copy_back_config() {
  config::ConfigRecord r = test::dcache_config();
  r.dcache_write_policy = config::kCopyBack;
  return r;
}

// Loads the word at 0x200, which brings its block into the data cache, then stores r2 = 0x1234
// there and r3 = 7 at 0x204, and stops.
void run_stores(test::Rig& rig) {
  // or_imm from r0 sets r2, r3 and r4 to the immediates. The ld through r4 comes before the stores
  // so the block is already cached when they reach it.
  rig.load(kStart, {rri(Form::or_imm, 2, 0, 0x1234), rri(Form::or_imm, 3, 0, 7),
                    rri(Form::or_imm, 4, 0, 0x200), ld(5, 4, 0), st(2, 4, 0), st(3, 4, 4),
                    kStop});
  ASSERT_EQ(rig.run(), sim::StopCode::end);
}

// The cycle count is the rig's counter minus one, since that counter starts at 1. Every other
// field holds fixed values the first test expects back.
console::RunRecord record_of(const test::Rig& rig) {
  console::RunRecord record;
  record.program_path = "p.bin";
  record.config_path = "c.cfg";
  record.cycles = rig.m.cpu.cycle - 1;
  record.exceptions = {
      {.end = console::RunEnd::exception,
       .exception_code = 16,
       .exception_address = 260,
       .cycle = 9}
  };
  // The report prints these in decimal: 0x1001 is 4097, 0x10C is 268 and 0x108 is 264. halfword
  // true becomes size halfword.
  record.misaligned = {
      {.address = 0x1001, .pc = 0x10C, .instruction = 0x108, .halfword = true}
  };
  // An empty label comes out as null; 0x200 and 0x1FC appear as 512 and 508.
  record.dumps = {
      {.label = "datos", .address = 0x200, .count = 2},
      {.label = "",      .address = 0x1FC, .count = 1}
  };
  return record;
}

// Owns a fresh directory made by mkdtemp and removes it, with everything inside, when destroyed.
// Copying is deleted so only one object removes it. If mkdtemp fails, path_ stays empty.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "report_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }
  // Sorted so the comparisons don't depend on the order the directory listing returns.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// Reads the whole file in binary mode, so the bytes compare exactly.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(Report, HoldsTheMachineStateInAFixedOrder) {
  test::Rig rig{copy_back_config()};
  run_stores(rig);
  const console::RunRecord record = record_of(rig);
  const std::string text = console::build_report(rig.m, record);
  EXPECT_EQ(text, console::build_report(rig.m, record));  // the same bytes every time
  // The report ends with its closing brace followed by a newline.
  ASSERT_TRUE(text.ends_with("}\n"));
  const Json report = Json::parse(text);

  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  // ordered_json keeps keys in the order they appear in the text, so this checks the report's key
  // order.
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "program", "configuration", "stop", "cycles",
                                            "instructions", "cpi", "exceptions", "alignment_errors",
                                            "registers", "control", "pc", "statistics", "dumps"}));
  EXPECT_EQ(report["format"], console::kReportFormat);
  EXPECT_EQ(report["configuration"]["mode"], "serial");
  EXPECT_EQ(report["configuration"]["byte_order"], "little");
  EXPECT_EQ(report["configuration"]["instruction_cache"], nullptr);
  EXPECT_EQ(report["configuration"]["data_cache"]["write_policy"], "copy-back");
  EXPECT_EQ(report["stop"], "end");
  EXPECT_EQ(report["cycles"], record.cycles);
  EXPECT_EQ(report["instructions"], rig.m.cpu.completed);
  // Each exception lists only its code, address and cycle; the end kind is not written.
  EXPECT_EQ(report["exceptions"].dump(), R"([{"code":16,"address":260,"cycle":9}])");
  EXPECT_EQ(report["alignment_errors"].dump(),
            R"([{"address":4097,"pc":268,"instruction":264,"size":"halfword"}])");
  ASSERT_EQ(report["registers"].size(), 32u);
  for (unsigned j = 0; j < 32; ++j) EXPECT_EQ(report["registers"][j], rig.reg(j)) << j;
  // value is the control register in decimal, 0x40000001, followed by one field per flag.
  EXPECT_EQ(report["control"].dump(), R"({"value":1073741825,"FL":1,"FE":1,"FC":0,"FV":0,"FR":0})");
  EXPECT_EQ(report["pc"], rig.m.cpu.get_pc());
  const sim::DcacheCounters& c = rig.m.dcache.counters;
  EXPECT_EQ(report["statistics"]["instruction_cache"], nullptr);
  EXPECT_EQ(report["statistics"]["data_cache"]["accesses"], c.accesses);
  EXPECT_EQ(report["statistics"]["data_cache"]["write"]["misses"], c.write_misses);

  // Copy-back: the stored words are still only in the cache, and the dump shows them as a
  // load would find them.
  EXPECT_EQ(rig.m.memory.read_word(0x200), 0u);
  // 873594880 is 0x34120000 and 117440512 is 0x07000000: r2's 0x1234 and r3's 7 with their bytes
  // in reverse order.
  EXPECT_EQ(report["dumps"].dump(),
            R"([{"label":"datos","address":512,"words":[873594880,117440512]},)"
            R"({"label":null,"address":508,"words":[0]}])");
}

TEST(Report, CpiIsRoundedAndAbsentWithoutInstructions) {
  test::Rig rig{test::test_config()};
  console::RunRecord record;
  record.cycles = 10;
  // With no completed instructions, the cpi key is null.
  EXPECT_EQ(Json::parse(console::build_report(rig.m, record))["cpi"], nullptr);
  rig.m.cpu.completed = 3;
  // 10 cycles over 3 instructions is 3.333..., written with three decimals.
  EXPECT_EQ(Json::parse(console::build_report(rig.m, record))["cpi"].dump(), "3.333");
}

TEST(ReportFile, IsRenamedIntoPlaceAndLeavesNothingElse) {
  Folder folder;
  const std::string path = folder.path() / "informe.json";
  ASSERT_TRUE(console::write_report(path, "{}\n"));
  // Writing over an existing report succeeds and leaves the new contents.
  ASSERT_TRUE(console::write_report(path, "{\"a\": 1}\n"));  // an old report is replaced
  EXPECT_EQ(contents(path), "{\"a\": 1}\n");
  // Only the report is left in the folder: no temporary file remains.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"informe.json"});
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

TEST(ReportFile, RefusesFoldersAndPathsThatCannotBeWritten) {
  Folder folder;
  fs::create_directory(folder.path() / "sub");
  const std::string sub = folder.path() / "sub";
  const std::string missing = folder.path() / "none" / "r.json";
  // The dash gives 0, as does a file name in an existing folder or in the working folder.
  EXPECT_EQ(console::report_path_error("-"), 0);
  EXPECT_EQ(console::report_path_error(folder.path() / "r.json"), 0);
  // An existing directory gives EISDIR, and a path whose folder is missing gives ENOENT.
  EXPECT_EQ(console::report_path_error(sub), EISDIR);
  EXPECT_EQ(console::report_path_error(missing), ENOENT);
  EXPECT_EQ(console::report_path_error("r.json"), 0);  // the working folder

  // A failed write returns false and leaves errno set to the reason.
  EXPECT_FALSE(console::write_report(missing, "{}\n"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(console::write_report(sub, "{}\n"));
  // The directory at the target path survives the failed write.
  EXPECT_TRUE(fs::is_directory(sub));
  EXPECT_EQ(folder.names(), std::vector<std::string>{"sub"});  // no temporary file is left
}
