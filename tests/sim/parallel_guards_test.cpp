// The rules that mend faults of the plain two-wide algorithm, each on a program that needs it
// beside a neighbour that does not. The program that needs the rule ends as in serial mode, and
// the rule's count says it acted; the neighbour leaves every count at zero, so it runs exactly as
// the plain algorithm has it, and its cycle count is pinned.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cache_rig.hpp"
#include "pipeline_fixture.hpp"
#include "sim/core/memory_access.hpp"

using isa::Form;
using sim::StopCode;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kStart = 256;
constexpr sim::Address kData = 0x1000;

// A register the program waits for: held from the start, it arrives after `after` cycles with
// its value (or, with use_pc, with the PC fetch then stands at).
struct Late {
  unsigned reg = 0;
  unsigned after = 0;
  sim::Word value = 0;
  bool use_pc = false;
};

struct Program {
  std::vector<sim::Word> words;
  std::vector<std::pair<unsigned, sim::Word>> before;
  Late late;
  unsigned access_time = 3;  // of main memory, in cycles
  bool icache = false;       // an instruction cache of 32-byte blocks, answering at once
};

struct Run {
  StopCode code;
  unsigned cycles;
  std::array<sim::Word, 32> registers;
  sim::Word control;
  sim::Word data;
  sim::FaultGuards guards;
  std::string alarms;
};

Run run(const Program& p, bool serial) {
  config::ConfigRecord record = test::engine_config(serial, p.access_time);
  if (p.icache) test::add_icache(record, {.blocks = 8, .block_bytes = 32, .access_time = 1});
  Rig rig{record};
  rig.set(12, kData);
  for (const auto& [reg, value] : p.before) rig.set(reg, value);
  rig.load(kStart, p.words);
  if (p.late.reg != 0) {
    rig.hold(p.late.reg);
    rig.steps(p.late.after);
    rig.arrive(p.late.reg, p.late.use_pc ? rig.m.cpu.get_pc() : p.late.value);
  }
  Run r{};
  r.code = rig.run(5000);
  r.cycles = rig.m.cpu.cycle;
  for (unsigned i = 0; i < 32; ++i) r.registers[i] = rig.reg(i);
  r.control = rig.m.cpu.control();
  r.data = rig.m.memory.read_word(kData);
  r.guards = rig.m.control.guards;
  r.alarms = rig.alarms();
  return r;
}

unsigned total(const sim::FaultGuards& g) {
  return g.waits_for_undo + g.target_path_waits + g.exec_list_full_waits + g.fetches_skipped +
         g.duplicates_dropped + g.first_values_restored + g.finished_words_undone +
         g.arrived_words_spared + g.conditional_stores_held + g.delay_slot_branches_dropped +
         g.taken_back_after_end + g.failed_kept_after_end + g.flags_given_back +
         g.stale_flags_kept + g.control_flags_kept + g.target_refetches_dropped;
}

struct Pair {
  const char* rule;
  unsigned sim::FaultGuards::*count;
  Program needs_it;   // ends as in serial mode, the rule having acted
  Program neighbour;  // never needs a rule
  unsigned neighbour_cycles;
};

void check(const Pair& c) {
  SCOPED_TRACE(c.rule);
  const Run serial = run(c.needs_it, true);
  const Run parallel = run(c.needs_it, false);
  EXPECT_EQ(serial.code, StopCode::end);
  EXPECT_EQ(parallel.code, StopCode::end);
  EXPECT_EQ(parallel.registers, serial.registers);
  EXPECT_EQ(parallel.control, serial.control);
  EXPECT_EQ(parallel.data, serial.data);
  EXPECT_GT(parallel.guards.*c.count, 0u) << "the rule did not act";
  // An instruction admitted past a full EXEC list (no branch held any more) makes the lists say
  // so; nothing else may.
  std::string alarms = parallel.alarms;
  for (const char* line : {"\aPipeline(EXECUTE): lleno\n", "\aPipeline(EXECUTE): vacio\n",
                           "\aPipeline(WRT_BACK): vacio\n"}) {
    for (std::size_t at; (at = alarms.find(line)) != std::string::npos;) {
      alarms.erase(at, std::string(line).size());
    }
  }
  EXPECT_EQ(alarms, "");

  const Run plain = run(c.neighbour, false);
  const Run plain_serial = run(c.neighbour, true);
  EXPECT_EQ(plain.code, StopCode::end);
  // A jump to the PC fetch stands at goes to another place in serial mode.
  if (!c.neighbour.late.use_pc) {
    EXPECT_EQ(plain.registers, plain_serial.registers);
  }
  EXPECT_EQ(total(plain.guards), 0u) << "the neighbour needed a rule";
  EXPECT_EQ(plain.cycles, c.neighbour_cycles) << c.rule;
}

