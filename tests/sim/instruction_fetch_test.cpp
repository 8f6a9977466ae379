// Fetching without an instruction cache: one read through the memory port per access, its
// cancellation, and the late reply of a read that memory could no longer withdraw.
#include <gtest/gtest.h>

#include <functional>

#include "pipeline_fixture.hpp"

using test::Rig;

namespace {

constexpr sim::Word kWordA = 0x11111111;
constexpr sim::Word kWordB = 0x22222222;
constexpr sim::Address kA = 0x100;
constexpr sim::Address kB = 0x208;  // the other of two memory modules

// One cycle as the run driver gives it, with the fetch step in place of the pipeline.
void cycle(
    sim::Machine& m, const std::function<void()>& step = [] {}) {
  m.memory.memory_phase(0);
  m.memory.deliver_memory_reply();
  step();
  m.memory.memory_phase(1);
  ++m.cpu.cycle;
}

struct FetchRig {
  FetchRig()
      : rig([] {
          config::ConfigRecord r = test::engine_config(false, 5);
          r.mem_interleave = 2;
          return r;
        }()) {
    rig.m.memory.memory_write_direct(kA, &kWordA, 1);
    rig.m.memory.memory_write_direct(kB, &kWordB, 1);
  }
  int fetch(int op, sim::Address address) {
    return rig.m.icache.icache_fetch_access(op, address, words, 1);
  }
  Rig rig;
  sim::Word words[2] = {};
};

}  // namespace

TEST(InstructionFetch, AQueryMovesAFetchInProgressOn) {
  FetchRig f;
  EXPECT_EQ(f.fetch(sim::kQueryFetch, 0), 1);                            // nothing in progress
  cycle(f.rig.m, [&] { EXPECT_EQ(f.fetch(sim::kFetchWords, kA), 0); });  // posted in cycle 1
  for (int c = 2; c <= 4; ++c) cycle(f.rig.m, [&] { EXPECT_EQ(f.fetch(sim::kQueryFetch, 0), 0); });
  cycle(f.rig.m, [&] { EXPECT_EQ(f.fetch(sim::kQueryFetch, 0), 1); });  // answered in cycle 5
  EXPECT_EQ(f.words[0], kWordA);
  EXPECT_EQ(f.fetch(sim::kQueryFetch, 0), 1);
}

TEST(InstructionFetch, ACancelWithdrawsAReadStillQueued) {
  FetchRig f;
  sim::Machine& m = f.rig.m;
  const sim::Word data = 0;
  // A write keeps A's module busy, so the read waits in the queue.
  cycle(m, [&] { m.memory.memory_transaction(sim::kDataClient, sim::kWrite, 1, kA + 16, &data); });
  cycle(m, [&] { EXPECT_EQ(f.fetch(sim::kFetchWords, kA), 0); });
  EXPECT_EQ(m.memory.queued(), 1u);
  cycle(m, [&] { f.fetch(sim::kCancelFetch, kA); });
  EXPECT_EQ(m.memory.queued(), 0u);
  EXPECT_EQ(m.memory.port.outstanding, 0u);
  EXPECT_EQ(m.memory.port.owner, sim::kNoClient);
  EXPECT_EQ(f.fetch(sim::kQueryFetch, 0), 1);
}

// A read already in the middle of the access stages cannot be withdrawn. Its reply comes back
// before the next fetch's and must not be taken for it: the next fetch gets its own word.
TEST(InstructionFetch, TheLateReplyOfACancelledFetchIsDropped) {
  FetchRig f;
  sim::Machine& m = f.rig.m;
  cycle(m, [&] { EXPECT_EQ(f.fetch(sim::kFetchWords, kA), 0); });  // A in stage 0 after cycle 1
  cycle(m, [&] {
    f.fetch(sim::kCancelFetch, kA);  // A is in stage 1 of 0..3
    EXPECT_EQ(f.fetch(sim::kFetchWords, kB), 0);
  });
  int answered_in = 0;
  for (int c = 3; c <= 8 && answered_in == 0; ++c) {
    cycle(m, [&] {
      if (f.fetch(sim::kFetchWords, kB) == 1) answered_in = c;
    });
  }
  EXPECT_EQ(answered_in, 6);  // A's reply arrived in cycle 5 and was dropped
  EXPECT_EQ(f.words[0], kWordB);
  EXPECT_EQ(m.memory.port.outstanding, 0u);
  EXPECT_EQ(m.memory.port.receivers[sim::kInstructionClient].stale_replies, 0u);
}

TEST(InstructionFetch, ACancelAfterTheReplyArrivedForgetsIt) {
  FetchRig f;
  sim::Machine& m = f.rig.m;
  cycle(m, [&] { f.fetch(sim::kFetchWords, kA); });
  for (int c = 2; c <= 4; ++c) cycle(m);
  cycle(m, [&] { f.fetch(sim::kCancelFetch, kA); });  // the reply came in at the start of cycle 5
  EXPECT_FALSE(m.memory.port.receivers[sim::kInstructionClient].arrived);
  cycle(m, [&] { EXPECT_EQ(f.fetch(sim::kFetchWords, kB), 0); });
  for (int c = 7; c <= 9; ++c) cycle(m, [&] { EXPECT_EQ(f.fetch(sim::kFetchWords, kB), 0); });
  cycle(m, [&] { EXPECT_EQ(f.fetch(sim::kFetchWords, kB), 1); });
  EXPECT_EQ(f.words[0], kWordB);
}
