// The data cache cycle by cycle: hits, misses and fills, both write policies, replacement, and
// the paths without a cache. Cycle numbers are derived by hand in the comments.
//
// Timing used throughout (memory access time A = 5, one module): a request posted in the
// accesses of cycle c enters the controller in phase 1 of c and is performed in phase 0 of
// c + A - 1 = c + 4; a read's reply reaches its cache at the start of that cycle. A cycle whose
// phase 0 performed a request starts none, and with one module the next request waits until the
// one in the stages is performed: back-to-back requests are performed 5 cycles apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cache_rig.hpp"

using sim::Address;
using sim::Word;
using test::CacheRig;
using test::CacheShape;
using test::memory_line;
using test::word_at;

namespace {

config::ConfigRecord dcache(CacheShape shape, std::uint8_t policy) {
  config::ConfigRecord r = test::memory_config(5);
  test::add_dcache(r, shape, policy);
  return r;
}

std::size_t count_lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(DataCacheTiming, CopyBackMissOnDirtyVictimWritesItBackBeforeTheRead) {
  // Direct, 8 blocks of 16 bytes: 0x100 and 0x180 both map to block 0.
  CacheRig rig(dcache({}, config::kCopyBack));
  rig.read(0x100);
  rig.settle();
  rig.write(0x100, 0x12345678);  // a hit: block 0 becomes dirty, memory keeps the old word
  rig.settle();
  EXPECT_EQ(rig.m.memory.read_word(0x100), word_at(0x100));
  rig.start_trace();
  const Word s = rig.m.cpu.cycle;
  // s: the miss chooses block 0, dirty: write-back first. s+1, s+2: its two double words are
  // sent; s+3: all sent, the read of 0x180 is posted in the same cycle; s+4: the read of 0x188.
  // The write of 256 is performed at s+5, the one of 264 enters at s+6 and is performed at s+10,
  // the read of 384 enters at s+11 and its reply arrives at s+15, when the retry finds it.
  Word out = 0;
  EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_read(0x180, &out, 1); }), s + 15);
  EXPECT_EQ(out, word_at(0x180));
  rig.settle();
  EXPECT_EQ(rig.lines("MEMORIA"), memory_line("entrada", "ESCRITURA", 256, s + 1) +
                                      memory_line("salida", "ESCRITURA", 256, s + 5) +
                                      memory_line("entrada", "ESCRITURA", 264, s + 6) +
                                      memory_line("salida", "ESCRITURA", 264, s + 10) +
                                      memory_line("entrada", "LECTURA", 384, s + 11) +
                                      memory_line("salida", "LECTURA", 384, s + 15) +
                                      memory_line("entrada", "LECTURA", 392, s + 16) +
                                      memory_line("salida", "LECTURA", 392, s + 20));
  EXPECT_EQ(rig.lines("Remplazamiento"), "Remplazamiento CD(384) Bloque Dcache: 0\n");
  EXPECT_EQ(rig.m.memory.read_word(0x100), 0x12345678u);
  EXPECT_EQ(rig.m.dcache.dcache_peek(0x188), word_at(0x188));
  // The block that replaced it arrived clean: replacing it in turn writes nothing back, and
  // the miss costs only the read (s2 + 5).
  const Word s2 = rig.m.cpu.cycle;
  EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_read(0x100, &out, 1); }), s2 + 5);
  EXPECT_EQ(out, 0x12345678u);
  const sim::DcacheCounters& c = rig.m.dcache.counters;
  EXPECT_EQ(c.accesses, 4u);
  EXPECT_EQ(c.misses, 3u);
  EXPECT_EQ(c.read_misses, 3u);
}

TEST(DataCacheTiming, WriteThroughMissWritesMemoryAndAllocatesNothing) {
  CacheRig rig(dcache({.access_time = 3}, config::kWriteThrough));
  rig.start_trace();
  const Word s = rig.m.cpu.cycle;
  // Calls s and s+1 count down; call s+2 sends the word and misses: done.
  const Word v = 0xCAFEF00D;
  EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_write(0x200, &v, 1); }), s + 2);
  EXPECT_FALSE(rig.m.dcache.dcache_busy());
  rig.settle();
  EXPECT_EQ(rig.lines("MEMORIA"), memory_line("entrada", "ESCRITURA", 512, s + 2) +
                                      memory_line("salida", "ESCRITURA", 512, s + 6));
  EXPECT_EQ(rig.m.memory.read_word(0x200), v);
  Word w = 0;
  EXPECT_EQ(rig.m.dcache.dcache_probe(0x200, &w), 0);
  const sim::DcacheCounters& c = rig.m.dcache.counters;
  EXPECT_EQ(c.accesses, 1u);
  EXPECT_EQ(c.write_accesses, 1u);
  EXPECT_EQ(c.misses, 1u);
  EXPECT_EQ(c.write_misses, 1u);
  EXPECT_EQ(c.read_accesses, 0u);
}

