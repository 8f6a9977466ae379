// The state display, memory views, the word write of I and the statistics, byte for byte.
#include "sim/console/views.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

using console::show_state;
using sim::Machine;
using test::capture;

namespace {

constexpr sim::Word kOrR1R0_10 = 0x5820000A;  // or r01,r00,10
constexpr sim::Word kJmpN_R1 = 0xF400C401;    // jmp.n r01

// Captures into a string whatever show_state writes for m; with all set, every register from R01
// to R31 is listed in hexadecimal, otherwise only the registers whose configured format is known
// appear.
std::string state(const Machine& m, bool all) {
  return capture([&](std::FILE* f) { show_state(f, m, all); });
}

}  // namespace

// The ratio on the last line is worked from the counters set below: (3 - 1) / 3 = 66.66..., shown
// as 66.6; the cycle count is padded to ten columns.
TEST(StateDisplay, TheFullDisplayExample) {
  Machine m{test::dcache_config()};
  m.memory.memory_write_direct(256, &kOrR1R0_10, 1);
  m.cpu.set_pc(256);
  const sim::Word ten = 10;
  m.cpu.write_register(1, 1, &ten);
  m.dcache.counters.accesses = 3;
  m.dcache.counters.misses = 1;
  EXPECT_EQ(state(m, true),
            " PC=256        or\tr01,r00,10\t Tot. Inst: 0\t\241\241 Ciclo : 1         \n"
            " FL=1 FE=1 FC=0 FV=0 FR=0\n"
            " R01 = 0000000A h R02 = 00000000 h R03 = 00000000 h R04 = 00000000 h\n"
            " R05 = 00000000 h R06 = 00000000 h R07 = 00000000 h R08 = 00000000 h\n"
            " R09 = 00000000 h R10 = 00000000 h R11 = 00000000 h R12 = 00000000 h\n"
            " R13 = 00000000 h R14 = 00000000 h R15 = 00000000 h R16 = 00000000 h\n"
            " R17 = 00000000 h R18 = 00000000 h R19 = 00000000 h R20 = 00000000 h\n"
            " R21 = 00000000 h R22 = 00000000 h R23 = 00000000 h R24 = 00000000 h\n"
            " R25 = 00000000 h R26 = 00000000 h R27 = 00000000 h R28 = 00000000 h\n"
            " R29 = 00000000 h R30 = 00000000 h R31 = 00000000 h\n"
            "  Cache de datos : 3 acceso(s), 1 fallo(s), Hit ratio 66.6%\n");
}

TEST(StateDisplay, ConfiguredFormatsDelaySlotFlagsAndInstructionCache) {
  config::ConfigRecord r = test::test_config();
  r.control_register = 0x2 << 14;  // big-endian, exceptions permitted, rounding 2
  r.register_formats[1] = config::kBinary;
  for (int j = 2; j <= 5; ++j) r.register_formats[j] = config::kHexadecimal;
  r.register_formats[6] = config::kSigned;
  r.register_formats[7] = 9;  // unknown: nothing
  r.register_formats[8] = config::kUnsigned;
  r.icache_enabled = 1;
  r.icache_blocks = 4;
  r.icache_block_bytes = 16;
  Machine m{r};
  m.memory.memory_write_direct(0x100, &kJmpN_R1, 1);
  m.memory.memory_write_direct(0x104, &kOrR1R0_10, 1);
  m.cpu.set_pc(0x100);
  // Register j receives values[j - 1]: R06 holds 0xFFFFFFFE and is shown signed as -2, R08 holds
  // 4000000000 and is shown unsigned, and R07 has the unknown format 9, so it is left out of the
  // display.
  const sim::Word values[] = {0x80000001, 0xA5, 0, 0, 0, 0xFFFFFFFE, 0, 4000000000u};
  for (unsigned j = 1; j <= 8; ++j) m.cpu.write_register(j, 1, &values[j - 1]);
  m.cpu.set_carry_flag(true);
  m.cpu.completed = 12;
  // The largest 32-bit count, which fills the ten columns of the cycle field exactly.
  m.cpu.cycle = 4294967295u;
  m.icache.accesses = 6;
  m.icache.misses = 1;
  // Because the word at PC is jmp.n, the partial display also lists the word after it at 260 on
  // its own line; the cache ratio is (6 - 1) / 6 = 83.33..., shown as 83.3.
  EXPECT_EQ(state(m, false),
            " PC=256        jmp.n\tr01"
            "\n   260        or\tr01,r00,10"
            "\t Tot. Inst: 12\t\241\241 Ciclo : 4294967295\n"
            " FL=0 FE=0 FC=1 FV=0 FR=2\n"
            " R01 = 10000000 00000000 00000000 00000001 b"
            " R02 = 000000A5 h R03 = 00000000 h R04 = 00000000 h R05 = 00000000 h\n"
            " R06 =         -2 ds R08 = 4000000000 du"
            "\n  Cache de instrucciones : 6 acceso(s), 1 fallo(s), Hit ratio 83.3%\n");

  // r0 is shown when its format says so, and counts towards the line break.
  config::ConfigRecord zero = test::test_config();
  // Registers 0 to 3 are unsigned and register 4 is signed, so R00 to R03 fill the first line and
  // R04 begins the next.
  for (int j = 0; j < 4; ++j) zero.register_formats[j] = config::kUnsigned;
  zero.register_formats[4] = config::kSigned;
  Machine z{zero};
  EXPECT_NE(
      state(z, false).find(" FR=0\n R00 =          0 du R01 =          0 du R02 =          0 du"
                           " R03 =          0 du\n R04 =          0 ds\n"),
      std::string::npos);
}

