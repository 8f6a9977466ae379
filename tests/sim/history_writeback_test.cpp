// The history buffer and the writeback buffer: retirement in order, the verdicts, the restore
// steps of both modes, and the two writeback slots.
#include <gtest/gtest.h>

#include <vector>

#include "pipeline_fixture.hpp"

using sim::HistoryKind;
using sim::RunState;
using test::Rig;

namespace {

// Stands in the load/store unit's slot to see what retirement tells it.
struct RecordingUnit : sim::Unit {
  int issue(sim::Machine&, const sim::IssueRequest&) override { return 0; }
  int advance(sim::Machine&) override { return 0; }
  void purge(sim::Machine&) override {}
  int cancel(sim::Machine&, sim::SeqNum) override { return 1; }
  void commit(sim::Machine&, sim::SeqNum seq) override { commits.push_back(seq); }
  bool holds(sim::SeqNum) const override { return false; }
  std::uint32_t pending_destinations() const override { return 0; }
  std::vector<sim::SeqNum> commits;
};

// The instructions here are numbered by their addresses unless a test says otherwise.
void add(Rig& rig, sim::Address address, unsigned reg = 0, bool conditional = false,
         HistoryKind kind = HistoryKind::ordinary, sim::SeqNum seq = sim::kNoSeq) {
  ASSERT_TRUE(sim::add_history_entry(rig.m, kind, {seq == sim::kNoSeq ? address : seq, address},
                                     reg, 1, conditional));
}

std::vector<std::uint8_t> states(const Rig& rig) {
  std::vector<std::uint8_t> s;
  for (unsigned i = 0; i < rig.m.history.size(); ++i) {
    s.push_back(sim::history_state(rig.m.history[i]));
  }
  return s;
}

void executed(Rig& rig, unsigned i) { rig.m.history[i].verdict = sim::Verdict::done; }

}  // namespace

TEST(History, RetiresInOrderOnlyWhatHasExecutedAndIsNotConditional) {
  Rig rig{test::engine_config(false)};
  add(rig, 100);
  add(rig, 104, 0, true);
  add(rig, 108);
  sim::history_mark_done(rig.m, 108);
  EXPECT_EQ(states(rig), (std::vector<std::uint8_t>{0, 2, 1}));  // 108 waits behind the others
  sim::history_mark_done(rig.m, 100);
  sim::history_mark_done(rig.m, 104);
  EXPECT_EQ(states(rig), (std::vector<std::uint8_t>{3, 1}));  // executed, still conditional
  sim::history_clear_conditional(rig.m);                      // the branch resolved as predicted
  EXPECT_TRUE(rig.m.history.empty());
}

TEST(History, ExceptionsAtTheHead) {
  Rig permitted{[] {
    config::ConfigRecord r = test::engine_config(false);
    r.control_register = 0;
    return r;
  }()};
  add(permitted, 100);
  add(permitted, 104);
  sim::history_mark_exception(permitted.m, 104, 16);
  EXPECT_EQ(permitted.m.control.run_state, RunState::normal);  // not the head yet
  sim::history_mark_done(permitted.m, 100);
  EXPECT_EQ(permitted.m.control.run_state, RunState::exception_draining);
  EXPECT_EQ(permitted.m.control.exception_code, 16);
  EXPECT_EQ(permitted.m.control.exception_address, 104u);

  // Inhibited: the entry simply leaves at the head and the ones behind retire normally.
  Rig inhibited{test::engine_config(false)};
  add(inhibited, 100);
  add(inhibited, 104);
  sim::history_mark_done(inhibited.m, 104);
  sim::history_mark_exception(inhibited.m, 100, 16);
  EXPECT_TRUE(inhibited.m.history.empty());
  EXPECT_EQ(inhibited.m.control.run_state, RunState::normal);
}

// The same instruction twice in flight (a short loop): each verdict goes to its own instance,
// and an entry that already has its verdict is never marked again.
TEST(History, AVerdictMarksItsOwnInstance) {
  Rig rig{test::engine_config(false)};
  add(rig, 96);
  add(rig, 100, 0, false, HistoryKind::ordinary, 100);
  add(rig, 100, 0, false, HistoryKind::ordinary, 101);
  sim::history_mark_done(rig.m, 101);
  EXPECT_EQ(states(rig), (std::vector<std::uint8_t>{0, 0, 1}));
  sim::history_mark_exception(rig.m, 100, 16);
  sim::history_mark_exception(rig.m, 101, 16);
  EXPECT_EQ(states(rig), (std::vector<std::uint8_t>{0, 16, 1}));
}

TEST(History, TheHeadStartsRecoveryTellsAStoreOnceAndEndsTheProgram) {
  Rig rig{test::engine_config(false)};
  RecordingUnit load_store;
  rig.m.units.by_code[static_cast<unsigned>(sim::UnitCode::load_store)] = &load_store;
  add(rig, 200, 0, false, HistoryKind::store);
  add(rig, 204);
  add(rig, 208, 0, false, HistoryKind::end);
  sim::history_retire(rig.m);
  sim::history_retire(rig.m);
  EXPECT_EQ(load_store.commits, (std::vector<sim::SeqNum>{200}));
  EXPECT_EQ(states(rig), (std::vector<std::uint8_t>{0, 0, 0}));  // it waits for its writeback
  sim::history_mark_done(rig.m, 200);
  sim::history_mark_mispredicted(rig.m, 204);
  EXPECT_EQ(rig.m.control.run_state, RunState::mispredict_draining);
  rig.m.history.remove_head();
  rig.m.control.run_state = RunState::normal;
  sim::history_retire(rig.m);
  EXPECT_EQ(rig.m.control.run_state, RunState::ended);
  EXPECT_EQ(rig.m.control.end_address, 212u);
  rig.m.units.by_code[static_cast<unsigned>(sim::UnitCode::load_store)] = nullptr;
}