TEST(DataCacheTiming, WriteThroughPairsGoAsOneTransactionInsideABlock) {
  // 16-byte blocks. A pair at offset 0 goes as one write. At offset 8 (the last 8 bytes) it goes
  // word by word: the second word finds the mailbox taken by the first and is sent again at s+1.
  // At offset 12 the second word is in the next block: a second access time, sent at s+1.
  struct Case {
    Address address;
    std::vector<std::pair<Address, Word>> transactions;  // address, cycle after s
    Word done;                                           // cycle after s
  };
  const Case cases[] = {
      {0x200, {{0x200, 0}},                         0},
      {0x208, {{0x208, 0}, {0x20C, 0}, {0x20C, 1}}, 1},
      {0x20C, {{0x20C, 0}, {0x210, 1}},             1},
  };
  for (const Case& k : cases) {
    CacheRig rig(dcache({}, config::kWriteThrough));
    rig.start_trace();
    const Word s = rig.m.cpu.cycle;
    const Word pair[2] = {0x11111111, 0x22222222};
    EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_write(k.address, pair, 2); }), s + k.done)
        << std::hex << k.address;
    rig.settle();
    std::string expected;
    for (const auto& [a, c] : k.transactions) {
      expected += "TRANSACCION(" + std::to_string(a) +
                  ") ESCRITURA\tCiclo  = " + std::to_string(s + c) + "\n";
    }
    EXPECT_EQ(rig.lines("TRANSACCION"), expected) << std::hex << k.address;
    EXPECT_EQ(rig.m.memory.read_word(k.address), pair[0]);
    EXPECT_EQ(rig.m.memory.read_word(k.address + 4), pair[1]);
  }
}

TEST(DataCacheTiming, CopyBackWriteMissAllocatesAfterWritingMemory) {
  CacheRig rig(dcache({}, config::kCopyBack));
  const Word s = rig.m.cpu.cycle;
  const Word v = 0x0BADCAFE;
  // s: the word misses, cb_write_allocated is cleared and the access waits.
  rig.cycle([&] { EXPECT_EQ(rig.m.dcache.dcache_write(0x200, &v, 1), 0); });
  EXPECT_FALSE(rig.m.dcache.cb_write_allocated);
  // s+1: the word goes to memory, the block's fill is armed, the access is done.
  EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_write(0x200, &v, 1); }), s + 1);
  EXPECT_TRUE(rig.m.dcache.cb_write_allocated);
  EXPECT_TRUE(rig.m.dcache.dcache_busy());
  // The write is performed at s+5; the fill's read of 0x200, posted at s+2, enters at s+6 and
  // arrives at s+10, carrying the word just written.
  Word w = 0;
  while (rig.m.cpu.cycle < s + 10) rig.cycle();
  EXPECT_EQ(rig.m.dcache.dcache_probe(0x200, &w), 0);
  rig.cycle();
  ASSERT_EQ(rig.m.dcache.dcache_probe(0x200, &w), 1);
  EXPECT_EQ(w, v);
  rig.settle();
  EXPECT_EQ(rig.m.dcache.dcache_peek(0x20C), word_at(0x20C));
  EXPECT_EQ(rig.m.dcache.counters.misses, 1u);
  EXPECT_EQ(rig.m.dcache.counters.write_misses, 1u);
}