// Each row is accesses, misses and the expected percentage of hits; 2 / 3 is 66.66..., which
// rounding would turn into 66.7. With no accesses the answer is 0.0.
TEST(StateDisplay, HitRatioIsCutNotRounded) {
  const std::tuple<sim::Word, sim::Word, double> cases[] = {
      {3,    1, 66.6 },
      {3,    2, 33.3 },
      {6,    1, 83.3 },
      {0,    0, 0.0  },
      {7,    0, 100.0},
      {1000, 1, 99.9 }
  };
  for (const auto& [accesses, misses, ratio] : cases) {
    EXPECT_DOUBLE_EQ(console::hit_ratio(accesses, misses), ratio) << accesses << "/" << misses;
  }
}

TEST(MemoryViews, RowsStartAtMultiplesOf16) {
  Machine m{test::dcache_config()};
  // Each word from 256 to 296 holds its own address, so every cell shows the address it was read
  // from.
  for (sim::Word a = 256; a < 300; a += 4) m.memory.memory_write_direct(a, &a, 1);
  const auto view = [&](sim::Address a, std::int32_t n) {
    return capture([&](std::FILE* f) { console::show_memory(f, m, a, n); });
  };
  // A row opens with its address in ten columns and two blanks; a cell is 13 columns.
  const auto row = [](const char* address) { return std::string("\n") + address + "  "; };
  const std::string blank(13, ' ');
  const auto cell = [](const char* hex) { return std::string("     ") + hex; };
  // Rows are aligned down to 16, so 0x104 opens the row at 256 with the cell for 0x100 left blank.
  EXPECT_EQ(view(0x104, 2), row("       256") + blank + cell("00000104") + cell("00000108") + "\n");
  // An unaligned start of 0x106 shows the word at 0x104 first, then three words in all.
  EXPECT_EQ(view(0x106, 3), row("       256") + blank + cell("00000104") + cell("00000108") +
                                cell("0000010C") + "\n");
  // 0x10C is the last word of its row, so three blanks precede it and the second word opens the
  // row at 272.
  EXPECT_EQ(view(0x10C, 2), row("       256") + blank + blank + blank + cell("0000010C") +
                                row("       272") + cell("00000110") + "\n");
  // A count of zero or below prints only the closing newline.
  EXPECT_EQ(view(0x100, 0), "\n");
  EXPECT_EQ(view(0x104, -5), "\n");
  // Past the top of the address space the rows wrap to 0; words outside memory read as 0.
  EXPECT_EQ(view(0xFFFFFFFC, 2), row("4294967280") + blank + blank + blank + cell("00000000") +
                                     row("         0") + cell("00000000") + "\n");
  // The data cache holds nothing yet: only blanks, and main memory is not shown.
  EXPECT_EQ(capture([&](std::FILE* f) { console::show_data_cache(f, m, 0x104, 2); }),
            row("       256") + blank + blank + blank + "\n");
  // Without a data cache, show_data_cache prints nothing at all, not even the newline.
  Machine without{test::test_config()};
  EXPECT_EQ(capture([&](std::FILE* f) { console::show_data_cache(f, without, 0x104, 2); }), "");
}