const sim::Word kNop = rri(Form::or_imm, 0, 0, 0);

}  // namespace

TEST(ParallelGuards, EachRuleActsOnlyWhereThePlainAlgorithmGoesWrong) {
  const Pair pairs[] = {
      // bb0 on a late r2 is predicted to fall through and taken: the wrong path (or r6) has
      // written r6 when the target's addu reads it. The addu waits until r6 is given back.
      // The divide keeps the branch from the head of the history, so the recovery starts late.
      {"an instruction waits for a wrong path's register to be given back",
       &sim::FaultGuards::waits_for_undo,
       {{rrr(Form::divu_reg, 10, 11, 11), bb(Form::bb0, 0, 2, 3), rri(Form::or_imm, 6, 0, 99),
         kNop, rri(Form::addu_imm, 7, 6, 1), kStop},
        {{6, 5}, {11, 3}},
        {2, 10, 0}},
       {{rrr(Form::divu_reg, 10, 11, 11), bb(Form::bb0, 0, 2, 3), rri(Form::or_imm, 6, 0, 99),
         kNop, rri(Form::addu_imm, 7, 8, 1), kStop},
        {{6, 5}, {11, 3}},
        {2, 10, 0}},
       22},
      // The wrong path writes r5 twice; undone oldest first, r5 must get the value from before
      // the first write, not the one the second found.
      {"a register a wrong path wrote twice gets its first value back",
       &sim::FaultGuards::first_values_restored,
       {{bb(Form::bb0, 0, 2, 4), rri(Form::or_imm, 5, 0, 1), rri(Form::addu_imm, 5, 5, 2), kNop,
         rri(Form::or_imm, 9, 0, 9), kStop},
        {{5, 50}},
        {2, 12, 0}},
       {{bb(Form::bb0, 0, 2, 4), rri(Form::or_imm, 5, 0, 1), rri(Form::addu_imm, 6, 6, 2), kNop,
         rri(Form::or_imm, 9, 0, 9), kStop},
        {{5, 50}},
        {2, 12, 0}},
       21},
      // bb1 on a late r2, taken: the word after it ran before it resolved and is undone; the
      // target's add, which reads what that word wrote, waits for the undo.
      {"a bb1's sequential word that finished is undone",
       &sim::FaultGuards::finished_words_undone,
       {{bb(Form::bb1, 0, 2, 3), rri(Form::addu_imm, 6, 6, 1), kNop,
         rri(Form::addu_imm, 7, 6, 0), kStop},
        {{6, 5}},
        {2, 12, 1}},
       {{bb(Form::bb1, 0, 2, 3), rri(Form::addu_imm, 6, 6, 1), kNop,
         rri(Form::addu_imm, 7, 6, 0), kStop},
        {{6, 5}, {2, 1}},
        {}},
       13},
      {"a bb1's target path waits for registers its sequential words wrote",
       &sim::FaultGuards::target_path_waits,
       {{bb(Form::bb1, 0, 2, 3), rri(Form::addu_imm, 6, 6, 1), kNop,
         rri(Form::addu_imm, 7, 6, 0), kStop},
        {{6, 5}},
        {2, 12, 1}},
       {{bb(Form::bb1, 0, 2, 3), rri(Form::addu_imm, 6, 6, 1), kNop,
         rri(Form::addu_imm, 7, 8, 0), kStop},
        {{6, 5}, {2, 1}},
        {}},
       13},
      // jmp on a late r5: the instructions behind it issue and run; they are undone when the
      // jump leaves them behind. The neighbour's jump gets its register before they finish.
      {"what ran behind a waiting jump is undone",
       &sim::FaultGuards::finished_words_undone,
       {{jump(Form::jmp, 5), rri(Form::addu_imm, 6, 6, 1), kNop, kNop, kNop, kNop, kNop,
         rri(Form::or_imm, 9, 0, 9), kStop},
        {{6, 5}},
        {5, 12, kStart + 28}},
       {{jump(Form::jmp, 5), rrr(Form::divu_reg, 6, 6, 6), rrr(Form::divu_reg, 7, 6, 6), kStop,
         kNop, kNop, kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{6, 5}},
        {5, 4, 0, true}},
       24},
      // When the jump's register arrives, fetch would start a group at the old sequential PC;
      // the neighbour jumps to that very PC, so nothing is skipped.
      {"a jump's arrival keeps fetch off the old path",
       &sim::FaultGuards::fetches_skipped,
       {{jump(Form::jmp, 5), kNop, kNop, kNop, rri(Form::addu_imm, 6, 6, 1),
         rri(Form::addu_imm, 6, 6, 1), kNop, kNop, kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{6, 5}},
        {5, 12, kStart + 36}},
       {{jump(Form::jmp, 5), kNop, kNop, kNop, rri(Form::addu_imm, 6, 6, 1),
         rri(Form::addu_imm, 6, 6, 1), kNop, kNop, kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{6, 5}},
        {5, 12, 0, true}},
       33},
      // The wrong path's two executed words are undone in the first cycle of the recovery (the
      // words of no class between have no entry); the store behind them, past the squash of the
      // resolution, is then the oldest instruction, but it may not go ahead. With three
      // executed words the store is taken out in the same step.
      {"a wrong-path store at the head of the history never goes ahead",
       &sim::FaultGuards::conditional_stores_held,
       {{bb(Form::bb0, 0, 2, 8), rri(Form::or_imm, 6, 0, 6), rri(Form::or_imm, 7, 0, 7), 0, 0, 0,
         st(8, 12, 0), kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{8, 0x88}},
        {2, 20, 0}},
       {{bb(Form::bb0, 0, 2, 8), rri(Form::or_imm, 6, 0, 6), rri(Form::or_imm, 7, 0, 7),
         rri(Form::or_imm, 10, 0, 10), 0, 0, st(8, 12, 0), kNop, rri(Form::or_imm, 9, 0, 9),
         kStop},
        {{8, 0x88}},
        {2, 20, 0}},
       29},
      // Three stores wait for r5, four loads queue behind them and a bb0 waits for r5 too: EXEC
      // lists eight, and the division waits in decode while the branch could squash it. With no
      // branch held it goes in unlisted (the lists say so on standard error), as nothing can
      // squash it.
      {"issue waits for a full EXEC list while a branch is held",
       &sim::FaultGuards::exec_list_full_waits,
       {{st(5, 12, 0), st(5, 12, 4), st(5, 12, 8), ld(2, 12, 12), ld(3, 12, 16), ld(4, 12, 20),
         ld(6, 12, 24), bb(Form::bb0, 0, 5, 2), rrr(Form::divu_reg, 9, 8, 10), kStop},
        {{8, 8}, {10, 1}},
        {5, 24, 0x55}},
       {{st(5, 12, 0), st(5, 12, 4), st(5, 12, 8), ld(2, 12, 12), ld(3, 12, 16), ld(4, 12, 20),
         ld(6, 12, 24), kNop, rrr(Form::divu_reg, 9, 8, 10), kStop},
        {{8, 8}, {10, 1}},
        {5, 24, 0x55}},
       67},
      // bb1 falls through, against its prediction; the divide keeps it from the head of the
      // history. Behind the end marker, fadd fails (infinity minus infinity) and
      // writes its NaN to r4; the recovery, which takes failed words out as they come, must
      // leave it to be taken back when the run stops. The neighbour has nothing there.
      {"a failed word behind the end marker stays for the take-back",
       &sim::FaultGuards::failed_kept_after_end,
       {{rrr(Form::divu_reg, 10, 11, 11), bb(Form::bb1, 0, 2, 4), kStop,
         fp(Form::fadd, 4, 5, 6, 0, 0, 0), 0, 0, 0},
        {{11, 3}, {5, 0x7F800000}, {6, 0xFF800000}, {4, 7}},
        {}},
       {{rrr(Form::divu_reg, 10, 11, 11), bb(Form::bb1, 0, 2, 4), kStop, 0, 0, 0, 0},
        {{11, 3}, {5, 0x7F800000}, {6, 0xFF800000}, {4, 7}},
        {}},
       22},
      // muls overflows and sets FV; bb1 on a late r2 is taken, and divs on its sequential path
      // clears FV at its admission. When the branch resolves, the divide is withdrawn unfinished
      // while the target's words are already in the history behind it: FV must come back.
      {"flags set by a word taken back from amid younger ones come back",
       &sim::FaultGuards::flags_given_back,
       {{rrr(Form::muls_reg, 8, 9, 9), bb(Form::bb1, 0, 2, 3), rri(Form::divs_imm, 5, 6, 7),
         0, kNop, kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{9, 0x10000}, {6, 70}},
        {2, 10, 1}},
       {{rrr(Form::muls_reg, 8, 9, 9), bb(Form::bb1, 0, 2, 3), rri(Form::divu_imm, 5, 6, 7),
         0, kNop, kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{9, 0x10000}, {6, 70}},
        {2, 10, 1}},
       17},
      // stcr waits for the divide's r14 and writes the control register (FC set) at its
      // writeback; the or behind the end marker, its group at hand in the instruction cache, was
      // admitted a cycle after it and found the flags clear. It is taken back when the run
      // stops: it set no flags, so it gives none back.
      {"a word that set no flags gives none back",
       &sim::FaultGuards::stale_flags_kept,
       {{rrr(Form::divu_reg, 14, 15, 16), kNop, rrr(Form::stcr, 0, 14, 0), kStop,
         rri(Form::or_imm, 9, 0, 9), 0, 0},
        {{15, 0x20000000}, {16, 2}},
        {},
        3,
        true},
       {{rrr(Form::divu_reg, 14, 15, 16), kNop, rrr(Form::stcr, 0, 14, 0), kStop, 0, 0, 0},
        {{15, 0x20000000}, {16, 2}},
        {},
        3,
        true},
       34},
      // jmp on a late r5 whose value is the PC fetch stands at when it arrives: fetch, resumed,
      // starts the target's group in the cycle the jump resolves, and the instruction cache
      // brings it at once. Fetching the target again would run each addu twice. Without the
      // cache the group is still on its way when the PC moves, and nothing is fetched twice.
      {"a resolved target already fetched in its cycle is not fetched again",
       &sim::FaultGuards::target_refetches_dropped,
       {{jump(Form::jmp, 5), kNop, rri(Form::addu_imm, 6, 6, 1), rri(Form::addu_imm, 6, 6, 1),
         kNop, kNop, kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{6, 5}},
        {5, 12, kStart + 8},
        3,
        true},
       {{jump(Form::jmp, 5), kNop, rri(Form::addu_imm, 6, 6, 1), rri(Form::addu_imm, 6, 6, 1),
         kNop, kNop, kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{6, 5}},
        {5, 12, kStart + 8}},
       30},
      // bb0 on a late r2 is predicted to fall through and taken. On the wrong path addu.co sets
      // the carry and stcr, behind it, finds it so and writes the control register back with
      // the carry clear. Undone, stcr gives the control register its other fields back but must
      // keep the flags from before the wrong path.
      {"a wrong-path stcr undone keeps the flags from before the wrong path",
       &sim::FaultGuards::control_flags_kept,
       {{bb(Form::bb0, 0, 2, 4), rrr(Form::addu_reg, 7, 8, 9) | (1u << 8),
         rrr(Form::stcr, 0, 14, 0), kNop, rri(Form::or_imm, 9, 0, 9), kStop},
        {{8, 0xFFFFFFFF}, {9, 1}, {14, 0x40000001}},
        {2, 12, 0}},
       {{bb(Form::bb0, 0, 2, 4), rrr(Form::addu_reg, 7, 8, 9) | (1u << 8), kNop, kNop,
         rri(Form::or_imm, 9, 0, 9), kStop},
        {{8, 0xFFFFFFFF}, {9, 1}, {14, 0x40000001}},
        {2, 12, 0}},
       21},
  };
  for (const Pair& p : pairs) check(p);
}