TEST(DataCacheTiming, CopyBackPairMissKeepsBothWordsInTheFilledBlock) {
  // The first word goes to memory and starts the fill (s+1). The second word belongs to the
  // block on its way: writing it to memory would come after the fill's read of that double word
  // (posted at s+2), and the block would arrive with the old word, a store lost from the cache.
  // So it waits for the block and is written into it (dirty) when the double word arrives (s+10).
  CacheRig rig(dcache({}, config::kCopyBack));
  const Word s = rig.m.cpu.cycle;
  const Word pair[2] = {0x11111111, 0x22222222};
  EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_write(0x200, pair, 2); }), s + 10);
  rig.settle();
  EXPECT_EQ(rig.m.dcache.dcache_peek(0x200), pair[0]);
  EXPECT_EQ(rig.m.dcache.dcache_peek(0x204), pair[1]);
  EXPECT_EQ(rig.m.memory.read_word(0x204), word_at(0x204));  // only in the dirty block
  EXPECT_EQ(rig.m.dcache.counters.misses, 1u);
  rig.read(0x280);  // same block 0: the dirty block is written back
  rig.settle();
  EXPECT_EQ(rig.m.memory.read_word(0x204), pair[1]);
}

TEST(DataCacheTiming, MissWhileAnotherBlockIsFetchedIsCountedOnce) {
  // 32-byte blocks. A pair at 0x11C: its first word misses at s; the fill starts at 0x118 and
  // issues 0x118, 0x100, 0x108, 0x110 at s+1..s+4, performed at s+5, s+10, s+15, s+20. The first
  // word arrives at s+5; the second (0x120, next block) misses on every retry from s+6 while the
  // fill runs: not counted. At s+20 the fill ends and the retry counts the miss and starts the
  // next fill; its read, posted at s+21, arrives at s+25.
  CacheRig rig(dcache({.block_bytes = 32}, config::kWriteThrough));
  rig.start_trace();
  const Word s = rig.m.cpu.cycle;
  Word out[2] = {};
  EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_read(0x11C, out, 2); }), s + 25);
  EXPECT_EQ(out[0], word_at(0x11C));
  EXPECT_EQ(out[1], word_at(0x120));
  const sim::DcacheCounters& c = rig.m.dcache.counters;
  EXPECT_EQ(c.accesses, 1u);
  EXPECT_EQ(c.misses, 2u);
  EXPECT_EQ(c.read_misses, 2u);
  // Every retry traces the miss; a retry while a transfer runs also traces the refused fill:
  // s+1..s+4, s+6..s+19 and s+21..s+24.
  EXPECT_EQ(count_lines(rig.lines("FalloDcache Lect")), 24u);
  EXPECT_EQ(count_lines(rig.lines("dcache_trae_bloque: 0 LEC")), 22u);
}

TEST(DataCacheReplacement, LeastRecentlyReferencedBlockGoes) {
  // 0x00, 0x10 and 0x20 compete for two blocks: fully associative with 2 blocks, or one set of
  // a 2-way cache of 4 blocks. 0x00 is referenced again after 0x10 arrived, so 0x10 goes.
  const CacheShape shapes[] = {
      {.placement = config::kFullyAssociative, .blocks = 2,      .block_bytes = 8   },
      { .placement = config::kSetAssociative,                           .blocks = 4, .block_bytes = 8, .blocks_per_set = 2},
  };
  for (const CacheShape& shape : shapes) {
    CacheRig rig(dcache(shape, config::kWriteThrough));
    for (Address a : {0x00u, 0x10u, 0x00u, 0x20u}) {
      EXPECT_EQ(rig.read(a), word_at(a));
      rig.settle();
    }
    Word w = 0;
    EXPECT_EQ(rig.m.dcache.dcache_probe(0x00, &w), 1) << int{shape.placement};
    EXPECT_EQ(rig.m.dcache.dcache_probe(0x10, &w), 0) << int{shape.placement};
    EXPECT_EQ(rig.m.dcache.dcache_probe(0x20, &w), 1) << int{shape.placement};
    EXPECT_EQ(rig.m.dcache.counters.misses, 3u);
  }
}

