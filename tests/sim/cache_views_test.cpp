// The console's views of a data cache holding a newer word than main memory: V shows memory,
// V C and D the cached copy, I writes both.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cache_rig.hpp"
#include "sim/console/console.hpp"

using sim::Word;
using test::word_at;

namespace {

constexpr Word kOrR1R0_10 = 0x5820000A;  // or r01,r00,10

// The output of one console line.
std::string console_line(sim::Machine& machine, const std::string& line) {
  console::LabelTable labels;
  std::FILE* in = std::tmpfile();
  const std::string text = test::capture([&](std::FILE* out) {
    console::LineReader reader(in, out);
    console::Console console(machine, labels, reader, out, false);
    console.execute_line(line);
  });
  std::fclose(in);
  return text;
}

}  // namespace

TEST(CacheViews, DirtyWordSeenThroughTheCacheOnly) {
  config::ConfigRecord r = test::memory_config(5);
  test::add_dcache(r, {}, config::kCopyBack);
  test::CacheRig rig(r);
  sim::Machine& m = rig.m;
  rig.read(0x100);
  rig.settle();
  rig.write(0x100, kOrR1R0_10);  // a copy-back hit: only the cached copy changes
  rig.settle();
  const Word accesses = m.dcache.counters.accesses;

  EXPECT_EQ(console_line(m, "V 0x100 2"), "\n       256       A0000100     A0000104\n");
  EXPECT_EQ(console_line(m, "V C 0x100 2"), "\n       256       5820000A     A0000104\n");
  // 0x110 is in another block, never read: a blank cell.
  EXPECT_EQ(console_line(m, "V C 0x10C 2"),
            "\n       256                                              A000010C"
            "\n       272               \n");
  EXPECT_EQ(console_line(m, "D 0x100 1"), "                        256\tor\tr01,r00,10\n");

  // Little-endian: I stores the byte-reversed value in memory and in the cached copy.
  EXPECT_EQ(console_line(m, "I 0x104 0x11223344"), "");
  EXPECT_EQ(console_line(m, "V 0x104 1"), "\n       256                    44332211\n");
  EXPECT_EQ(console_line(m, "V C 0x104 1"), "\n       256                    44332211\n");
  EXPECT_EQ(m.dcache.counters.accesses, accesses);  // the views are no accesses
}