TEST(MemoryViews, WriteWordFollowsTheByteOrder) {
  config::ConfigRecord big = test::test_config();
  big.control_register = 0;
  Machine little_machine{test::test_config()};
  Machine big_machine{big};
  // control_register 0 clears the little-endian bit that test_config sets, so only big_machine
  // reads back the word as it was written.
  console::write_memory_word(little_machine, 0x100, 0x11223344);
  console::write_memory_word(big_machine, 0x100, 0x11223344);
  EXPECT_EQ(little_machine.memory.read_word(0x100), 0x44332211u);
  EXPECT_EQ(big_machine.memory.read_word(0x100), 0x11223344u);
}

TEST(MemoryViews, CacheStatistics) {
  Machine m{test::dcache_config()};
  // From the expected text: reads are 3 accesses with 1 miss, writes are 1 access with 0 misses
  // (100.0), and the total is (4 - 1) / 4 = 75.0.
  m.dcache.counters = {4, 3, 1, 1, 1, 0};
  EXPECT_EQ(capture([&](std::FILE* f) { console::show_cache_statistics(f, m); }),
            "ESTADISTICAS DE LA CACHE DE DATOS:\n"
            "\tLECTURA:   Accesos:\t3\tFallos:\t1\tHit ratio: 66.6\n"
            "\tESCRITURA: Accesos:\t1\tFallos:\t0\tHit ratio: 100.0\n"
            "\tTOTAL:     Accesos:\t4\tFallos:\t1\tHit ratio: 75.0\n");
  // With every counter at zero the ratios print 0.0 instead of dividing by zero.
  m.dcache.counters = {};
  EXPECT_NE(capture([&](std::FILE* f) {
              console::show_cache_statistics(f, m);
            }).find("\tESCRITURA: Accesos:\t0\tFallos:\t0\tHit ratio: 0.0\n"),
            std::string::npos);
}

// The Machine constructor brings each out-of-range field into range: memory time 0 becomes 2, no
// modules becomes 1, 12-byte blocks become 8, 2000 blocks become 1024, access time 9 becomes 5,
// and zero blocks per set becomes 1.
TEST(MachineSetUp, ParametersBroughtIntoRange) {
  config::ConfigRecord r = test::test_config();
  r.mem_access_time = 0;
  r.mem_interleave = 0;
  r.icache_enabled = 1;
  r.icache_block_bytes = 12;
  r.icache_blocks = 2000;
  r.icache_access_time = 9;
  r.icache_placement = 3;
  r.icache_blocks_per_set = 0;
  Machine m{r};
  EXPECT_EQ(m.memory.access_time(), 2u);
  EXPECT_EQ(m.memory.module_count(), 1u);
  EXPECT_EQ(m.cpu.control(), 0x40000001u);
  EXPECT_TRUE(m.cpu.serial_mode);
  EXPECT_TRUE(m.icache.present);
  EXPECT_FALSE(m.dcache.present);
  const sim::IcacheGeometry& g = m.icache.geometry;
  EXPECT_EQ(g.block_bytes, 8u);
  EXPECT_EQ(g.blocks, 1024u);
  EXPECT_EQ(g.access_time, 5u);
  EXPECT_EQ(g.blocks_per_set, 1u);
  EXPECT_EQ(g.sets, 1024u);

  struct Case {
    std::uint32_t bytes, blocks, per_set;
    unsigned placement;
    std::uint32_t want_bytes, want_blocks, want_per_set;
    unsigned want_placement;
  };
  const Case cases[] = {
      {24,     10,         2, 1, 24,   10,  2, 1}, // a multiple of 8 need not be a power of two
      {0,      0,          0, 2, 8,    1,   1, 2}, // nothing is zero afterwards
      {100000, 3,          5, 0, 8192, 1,   1, 2}, // unknown placement: fully associative
      {64,     0xFFFFFFFF, 9, 3, 64,   128, 9, 3}, // no overflow in the size test
  };
  // In every row, block bytes times blocks comes out at most 8192: for example 64 × 128 = 8192,
  // the same size as 8 × 1024 above and 8192 × 1 in the row before.
  for (const Case& k : cases) {
    const sim::IcacheGeometry a =
        sim::adjust_icache_geometry(k.bytes, k.blocks, 1, k.per_set, k.placement);
    EXPECT_EQ(a.block_bytes, k.want_bytes) << k.bytes;
    EXPECT_EQ(a.blocks, k.want_blocks) << k.bytes;
    EXPECT_EQ(a.blocks_per_set, k.want_per_set) << k.bytes;
    EXPECT_EQ(a.placement, k.want_placement) << k.bytes;
  }
}
