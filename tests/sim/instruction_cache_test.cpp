// The instruction cache cycle by cycle, the timed reads both caches share, and the two caches
// competing for the memory port. Cycle numbers are derived by hand in the comments, with memory
// access time 5 and one module as in data_cache_test.cpp: a request posted at c is performed,
// and a read answered, at c+4; the next request to the module is performed 5 cycles later.
#include <gtest/gtest.h>

#include <functional>

#include "cache_rig.hpp"

using sim::Address;
using sim::Word;
using test::CacheRig;
using test::CacheShape;
using test::word_at;

namespace {

config::ConfigRecord icache(CacheShape shape) {
  config::ConfigRecord r = test::memory_config(5);
  test::add_icache(r, shape);
  return r;
}

using Reader = std::function<int(CacheRig&, Address, Word*, int)>;

int fetch(CacheRig& rig, Address a, Word* out, int n) {
  return rig.m.icache.icache_fetch_access(1, a, out, n);
}
int load(CacheRig& rig, Address a, Word* out, int n) { return rig.m.dcache.dcache_read(a, out, n); }

}  // namespace

TEST(CacheReads, AccessTimeOfHitsMissesAndPairs) {
  // A read tries its word on the call that finds the countdown at 1: call T, or 256 for T = 0
  // (the byte wraps). A miss found there arms the fill; the next cycle's cache step posts the
  // missed double word, answered 4 cycles later, when the retry takes it: s + calls - 1 + 5.
  // A hit: s + calls - 1; a pair inside a block costs the same, a pair across two blocks a
  // second access time: s + 2 * calls - 1.
  struct Cache {
    const char* name;
    Reader read;
    bool instructions;
  };
  const Cache caches[] = {
      {"icache", fetch, true },
      {"dcache", load,  false},
  };
  for (const Cache& cache : caches) {
    for (const unsigned t : {1u, 3u, 0u}) {
      const Word calls = t == 0 ? 256 : t;
      config::ConfigRecord r = test::memory_config(5);
      const CacheShape shape{.access_time = static_cast<std::uint8_t>(t)};
      if (cache.instructions) {
        test::add_icache(r, shape);
      } else {
        test::add_dcache(r, shape, config::kWriteThrough);
      }
      CacheRig rig(r);
      const auto timed = [&](Address a, int n, Word expected) {
        rig.settle();
        const Word s = rig.m.cpu.cycle;
        Word out[2] = {};
        const Word done = rig.run([&] { return cache.read(rig, a, out, n); });
        EXPECT_EQ(out[0], word_at(a)) << cache.name << " T=" << t << std::hex << " at " << a;
        if (n == 2) {
          EXPECT_EQ(out[1], word_at(a + 4)) << cache.name << " T=" << t;
        }
        EXPECT_EQ(done - s, expected) << cache.name << " T=" << t << std::hex << " at " << a;
      };
      timed(0x100, 1, calls - 1 + 5);  // miss
      timed(0x104, 1, calls - 1);      // hit
      timed(0x100, 2, calls - 1);      // pair inside the block
      timed(0x110, 1, calls - 1 + 5);  // miss: the next block
      timed(0x10C, 2, 2 * calls - 1);  // pair across the two blocks
    }
  }
}

TEST(InstructionCache, PairAcrossBlocksMissesTwice) {
  // 16-byte blocks, T = 1, cold. s: 0x10C misses, fill from 0x108 (its second double word):
  // 0x108 posted s+1, 0x100 s+2; performed s+5 and s+10. At s+5 the first word is there and the
  // second (0x110) lies in the next block: remaining = T. From s+6 it misses while the fill runs,
  // not counted; at s+10 the fill ends, the retry counts the miss and arms the next fill, whose
  // read, posted at s+11, arrives at s+15.
  CacheRig rig(icache({}));
  const Word s = rig.m.cpu.cycle;
  Word out[2] = {};
  EXPECT_EQ(rig.run([&] { return fetch(rig, 0x10C, out, 2); }), s + 15);
  EXPECT_EQ(out[0], word_at(0x10C));
  EXPECT_EQ(out[1], word_at(0x110));
  EXPECT_EQ(rig.m.icache.accesses, 1u);
  EXPECT_EQ(rig.m.icache.misses, 2u);
}