TEST(DataCacheReplacement, VictimChoiceAndItsTraceLines) {
  // The engine alone: blocks set up by hand, the cycle is 10. The oldest reference must be
  // strictly before now; ties go to the lowest index; an invalid block is taken at once.
  struct Block {
    bool valid;
    Word reference;
    Word tag;
  };
  struct Case {
    CacheShape shape;
    std::vector<Block> blocks;
    Address address;
    int victim;
    std::string trace;
  };
  const CacheShape associative{
      .placement = config::kFullyAssociative, .blocks = 3, .block_bytes = 8};
  const CacheShape two_way{
      .placement = config::kSetAssociative, .blocks = 4, .block_bytes = 8, .blocks_per_set = 2};
  const Case cases[] = {
      {associative,
       {{true, 10, 0}, {true, 10, 1}, {true, 10, 2}},
       0x40,                                                             0,
       "Remplazamiento CD(64) Ultima Ref.: 10. Bloque: 0.\n"                                                          },
      {associative,
       {{true, 7, 0}, {true, 3, 1}, {true, 3, 2}},
       0x40,                                                             1,
       "Remplazamiento CD(64) Ultima Ref.: 3. Bloque: 1.\n"                                                           },
      {associative,
       {{true, 7, 0}, {false, 0, 0}, {true, 2, 2}},
       0x40,                                                             1,
       "Remplazamiento CD(64) Ultima Ref.: 7. Bloque: 1.\n"                                                           },
 // Address 8 is block number 1: set 1, blocks 2 and 3.
      {two_way,
       {{true, 1, 0}, {true, 1, 0}, {true, 5, 7}, {true, 4, 9}},
       8,                                                                3,
       "Remplazamiento CD(8) Conjunto: 1\nBloque = 2 Referencia 5\nBloque = 3 Referencia 4\n"
       "Ocupado\nBloque = 1 Tag = 9\n"                                                                                },
      {two_way,
       {{true, 1, 0}, {true, 1, 0}, {true, 5, 7}, {false, 0, 0}},
       8,                                                                3,
       "Remplazamiento CD(8) Conjunto: 1\nBloque = 2 Referencia 5\nLibre\nBloque = 1 Tag = 0\n"                       },
      {two_way,
       {{true, 1, 0}, {true, 1, 0}, {true, 10, 7}, {true, 10, 9}},
       8,                                                                2,
       "Remplazamiento CD(8) Conjunto: 1\nBloque = 2 Referencia 10\nBloque = 3 Referencia 10\n"
       "Ocupado\nBloque = 0 Tag = 7\n"                                                                                },
      {{.blocks = 4, .block_bytes = 8}, {},                        0x38, 3, "Remplazamiento CD(56) Bloque Dcache: 3\n"},
  };
  for (const Case& k : cases) {
    CacheRig rig(dcache(k.shape, config::kWriteThrough));
    sim::CacheEngine engine(rig.m.memory, rig.m.trace, rig.m.cpu, sim::kDataClient, true);
    sim::CacheGeometry g{.block_bytes = k.shape.block_bytes,
                         .blocks = k.shape.blocks,
                         .access_time = 1,
                         .blocks_per_set = k.shape.blocks_per_set,
                         .placement = k.shape.placement,
                         .sets = k.shape.blocks / k.shape.blocks_per_set};
    engine.reset(g);
    for (std::size_t i = 0; i < k.blocks.size(); ++i) {
      sim::BlockDescriptor& d = engine.descriptor(static_cast<int>(i));
      d.valid = k.blocks[i].valid;
      d.last_reference = k.blocks[i].reference;
      d.tag = k.blocks[i].tag;
    }
    rig.m.cpu.cycle = 10;
    rig.start_trace();
    EXPECT_EQ(engine.choose_victim(k.address), k.victim) << k.trace;
    EXPECT_EQ(rig.lines(""), k.trace);
  }
}

TEST(DataCacheWithoutCache, AccessesGoThroughThePort) {
  // A read posted at s is performed at s+4 and its reply taken then; a write with a reply
  // likewise. A double-word store writes both words.
  CacheRig rig(test::memory_config(5));
  const Word s = rig.m.cpu.cycle;
  Word out[2] = {};
  EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_read(0x300, out, 2); }), s + 4);
  EXPECT_EQ(out[0], word_at(0x300));
  EXPECT_EQ(out[1], word_at(0x304));
  const Word pair[2] = {7, 8};
  EXPECT_EQ(rig.run([&] { return rig.m.dcache.dcache_write(0x300, pair, 2); }), s + 9);
  EXPECT_EQ(rig.m.memory.read_word(0x300), 7u);
  EXPECT_EQ(rig.m.memory.read_word(0x304), 8u);
  EXPECT_FALSE(rig.m.memory.memory_busy());
  EXPECT_EQ(rig.m.dcache.counters.accesses, 0u);
}
