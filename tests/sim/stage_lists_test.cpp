// The stage lists: placement and removal, the conditional lookups, and the squash that routes a
// cancel to the unit holding the instruction.
#include "sim/pipeline/stage_lists.hpp"

#include <gtest/gtest.h>

#include "pipeline_fixture.hpp"

using isa::Form;
using sim::StageEntry;
using test::Rig;
using namespace words;

namespace {

// Numbered by its address unless told otherwise.
StageEntry entry(sim::Address address, std::uint8_t fetch_state = 0, sim::SeqNum seq = 0) {
  return StageEntry{.valid = true,
                    .fetch_state = fetch_state,
                    .unit = sim::kNoUnit,
                    .address = address,
                    .fetch_cycle = 1,
                    .seq = seq == 0 ? address : seq};
}

std::vector<sim::Address> addresses(const sim::StageList& list) {
  std::vector<sim::Address> a;
  for (unsigned i = 0; i < list.capacity; ++i)
    a.push_back(list.entries[i].valid ? list.entries[i].address : 0);
  return a;
}

}  // namespace

TEST(StageLists, PlacementRemovalAndLookups) {
  sim::StageLists lists;
  // A then B: A takes the highest free entry, B the next one down.
  EXPECT_TRUE(lists.add(sim::kFetchList, entry(100)));
  EXPECT_TRUE(lists.add(sim::kFetchList, entry(104, 1)));
  EXPECT_FALSE(lists.add(sim::kFetchList, entry(108)));  // capacity 2
  EXPECT_EQ(addresses(lists.list(sim::kFetchList)), (std::vector<sim::Address>{104, 100}));
  // Removing from the middle of EXEC moves the entries above it down.
  for (sim::Address a : {200, 204, 208, 212}) lists.add(sim::kExecuteList, entry(a));
  EXPECT_EQ(addresses(lists.list(sim::kExecuteList)),
            (std::vector<sim::Address>{0, 0, 0, 0, 212, 208, 204, 200}));
  StageEntry out;
  EXPECT_TRUE(lists.remove(sim::kExecuteList, 208, &out));
  EXPECT_EQ(out.address, 208u);
  EXPECT_EQ(addresses(lists.list(sim::kExecuteList)),
            (std::vector<sim::Address>{0, 0, 0, 0, 212, 204, 200, 0}));
  EXPECT_FALSE(lists.remove(sim::kExecuteList, 208));
  EXPECT_EQ(lists.count(sim::kExecuteList), 3u);
  // Lookups.
  EXPECT_TRUE(lists.find_instance(104)->conditional());
  EXPECT_EQ(lists.find_instance(104, sim::kDecodeList), nullptr);  // from DEC on
  EXPECT_EQ(lists.list_of(204), sim::kExecuteList);
  EXPECT_EQ(lists.list_of(204, 204), -1);  // only instructions younger than 204
  EXPECT_EQ(lists.list_of(999), -1);
  lists.set_conditional(104, 0, false);
  EXPECT_FALSE(lists.find_instance(104)->conditional());
  // The purge prints its line even with nothing to purge, and leaves other entries in place.
  lists.add(sim::kDecodeList, entry(300, 1));
  EXPECT_EQ(test::capture([&](std::FILE* f) { lists.purge_conditional(f); }), "PIPE(PURGE)\n");
  EXPECT_EQ(lists.count(sim::kDecodeList), 0u);
  EXPECT_EQ(lists.count(sim::kFetchList), 2u);
  EXPECT_EQ(test::capture([&](std::FILE* f) { lists.purge_conditional(f); }), "PIPE(PURGE)\n");
}

// A purge leaves a hole in place; a removal below it moves it down with the entries above, and
// add fills the highest free entry, wherever the holes are.
TEST(StageLists, HolesMoveWithTheEntriesAbove) {
  sim::StageLists lists;
  for (sim::Address a : {200, 204, 208}) lists.add(sim::kExecuteList, entry(a));
  lists.add(sim::kExecuteList, entry(212, 1));
  lists.add(sim::kExecuteList, entry(216));
  test::capture([&](std::FILE* f) { lists.purge_conditional(f); });
  EXPECT_EQ(addresses(lists.list(sim::kExecuteList)),
            (std::vector<sim::Address>{0, 0, 0, 216, 0, 208, 204, 200}));
  EXPECT_EQ(lists.count(sim::kExecuteList), 4u);
  EXPECT_EQ(lists.list_of(212), -1);
  EXPECT_TRUE(lists.remove(sim::kExecuteList, 216));
  EXPECT_EQ(addresses(lists.list(sim::kExecuteList)),
            (std::vector<sim::Address>{0, 0, 0, 0, 208, 204, 200, 0}));
  EXPECT_TRUE(lists.add(sim::kExecuteList, entry(220)));
  EXPECT_TRUE(lists.add(sim::kExecuteList, entry(224)));
  EXPECT_TRUE(lists.remove(sim::kExecuteList, 200));
  EXPECT_EQ(addresses(lists.list(sim::kExecuteList)),
            (std::vector<sim::Address>{0, 0, 0, 224, 208, 204, 220, 0}));
  EXPECT_EQ(lists.count(sim::kExecuteList), 4u);
  EXPECT_FALSE(lists.all_empty());
  for (sim::Address a : {224, 208, 204, 220}) EXPECT_TRUE(lists.remove(sim::kExecuteList, a));
  EXPECT_TRUE(lists.all_empty());
  // Full is full by count, not by the top entry.
  for (sim::Address a = 300; a < 332; a += 4) EXPECT_TRUE(lists.add(sim::kExecuteList, entry(a)));
  EXPECT_FALSE(lists.add(sim::kExecuteList, entry(400)));
  EXPECT_EQ(lists.count(sim::kExecuteList), 8u);
}