TEST(InstructionCache, BlocksOf24Bytes) {
  // 24-byte blocks hold three double words; block numbers divide by 24. 0x40 is in block number
  // 2 (bytes 0x30..0x47) at its third double word: the fill brings 0x40, then 0x30 and 0x38.
  CacheRig rig(icache({.blocks = 4, .block_bytes = 24}));
  const Word s = rig.m.cpu.cycle;
  EXPECT_EQ(rig.fetch(0x40), word_at(0x40));
  EXPECT_EQ(rig.m.cpu.cycle - 1, s + 5);
  rig.settle();
  for (Address a = 0x30; a < 0x48; a += 4) {
    const Word t = rig.m.cpu.cycle;
    EXPECT_EQ(rig.fetch(a), word_at(a)) << std::hex << a;
    EXPECT_EQ(rig.m.cpu.cycle - 1, t) << "a hit takes one call";
  }
  EXPECT_EQ(rig.m.icache.misses, 1u);
  // A pair at 0x3C stays in the block; one at 0x44 (offset 20) crosses into block number 3:
  // second access at s'+1 misses, its read posted at s'+2 arrives at s'+6.
  Word out[2] = {};
  Word t = rig.m.cpu.cycle;
  EXPECT_EQ(rig.run([&] { return fetch(rig, 0x3C, out, 2); }), t);
  EXPECT_EQ(out[1], word_at(0x40));
  t = rig.m.cpu.cycle;
  EXPECT_EQ(rig.run([&] { return fetch(rig, 0x44, out, 2); }), t + 6);
  EXPECT_EQ(out[1], word_at(0x48));
  rig.settle();
  for (Address a = 0x48; a < 0x60; a += 4) EXPECT_EQ(rig.fetch(a), word_at(a)) << std::hex << a;
  EXPECT_EQ(rig.m.icache.misses, 2u);
}

// A hit reads the block it found last (or the one before it) without looking it up again; once a
// fill replaces that block, the words come from the new one, and such hits still stamp their
// block for the choice of a victim.
TEST(InstructionCache, HitsAfterTheBlockReadLastIsReplaced) {
  {
    // Direct placement, 8 blocks of 16 bytes: 0x100 and 0x180 share block 0.
    CacheRig rig(icache({}));
    EXPECT_EQ(rig.fetch(0x100), word_at(0x100));
    rig.settle();
    EXPECT_EQ(rig.fetch(0x104), word_at(0x104));
    EXPECT_EQ(rig.fetch(0x180), word_at(0x180));
    rig.settle();
    EXPECT_EQ(rig.fetch(0x104), word_at(0x104));
    rig.settle();
    EXPECT_EQ(rig.fetch(0x184), word_at(0x184));
    EXPECT_EQ(rig.m.icache.misses, 4u);
  }
  {
    // Two ways per set, 4 sets: 0x100, 0x140 and 0x180 share set 0. 0x100 is read again (a hit
    // on the block read last but one, then hits on it), so 0x180 replaces 0x140.
    CacheRig rig(icache({.placement = config::kSetAssociative, .blocks_per_set = 2}));
    for (const Address a : {0x100u, 0x140u, 0x100u, 0x104u}) {
      EXPECT_EQ(rig.fetch(a), word_at(a)) << std::hex << a;
      rig.settle();
      rig.cycle();
    }
    EXPECT_EQ(rig.fetch(0x180), word_at(0x180));
    rig.settle();
    const sim::Word misses = rig.m.icache.misses;
    EXPECT_EQ(rig.fetch(0x108), word_at(0x108));
    EXPECT_EQ(rig.m.icache.misses, misses) << "0x100 was replaced";
    EXPECT_EQ(rig.fetch(0x144), word_at(0x144));
    EXPECT_EQ(rig.m.icache.misses, misses + 1) << "0x140 was kept";
  }
  {
    // Direct placement: 0x100 and 0x110 are both read lately (a loop across two blocks), then
    // 0x190 replaces 0x110 in block 1, the one read last but one.
    CacheRig rig(icache({}));
    for (const Address a : {0x100u, 0x110u}) {
      EXPECT_EQ(rig.fetch(a), word_at(a)) << std::hex << a;
      rig.settle();
    }
    for (const Address a : {0x104u, 0x114u, 0x118u, 0x108u}) {
      EXPECT_EQ(rig.fetch(a), word_at(a)) << std::hex << a;
    }
    EXPECT_EQ(rig.m.icache.misses, 2u);
    EXPECT_EQ(rig.fetch(0x190), word_at(0x190));
    rig.settle();
    EXPECT_EQ(rig.fetch(0x11C), word_at(0x11C)) << "not the word of 0x19C";
    EXPECT_EQ(rig.m.icache.misses, 4u);
    EXPECT_EQ(rig.fetch(0x10C), word_at(0x10C));
    EXPECT_EQ(rig.m.icache.misses, 4u);
  }
}

