// The history listing (B) and the pipeline display, byte for byte.
#include "sim/pipeline/pipeline_view.hpp"

#include <gtest/gtest.h>

#include "isa/disassembler.hpp"
#include "pipeline_fixture.hpp"
#include "sim/console/views.hpp"

using isa::Form;
using test::capture;
using test::Rig;
using namespace words;

namespace {

// Captures everything show_history writes for the rig's machine as one string, so each test can
// compare the listing byte for byte.
std::string history(const Rig& rig) {
  return capture([&](std::FILE* f) { sim::show_history(f, rig.m); });
}

}  // namespace

TEST(PipelineView, HistoryListing) {
  Rig rig{test::engine_config(false)};
  sim::Machine& m = rig.m;
  // A machine with no history entries prints nothing at all, not even a newline.
  EXPECT_EQ(history(rig), "");
  const sim::Word load = rri(Form::ld_imm, 5, 1, 8) | (1u << 26);  // ld r5,r1,8 (a word)
  const sim::Word store = rri(Form::st_imm, 6, 1, 8) | (1u << 26);
  const sim::Word add = rri(Form::add_imm, 2, 1, 1);
  const sim::Word pair = rrr(Form::mulu_reg, 8, 1, 2) | (1u << 8);  // mulu.d: r8 and r9
  m.memory.memory_write_direct(0x100, &load, 1);
  m.memory.memory_write_direct(0x104, &store, 1);
  m.memory.memory_write_direct(0x108, &add, 1);
  m.memory.memory_write_direct(0x10C, &pair, 1);
  rig.set(5, 7);
  sim::add_history_entry(m, sim::HistoryKind::ordinary, {1, 0x100}, 5, 1, false);
  sim::add_history_entry(m, sim::HistoryKind::store, {2, 0x104}, 0, 1, true);
  sim::add_history_entry(m, sim::HistoryKind::ordinary, {3, 0x108}, 2, 1, false);
  sim::add_history_entry(m, sim::HistoryKind::ordinary, {4, 0x10C}, 8, 2, true);
  // Only the verdict text reaches the listing: the exception code 16 set on the next line appears
  // nowhere in the expected output.
  m.history[2].verdict = sim::Verdict::exception;
  m.history[2].exception_code = 16;
  m.history[3].verdict = sim::Verdict::done;
  // Each line is the address in decimal, right-aligned to ten columns (0x100 gives 256), then two
  // spaces, the disassembly, a tab and the verdict. Entry 0 was never given a verdict and shows No
  // ejecutada. The store and the mulu.d entry show no register value.
  EXPECT_EQ(history(rig),
            "       256  " + isa::disassemble(load) + "\tNo ejecutada\tR05: 00000007\n" +
                "       260  " + isa::disassemble(store) + "\tNo ejecutada condicional\n" +
                "       264  " + isa::disassemble(add) + "\tExcepci\363n\tR02: 00000000\n" +
                "       268  " + isa::disassemble(pair) + "\tEjecutada condicional\tR08\n");
  m.history[0].verdict = sim::Verdict::done;
  m.history[1].verdict = sim::Verdict::mispredicted;
  const std::string text = history(rig);
  EXPECT_NE(text.find("\tEjecutada\tR05"), std::string::npos);
  // The listing reads the verdicts anew on each call, so the changes above show in this capture.
  // The mispredicted store entry ends its line right after the verdict, with no register column.
  EXPECT_NE(text.find("\tSalto mal efectuado\n"), std::string::npos);
}

// Each list by name, its entries in entry order ("C " for a conditional one, the fetch cycle, the
// listing line with its label column), then a newline.
TEST(PipelineView, StageListsInEntryOrder) {
  Rig rig{test::engine_config(false)};
  sim::Machine& m = rig.m;
  const sim::Word or1 = rri(Form::or_imm, 1, 0, 10);
  m.memory.memory_write_direct(0x100, &or1, 1);
  m.memory.memory_write_direct(0x104, &kStop, 1);
  // The word at 0x104, added second and with 1 in the second field, is printed first in the
  // expected text, prefixed by C and its cycle 4.
  m.stages.add(sim::kFetchList, {true, 0, sim::kNoUnit, 0x100, 3});
  m.stages.add(sim::kFetchList, {true, 1, sim::kNoUnit, 0x104, 4});
  m.stages.add(sim::kExecuteList, {true, 6, sim::UnitCode::integer1, 0x100, 2});
  console::LabelTable labels;
  labels.add("inicio", 0x100);
  labels.sort();
  const std::string text =
      capture([&](std::FILE* f) { sim::show_pipeline(f, m, console::MachineListing(m, &labels)); });
  // The word at 0x104 has no label, so 24 spaces fill the label column that inicio: takes up for
  // 0x100. A list with entries ends with an extra newline. An empty list is just its name, a colon
  // and a space.
  EXPECT_EQ(text, "FETCH: C 4 " + std::string(24, ' ') +
                      "260\tstop\t\t\n"
                      "3 inicio:                 256\tor\tr01,r00,10\n"
                      "\n"
                      "DEC: \n"
                      "EXEC: 2 inicio:                 256\tor\tr01,r00,10\n"
                      "\n"
                      "WBCK: \n");
}