TEST(StageLists, SerialModeKeepsNothingConditional) {
  Rig rig{test::engine_config(true)};
  rig.m.control.run_state = sim::RunState::speculating;
  EXPECT_FALSE(sim::instruction_is_speculative(rig.m, {1, 256}));
  rig.load(256, {bb(Form::bb1, 0, 2, 2), rri(Form::or_imm, 3, 0, 3), kStop});
  EXPECT_EQ(rig.run(), sim::StopCode::end);
  EXPECT_TRUE(rig.m.stages.all_empty());
}

TEST(StageLists, SquashFindsTheInstructionWhereverItIs) {
  Rig rig{test::engine_config(false, 5)};
  sim::Machine& m = rig.m;
  // Two words being fetched: squashing one leaves the access running, the last one cancels it.
  m.memory.memory_write_direct(0x100, &kStop, 1);
  m.stages.add(sim::kFetchList, entry(0x100));
  m.stages.add(sim::kFetchList, entry(0x104));
  EXPECT_EQ(m.icache.icache_fetch_access(sim::kFetchWords, 0x100, m.fetch.buffer, 2), 0);
  sim::squash(m, 0x104, 0);
  EXPECT_EQ(m.icache.icache_fetch_access(sim::kQueryFetch, 0, m.fetch.buffer, 0), 0);
  sim::squash(m, 0x100, 0);
  EXPECT_EQ(m.icache.icache_fetch_access(sim::kQueryFetch, 0, m.fetch.buffer, 0), 1);
  // In decode: the slot goes too.
  m.fetch.slots[0] = sim::DecodeSlot{true, 0x200, 0, false, 0x200};
  m.stages.add(sim::kDecodeList, entry(0x200));
  sim::squash(m, 0x200, 0);
  EXPECT_FALSE(m.fetch.slots[0].valid);
  // In execution: the unit named by the entry drops it and releases its register; the history
  // entry goes.
  const sim::IssueRequest or_r3{0x300, rri(Form::or_imm, 3, 0, 1), false, 0x300};
  m.stages.add(sim::kDecodeList, entry(0x300));
  ASSERT_EQ(m.units.integer2.issue(m, or_r3), 1);
  sim::stage_issue_move(m, 0x300);
  EXPECT_EQ(m.stages.list(sim::kExecuteList).entries[7].unit, sim::UnitCode::integer2);
  sim::squash(m, 0x300, 0);
  EXPECT_FALSE(m.units.integer2.busy());
  EXPECT_TRUE(m.cpu.register_is_free(3));
  EXPECT_TRUE(m.history.empty());
  // In writeback: the result is dropped.
  m.stages.add(sim::kDecodeList, entry(0x304));
  ASSERT_EQ(m.units.integer1.issue(m, {0x304, rri(Form::or_imm, 4, 0, 1), false, 0x304}), 1);
  sim::stage_issue_move(m, 0x304);
  m.units.integer1.advance(m);  // into the writeback buffer and the WBCK list
  sim::squash(m, 0x304, 0);
  EXPECT_FALSE(m.writeback.entries[0].valid);
  EXPECT_TRUE(m.cpu.register_is_free(4));
  EXPECT_TRUE(m.history.empty());
  EXPECT_TRUE(m.stages.all_empty());
  sim::squash(m, 0x999, 0);  // held nowhere: nothing happens
  EXPECT_EQ(rig.alarms(), "");
}

// A loop has two instances of one address in flight: a squash asked for by a branch takes only
// the instance fetched after it, wherever the older one is listed.
TEST(StageLists, ASquashSparesTheInstancesOlderThanTheBranch) {
  Rig rig{test::engine_config(false)};
  sim::Machine& m = rig.m;
  m.stages.add(sim::kExecuteList, entry(0x104, 0, 10));  // the older instance, executing
  m.stages.add(sim::kDecodeList, entry(0x104, 1, 30));   // fetched after the branch (20)
  m.fetch.slots[0] = sim::DecodeSlot{true, 0x104, 0, false, 30};
  sim::squash(m, 0x104, 20);
  EXPECT_FALSE(m.fetch.slots[0].valid);
  EXPECT_EQ(m.stages.count(sim::kDecodeList), 0u);
  EXPECT_EQ(m.stages.count(sim::kExecuteList), 1u);
  sim::squash(m, 0x104, 20);  // nothing younger left
  EXPECT_EQ(m.stages.count(sim::kExecuteList), 1u);
}