TEST(InstructionCache, CancelAndQuery) {
  CacheRig rig(icache({}));
  Word out[2] = {};
  EXPECT_EQ(rig.m.icache.icache_fetch_access(0, 0, out, 1), 1);    // nothing in progress
  rig.cycle([&] { EXPECT_EQ(fetch(rig, 0x100, out, 1), 0); });  // a miss
  rig.cycle([&] {
    EXPECT_EQ(rig.m.icache.icache_fetch_access(2, 0, out, 1), 0);  // cancelled
    EXPECT_EQ(rig.m.icache.icache_fetch_access(0, 0, out, 1), 1);
  });
  rig.settle();  // the fill went on
  EXPECT_EQ(rig.fetch(0x100), word_at(0x100));
  EXPECT_EQ(rig.m.icache.accesses, 2u);
  EXPECT_EQ(rig.m.icache.misses, 1u);

  // Op 0 moves a fetch in progress on like op 1: a miss at t is answered at t+5.
  Word t = rig.m.cpu.cycle;
  rig.cycle([&] { EXPECT_EQ(fetch(rig, 0x200, out, 1), 0); });
  EXPECT_EQ(rig.run([&] { return rig.m.icache.icache_fetch_access(0, 0, out, 1); }), t + 5);
  EXPECT_EQ(out[0], word_at(0x200));
  rig.settle();

  // A fetch of the block being replaced, after a cancel. t: 0x180 misses, victim block 0 (which
  // holds 0x100). t+1: cancelled; 0x100 still hits block 0, but the fill is under way: it waits.
  // t+5: the first double word of 0x180 arrives, 0x100 is gone; the fill ends at t+10 and the
  // retry counts a miss; its read, posted at t+11, arrives at t+15.
  t = rig.m.cpu.cycle;
  rig.cycle([&] { EXPECT_EQ(fetch(rig, 0x180, out, 1), 0); });
  rig.cycle([&] {
    EXPECT_EQ(rig.m.icache.icache_fetch_access(2, 0, out, 1), 0);
    EXPECT_EQ(fetch(rig, 0x100, out, 1), 0);
  });
  EXPECT_EQ(rig.run([&] { return fetch(rig, 0x100, out, 1); }), t + 15);
  EXPECT_EQ(out[0], word_at(0x100));
  EXPECT_EQ(rig.m.icache.misses, 4u);
}

TEST(CachePort, CachesTakeTurnsForReads) {
  // Both caches miss at s (8-byte blocks, T = 1). At s+1 the instruction cache's step comes
  // first and takes the port; the data cache's read is refused until the reply has come back at
  // s+5, when it is posted. It enters the controller at s+6 and arrives at s+10.
  config::ConfigRecord r = test::memory_config(5);
  test::add_icache(r, {.block_bytes = 8});
  test::add_dcache(r, {.block_bytes = 8}, config::kWriteThrough);
  CacheRig rig(r);
  const Word s = rig.m.cpu.cycle;
  Word instruction[2] = {}, data[2] = {};
  Word fetched = 0, loaded = 0;
  while ((fetched == 0 || loaded == 0) && rig.m.cpu.cycle < s + 50) {
    const Word now = rig.m.cpu.cycle;
    rig.cycle([&] {
      if (fetched == 0 && fetch(rig, 0x100, instruction, 1)) fetched = now;
      if (loaded == 0 && load(rig, 0x200, data, 1)) loaded = now;
    });
  }
  EXPECT_EQ(fetched, s + 5);
  EXPECT_EQ(loaded, s + 10);
  EXPECT_EQ(instruction[0], word_at(0x100));
  EXPECT_EQ(data[0], word_at(0x200));
}