TEST(History, SerialRestoreUndoesTwoWritesPerStepNewestFirst) {
  Rig rig{test::engine_config(true)};
  for (unsigned r = 5; r <= 7; ++r) rig.set(r, r * 10);  // old values 50, 60, 70
  add(rig, 100, 5);
  add(rig, 104, 6);
  add(rig, 108, 7);
  for (unsigned r = 5; r <= 7; ++r) rig.set(r, 0);
  executed(rig, 0);
  executed(rig, 2);
  EXPECT_EQ(sim::history_restore_step(rig.m), 1);  // r7, then 104 dropped unexecuted, then r5
  EXPECT_EQ(rig.reg(7), 70u);
  EXPECT_EQ(rig.reg(6), 0u);
  EXPECT_EQ(rig.reg(5), 50u);
  EXPECT_EQ(sim::history_restore_step(rig.m), 0);
}

TEST(History, ParallelRestoreUndoesTheWrongPathAndKeepsTheRest) {
  Rig rig{test::engine_config(false)};
  rig.set(5, 50);
  add(rig, 100, 0);        // the branch's delay slot: executed, not conditional
  add(rig, 104, 5, true);  // wrong path, executed: r5 was 50
  rig.set(5, 60);
  add(rig, 108, 5, true);  // wrong path again on r5, executed: r5 was 60
  add(rig, 112, 0, true);  // wrong path, not executed: dropped
  add(rig, 116, 0);        // not conditional (issued after the resolution): stays
  rig.set(5, 70);
  for (unsigned i = 0; i < 3; ++i) executed(rig, i);
  // Oldest first, two turns a cycle: an entry off the wrong path is stepped over, an executed
  // one on it is undone, one not executed goes without a turn.
  EXPECT_EQ(sim::history_restore_step(rig.m), 1);
  EXPECT_EQ(rig.reg(5), 50u);
  EXPECT_EQ(states(rig), (std::vector<std::uint8_t>{1, 3, 2, 0}));
  // The second write to r5 is undone too, and r5 keeps what it held before the first one (not
  // the 60 the second one found).
  EXPECT_EQ(sim::history_restore_step(rig.m), 1);
  EXPECT_EQ(rig.reg(5), 50u);
  EXPECT_EQ(states(rig), (std::vector<std::uint8_t>{1, 2, 0}));
  EXPECT_EQ(sim::history_restore_step(rig.m), 1);
  EXPECT_EQ(states(rig), (std::vector<std::uint8_t>{1, 0}));
  sim::history_retire(rig.m);
  sim::history_mark_done(rig.m, 116);
  EXPECT_EQ(sim::history_restore_step(rig.m), 0);
}

TEST(Writeback, TwoSlotsAPairAndTheSerialCompletion) {
  Rig rig{test::engine_config(true)};
  add(rig, 100, 31);
  add(rig, 104, 7);
  rig.m.cpu.reserve_register(31);
  rig.m.cpu.reserve_register(7);
  const sim::Word pair[2] = {0x11, 0x22};
  EXPECT_TRUE(sim::request_writeback(rig.m, {100, 100}, sim::kCompleted, 31, pair, 2));
  EXPECT_TRUE(sim::request_writeback(rig.m, {104, 104}, sim::kCompleted, 7, sim::Word{9}));
  EXPECT_FALSE(sim::request_writeback(rig.m, {108, 108}, sim::kCompleted, 8, sim::Word{1}));
  EXPECT_EQ(rig.m.writeback.entries[0].address, 100u);
  EXPECT_EQ(rig.m.writeback.entries[1].address, 104u);
  // Both results in one cycle; the second empties the history: an instruction completed.
  EXPECT_TRUE(sim::writeback_stage(rig.m));
  EXPECT_EQ(rig.reg(31), 0x11u);
  EXPECT_EQ(rig.reg(0), 0u);  // the partner of r31 is r0, which stays zero
  EXPECT_EQ(rig.reg(7), 9u);
  EXPECT_EQ(rig.m.cpu.reservations, 0u);
  EXPECT_EQ(rig.m.cpu.completed, 2u);
  EXPECT_FALSE(sim::writeback_stage(rig.m));

  // A cancelled entry releases its register and is never written.
  add(rig, 112, 9);
  rig.m.cpu.reserve_register(9);
  EXPECT_TRUE(sim::request_writeback(rig.m, {112, 112}, sim::kCompleted, 9, sim::Word{5}));
  sim::writeback_cancel(rig.m, 112);
  EXPECT_TRUE(rig.m.cpu.register_is_free(9));
  sim::writeback_stage(rig.m);
  EXPECT_EQ(rig.reg(9), 0u);
}
