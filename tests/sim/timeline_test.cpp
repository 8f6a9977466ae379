// The pipeline diagram: charts of small programs worked out by hand, their agreement with the
// trace file of the same run (also on random programs), the text chart, the page and the
// Kanata log read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "cache_rig.hpp"
#include "pipeline_fixture.hpp"
#include "sim/pipeline/recorder.hpp"
#include "sim/timeline/diagram.hpp"
#include "sim/timeline/page.hpp"
#include "sim/timeline/texts.hpp"

using isa::Form;
using sim::Mark;
using test::Rig;
using namespace words;

namespace {

char letter(Mark mark) { return timeline::texts::kLetters[static_cast<unsigned>(mark)]; }

// A machine that records, its trace on.
struct Recorded {
  explicit Recorded(const config::ConfigRecord& record, std::size_t capacity = 4096)
      : rig(record), recorder(capacity) {
    rig.m.recorder = &recorder;
  }
  Rig rig;
  sim::Recorder recorder;

  timeline::Diagram diagram(std::size_t count = 0) {
    return timeline::make_diagram(rig.m, recorder, count);
  }
};

// Each row as "address text|cells from cycle 1 to the last one shown"; only_instructions, the rows
// of instructions (not the words of no class that fetch brings after the end).
std::vector<std::string> rows(const timeline::Diagram& d, bool only_instructions = false) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    const sim::InstructionRecord& r = *d.rows[i].record;
    if (only_instructions && r.word_known && isa::find_row(r.word) == nullptr) continue;
    std::string cells;
    for (std::uint32_t c = 1; c <= d.last_cycle; ++c) cells += letter(d.at(i, c));
    cells.erase(cells.find_last_not_of('.') + 1);
    out.push_back(timeline::row_label(d.rows[i]) + "|" + cells);
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// ---- Agreement with the trace ----

struct TraceEvent {
  std::string kind;
  sim::Address address;
  std::uint32_t cycle;
};

// The trace lines that name an instruction's address and a cycle, and the cycles of the
// register writes.
struct TraceEvents {
  std::vector<TraceEvent> events;
  std::set<std::uint32_t> register_writes;
  bool has(const std::string& kind, sim::Address address, std::uint32_t cycle) const {
    for (const TraceEvent& e : events) {
      if (e.kind == kind && e.address == address && e.cycle == cycle) return true;
    }
    return false;
  }
};

// The number after `key` in the line; -1 when the key is not there.
long long number_after(const std::string& text, const char* key) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + std::strlen(key)));
}

TraceEvents parse_trace(const std::string& trace) {
  static const std::set<std::string> kKinds = {
      "FETCH(entrada)", "FETCH_ES(entrada)", "FETCH(entrada_p)", "FETCH(salida)",
      "UE1(admitida)",  "UE2(admitida)",     "WR_BCK(entrada)"};
  TraceEvents t;
  std::istringstream in(trace);
  for (std::string text; std::getline(in, text);) {
    std::string kind = text.substr(0, text.find('\t'));
    const long long cycle = number_after(text, "Ciclo = ");
    if (kind == "REGTO.") {
      t.register_writes.insert(static_cast<std::uint32_t>(cycle));
      continue;
    }
    if (kind.rfind("US(", 0) == 0) {
      kind = "US";
    } else if (kKinds.count(kind) == 0) {
      continue;
    }
    if (kind == "FETCH_ES(entrada)") kind = "FETCH(entrada)";
    long long address = number_after(text, "PC = ");
    if (address < 0) address = number_after(text, "DIR = ");
    t.events.push_back(
        {kind, static_cast<sim::Address>(address), static_cast<std::uint32_t>(cycle)});
  }
  return t;
}

// Every fetch, integer admission, writeback and branch resolution in the trace is a cell of the
// chart, and every fetch, integer admission, writeback and retirement cell of the chart is an
// event of the trace (a retirement follows the register write of its writeback). The diagram
// must hold the whole run.
void expect_agreement(const timeline::Diagram& d, const std::string& trace, bool serial,
                      const std::string& context) {
  const TraceEvents t = parse_trace(trace);
  const auto mark_of = [&d](sim::Address address, std::uint32_t cycle,
                            std::initializer_list<Mark> wanted) {
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
      if (d.rows[i].record->address != address) continue;
      const Mark mark = d.at(i, cycle);
      for (const Mark w : wanted) {
        if (mark == w) return true;
      }
    }
    return false;
  };
  const auto stop_at = [&d](sim::Address address) {
    for (const timeline::Row& row : d.rows) {
      if (row.record->address == address && row.record->word == isa::kStopWord) return true;
    }
    return false;
  };
  const Mark ue1 = sim::unit_mark(sim::UnitCode::integer1);
  const Mark ue2 = sim::unit_mark(sim::UnitCode::integer2);
  for (const TraceEvent& e : t.events) {
    bool found = false;
    if (e.kind == "FETCH(entrada)") {
      found = mark_of(e.address, e.cycle, {Mark::fetch});
    } else if (e.kind == "FETCH(entrada_p)") {
      found = mark_of(e.address, e.cycle, {Mark::fetch}) &&
              mark_of(e.address + 4, e.cycle, {Mark::fetch});
    } else if (e.kind == "FETCH(salida)") {
      // Parallel mode: the group's address; a word dropped on arrival shows as squashed.
      found = mark_of(e.address, e.cycle, {Mark::fetch, Mark::squashed}) ||
              (!serial && mark_of(e.address + 4, e.cycle, {Mark::fetch, Mark::squashed}));
    } else if (e.kind == "UE1(admitida)") {
      found = mark_of(e.address, e.cycle, {ue1});
    } else if (e.kind == "UE2(admitida)") {
      found = mark_of(e.address, e.cycle, {ue2});
    } else if (e.kind == "WR_BCK(entrada)") {
      // An end marker at the history's head leaves it at once, and may do so in the cycle its
      // own result enters the writeback buffer: then that cycle shows it retired.
      found = mark_of(e.address, e.cycle, {Mark::writeback}) ||
              (stop_at(e.address) && mark_of(e.address, e.cycle, {Mark::retired}));
    } else if (e.kind == "US") {
      found = mark_of(e.address, e.cycle, {sim::unit_mark(sim::UnitCode::branch), Mark::writeback});
    }
    EXPECT_TRUE(found) << context << ": no cell for " << e.kind << " " << e.address << " in cycle "
                       << e.cycle;
  }
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    const sim::InstructionRecord& r = *d.rows[i].record;
    const sim::Address a = r.address;
    const std::string where = context + ": row " + timeline::row_label(d.rows[i]);
    // The fetch starts with its trace line, unless it fetches the address just fetched.
    const std::uint32_t start = r.first_cycle();
    if (serial) {
      EXPECT_TRUE(t.has("FETCH(entrada)", a, start) ||
                  (i > 0 && d.rows[i - 1].record->address == a))
          << where;
    } else {
      EXPECT_TRUE(t.has("FETCH(entrada_p)", a, start) || t.has("FETCH(entrada_p)", a - 4, start))
          << where;
    }
    if (r.word_known) {
      EXPECT_TRUE(t.has("FETCH(salida)", a, r.arrived) ||
                  (!serial && t.has("FETCH(salida)", a - 4, r.arrived)))
          << where << " arrived in " << r.arrived;
    }
    std::uint32_t written = 0;
    Mark before = Mark::none;
    for (std::uint32_t c = start; c <= d.rows[i].last_cycle; ++c) {
      const Mark mark = d.at(i, c);
      if ((mark == ue1 || mark == ue2) && mark != before) {
        EXPECT_TRUE(t.has(mark == ue1 ? "UE1(admitida)" : "UE2(admitida)", a, c))
            << where << " admitted in " << c;
      }
      if (mark == Mark::writeback) {
        EXPECT_TRUE(t.has("WR_BCK(entrada)", a, c)) << where << " writeback in " << c;
        written = c;
      }
      // The end marker leaves with the end of the program, its writeback never written.
      if (mark == Mark::retired && written != 0 && r.word != isa::kStopWord) {
        EXPECT_GT(c, written) << where;
        EXPECT_TRUE(t.register_writes.count(written + 1)) << where << " retired in " << c;
      }
      if (before == Mark::retired || before == Mark::squashed) {
        EXPECT_EQ(mark, Mark::none) << where << " after it left, in " << c;
      }
      before = mark;
    }
  }
}

// The stall totals of a diagram of the whole run are its wait cells, cause by cause.
void expect_totals_are_cells(const timeline::Diagram& d, const std::string& context) {
  sim::StallTotals cells{};
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    for (std::uint32_t c = d.first_cycle; c <= d.last_cycle; ++c) {
      const Mark mark = d.at(i, c);
      if (sim::is_wait(mark)) ++cells[sim::cause_index(mark)];
    }
  }
  EXPECT_EQ(d.stalls, cells) << context;
}

// ---- Charts worked out by hand ----

struct Case {
  const char* name;
  config::ConfigRecord machine;
  std::vector<sim::Word> program;
  std::vector<std::string> chart;  // every row, from cycle 1
};

config::ConfigRecord with_dcache(config::ConfigRecord r) {
  test::add_dcache(r,
                   {.placement = config::kDirect, .blocks = 4, .block_bytes = 16, .access_time = 1},
                   config::kWriteThrough);
  return r;
}

std::vector<sim::Word> full_history_program() {
  // A division holds the history's head for 13 cycles while the or instructions behind it finish
  // and wait to retire.
  std::vector<sim::Word> p{rri(Form::divu_imm, 2, 1, 3)};
  for (unsigned k = 0; k < 15; ++k) p.push_back(rri(Form::or_imm, 3 + k % 8, 0, k));
  p.push_back(kStop);
  return p;
}

// A chart reads best one row to a line.
// clang-format off
const Case kCases[] = {
    {"dependent chain, parallel",
     test::engine_config(false),
     {rri(Form::or_imm, 2, 0, 5), rri(Form::add_imm, 3, 2, 1), rri(Form::add_imm, 4, 3, 1),
      rri(Form::add_imm, 5, 4, 1), kStop},
     {"256 or r02,r00,5|FFIWR",
      "260 add r03,r02,1|FFrrIWR",
      "264 add r04,r03,1|....FFIWR",
      "268 add r05,r04,1|....FFrrIWR",
      "272 stop|........FFZWR"}},
    {"divide behind a divide, parallel",
     test::engine_config(false),
     {rri(Form::divu_imm, 2, 1, 3), rri(Form::divu_imm, 3, 1, 5), kStop},
     {"256 divu r02,r01,3|FFVVVVVVVVVVVVVWR",
      "260 divu r03,r01,5|FFuuuuuuuuuuuuuVVVVVVVVVVVVVWR",
      "264 stop|...............FFZW----------R"}},
    // The bb1 waits in its unit for a division (100 / 1, bit 3 clear), so fetch runs down its
    // predicted path (the target, 280) and issues it; not taken, that path is squashed or undone.
    {"mispredicted bb1, parallel",
     test::engine_config(false),
     {rri(Form::divu_imm, 4, 1, 1), bb(Form::bb1, 3, 4, 5), rri(Form::or_imm, 2, 0, 1),
      rri(Form::or_imm, 3, 0, 2), kStop, 0, rri(Form::or_imm, 6, 0, 7),
      rri(Form::or_imm, 7, 0, 8), kStop},
     {"256 divu r04,r01,1|FFVVVVVVVVVVVVVWR",
      "260 bb1 ne,r04,5|FFSSSSSSSSSSSSSSW-R",
      "264 or r02,r00,1|..FFIW------------x",
      "268 or r03,r00,2|..FFJW------------x",
      "280 or r06,r00,7|....FFIW-----------x",
      "284 or r07,r00,8|....FFJW-----------x",
      "288 stop|......FFZW----------x",
      "264 or r02,r00,1|.................FFIWR",
      "268 or r03,r00,2|.................FFJWR",
      "272 stop|...................FFZWR"}},
    {"load that misses, serial",
     with_dcache(test::engine_config(true)),
     {rri(Form::or_imm, 2, 0, 0x800), ld(3, 2, 0), rri(Form::add_imm, 4, 3, 1), kStop},
     {"256 or r02,r00,2048|FFIWR",
      "260 ld r03,r02,0|.....FFLccWR",
      "264 add r04,r03,1|............FfFIWR",
      "268 stop|..................FFZWR"}},
    {"load that misses, parallel",
     with_dcache(test::engine_config(false)),
     {rri(Form::or_imm, 2, 0, 0x800), ld(3, 2, 0), rri(Form::add_imm, 4, 3, 1), kStop},
     {"256 or r02,r00,2048|FFIWR",
      "260 ld r03,r02,0|FFrrLccWR",
      "264 add r04,r03,1|....FFrrIWR",
      "268 stop|....FFooZWR"}},
    {"full history, parallel",
     test::engine_config(false),
     full_history_program(),
     {"256 divu r02,r01,3|FFVVVVVVVVVVVVVVWR",  // writeback full in cycle 16: one more V
      "260 or r03,r00,0|FFIW-------------R",
      "264 or r04,r00,1|..FFIW-----------R",
      "268 or r05,r00,2|..FFJW-----------R",
      "272 or r06,r00,3|....FFIW---------R",
      "276 or r07,r00,4|....FFJW---------R",
      "280 or r08,r00,5|......FFIW-------R",
      "284 or r09,r00,6|......FFJW-------R",
      "288 or r10,r00,7|........FFIW-----R",
      "292 or r03,r00,8|........FFJW-----R",
      "296 or r04,r00,9|..........FFIW---R",
      "300 or r05,r00,10|..........FFJW---R",
      "304 or r06,r00,11|............FFIW-R",
      "308 or r07,r00,12|............FFJW-R",
      "312 or r08,r00,13|..............FFIWR",
      "316 or r09,r00,14|..............FFhIWR",
      "320 stop|.................FFZWR"}},
};
// clang-format on

TEST(Timeline, ChartsWorkedOutByHand) {
  for (const Case& c : kCases) {
    Recorded run(c.machine);
    run.rig.set(1, 100);
    run.rig.load(0x100, c.program);
    ASSERT_EQ(run.rig.run(), sim::StopCode::end) << c.name;
    const timeline::Diagram d = run.diagram();
    std::vector<std::string> shown = rows(d, true);
    shown.resize(std::min(shown.size(), c.chart.size()));
    EXPECT_EQ(joined(shown), joined(c.chart)) << c.name;
    expect_agreement(d, run.rig.trace(), c.machine.serial_mode != 0, c.name);
    expect_totals_are_cells(d, c.name);
  }
}

// ---- Random programs ----

// Straight code over r2..r9 with every unit, loads and stores on a small table, forward skips
// over a bb0 or bb1 (taken or not, so predicted right and wrong), counted loops closed by bb1
// and by bb0, and delayed forms.
std::vector<sim::Word> random_program(std::mt19937& random) {
  const auto below = [&random](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(random);
  };
  const auto reg = [&below] { return 2 + below(8); };
  std::vector<sim::Word> p{rri(Form::or_imm, 12, 0, 0x800)};
  for (unsigned r = 2; r <= 9; ++r) p.push_back(rri(Form::or_imm, r, 0, below(64)));
  const auto straight = [&](unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
      switch (below(8)) {
        case 0:
          p.push_back(rri(Form::divu_imm, reg(), reg(), 1 + below(7)));
          break;
        case 1:
          p.push_back(rrr(Form::mulu_reg, reg(), reg(), reg()));
          break;
        case 2:
          p.push_back(ld(reg(), 12, 4 * below(16)));
          break;
        case 3:
          p.push_back(st(reg(), 12, 4 * below(16)));
          break;
        case 4:
          p.push_back(bit_field(Form::extu_imm, reg(), reg(), 4, below(8)));
          break;
        case 5:
          p.push_back(rrr(Form::cmp_reg, reg(), reg(), reg()));
          break;
        default:
          p.push_back(rri(below(2) ? Form::addu_imm : Form::or_imm, reg(), reg(), below(100)));
      }
    }
  };
  for (int block = 0, blocks = 3 + below(5); block < blocks; ++block) {
    switch (below(3)) {
      case 0:
        straight(1 + below(6));
        break;
      case 1: {  // a skip over two instructions, on a bit of a data register
        const bool n = below(3) == 0;
        p.push_back(bb(below(2) ? Form::bb1 : Form::bb0, below(4), reg(), n ? 3 : 3, n));
        straight(2);
        break;
      }
      default: {  // r10 rounds, r11 the test; closed by bb1 ne or by bb0 eq
        p.push_back(rri(Form::or_imm, 10, 0, 1 + below(3)));
        const std::size_t top = p.size();
        straight(1 + below(4));
        p.push_back(rri(Form::subu_imm, 10, 10, 1));
        p.push_back(rrr(Form::cmp_reg, 11, 10, 0));
        const int back = -static_cast<int>(p.size() - top);
        p.push_back(below(2) ? bb(Form::bb1, 3, 11, back) : bb(Form::bb0, 2, 11, back));
      }
    }
  }
  p.push_back(kStop);
  return p;
}

config::ConfigRecord random_machine(std::mt19937& random, bool serial) {
  const auto below = [&random](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(random);
  };
  config::ConfigRecord r = test::engine_config(serial, 2 + below(4));
  const test::CacheShape shape{.placement = config::kDirect,
                               .blocks = 4,
                               .block_bytes = 16,
                               .access_time = static_cast<std::uint8_t>(1 + below(2))};
  switch (below(3)) {
    case 0:
      test::add_dcache(r, shape, config::kWriteThrough);
      break;
    case 1:
      test::add_dcache(r, shape, config::kCopyBack);
      break;
    default:
      break;
  }
  if (below(2) == 0) test::add_icache(r, shape);
  return r;
}

TEST(Timeline, RandomProgramsAgreeWithTheTrace) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    for (const bool serial : {true, false}) {
      std::mt19937 random(seed);
      const std::vector<sim::Word> program = random_program(random);
      Recorded run(random_machine(random, serial));
      run.rig.load(0x100, program);
      const std::string context =
          "seed " + std::to_string(seed) + (serial ? " serial" : " parallel");
      ASSERT_EQ(run.rig.run(), sim::StopCode::end) << context;
      const timeline::Diagram d = run.diagram();
      ASSERT_EQ(d.left_out, 0u) << context;
      // Rows are in the order of fetch, which the chart relies on to page quickly.
      for (std::size_t i = 1; i < d.rows.size(); ++i) {
        EXPECT_LE(d.rows[i - 1].record->first_cycle(), d.rows[i].record->first_cycle()) << context;
      }
      expect_agreement(d, run.rig.trace(), serial, context);
      expect_totals_are_cells(d, context);
      if (HasFailure()) {
        ADD_FAILURE() << context << ", its chart:\n" << joined(rows(d));
        return;
      }
    }
  }
}

}  // namespace

// ---- The text chart, the ring and the Kanata log ----

// A loop of ten rounds with a load-use wait and a divide in each: long enough for several windows
// of cycles, with waits of several causes.
std::vector<sim::Word> loop_program() {
  return {
      rri(Form::or_imm, 12, 0, 0x800), rri(Form::or_imm, 10, 0, 10), ld(2, 12, 0),  // the loop
      rri(Form::add_imm, 3, 2, 1),     rri(Form::divu_imm, 4, 3, 3), rri(Form::subu_imm, 10, 10, 1),
      rrr(Form::cmp_reg, 11, 10, 0),   bb(Form::bb1, 3, 11, -5),     kStop};
}

struct Window {
  std::uint32_t first;
  std::vector<std::string> lines;  // its rows
};

// The chart's heading, windows and closing lines, as printed.
struct PrintedChart {
  std::vector<std::string> before;  // heading (and the cut)
  std::vector<Window> windows;
  std::vector<std::string> after;  // the legend and the totals
};

PrintedChart read_chart(const std::string& text, unsigned prefix) {
  PrintedChart chart;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::size_t i = 0;
  while (i < lines.size() && !lines[i].empty()) chart.before.push_back(lines[i++]);
  const std::string label = timeline::texts::kChartCycleLabel;
  while (i + 2 < lines.size() && lines[i].empty() &&
         lines[i + 1].find(label) == prefix - 1 - label.size()) {
    Window w;
    w.first = static_cast<std::uint32_t>(std::stoul(lines[i + 1].substr(prefix)));
    EXPECT_EQ(lines[i + 2][prefix], '|');
    for (i += 3; i < lines.size() && !lines[i].empty(); ++i) w.lines.push_back(lines[i]);
    chart.windows.push_back(w);
  }
  for (++i; i < lines.size(); ++i) chart.after.push_back(lines[i]);
  return chart;
}

// The chart shows every cell of every row, window after window of cycles, each line within 79
// columns; the legend follows, then the totals of the whole run.
TEST(Timeline, TextChartPagesByCycleWindows) {
  Recorded run(test::engine_config(false));
  run.rig.load(0x100, loop_program());
  ASSERT_EQ(run.rig.run(), sim::StopCode::end);
  const timeline::Diagram d = run.diagram(40);
  ASSERT_EQ(d.rows.size(), 40u);
  const std::string text = test::capture([&d](std::FILE* f) { timeline::write_chart(f, d); });
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 79u) << line;

  const unsigned prefix = 3 + 1 + 20 + 1;  // addresses of three digits
  const PrintedChart chart = read_chart(text, prefix);
  ASSERT_EQ(chart.before.size(), 1u);
  char heading[120];
  std::snprintf(heading, sizeof heading, timeline::texts::kChartHeading,
                static_cast<unsigned long long>(d.rows.front().record->seq),
                static_cast<unsigned long long>(d.rows.back().record->seq),
                static_cast<unsigned long long>(run.recorder.newest()), d.first_cycle,
                d.last_cycle);
  EXPECT_EQ(chart.before[0] + "\n", heading);
  ASSERT_GE(chart.windows.size(), 2u);

  // Each row's cells, put together from the windows, and its label in each.
  std::vector<std::string> cells(d.rows.size());
  std::uint32_t next = d.first_cycle;
  for (const Window& w : chart.windows) {
    EXPECT_EQ(w.first, next);
    const std::uint32_t width = 79 - prefix;
    const std::uint32_t last = std::min(d.last_cycle, w.first + width / 10 * 10 - 1);
    std::size_t line = 0;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
      const timeline::Row& row = d.rows[i];
      if (row.record->first_cycle() > last || row.last_cycle < w.first) {
        cells[i].append(last - w.first + 1, '.');
        continue;
      }
      ASSERT_LT(line, w.lines.size());
      const std::string& printed = w.lines[line++];
      char label[40];
      std::snprintf(label, sizeof label, "%3u %-20.20s ", row.record->address, row.text.c_str());
      EXPECT_EQ(printed.substr(0, prefix), label);
      std::string shown = printed.substr(prefix);
      shown.resize(last - w.first + 1, '.');
      cells[i] += shown;
    }
    EXPECT_EQ(line, w.lines.size());
    next = last + 1;
  }
  EXPECT_EQ(next, d.last_cycle + 1);
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    std::string wanted;
    for (std::uint32_t c = d.first_cycle; c <= d.last_cycle; ++c) wanted += letter(d.at(i, c));
    EXPECT_EQ(cells[i], wanted) << timeline::row_label(d.rows[i]);
  }

  std::string totals = timeline::texts::kStallTotals;
  for (unsigned k = 0; k < sim::kWaitCauses; ++k) {
    totals +=
        " " +
        std::string(1, letter(static_cast<Mark>(static_cast<unsigned>(sim::kFirstWait) + k))) +
        "=" + std::to_string(d.stalls[k]);
  }
  ASSERT_FALSE(chart.after.empty());
  EXPECT_EQ(chart.after.back(), totals);
  EXPECT_EQ(chart.after.front() + "\n",
            std::string(timeline::texts::kLegendStages).substr(0, chart.after.front().size() + 1));
  // The loop waits for its load and for its divide: the totals are not all zero.
  EXPECT_NE(d.stalls[sim::cause_index(Mark::wait_register)], 0u);
}

// A ring smaller than the run keeps its newest instructions exactly as a large one does, says
// how many it left out, and still counts the waits of those it let go.
TEST(Timeline, SmallRingKeepsTheNewestAndTheWholeTotals) {
  for (const bool serial : {true, false}) {
    Recorded small(with_dcache(test::engine_config(serial)), 24);
    Recorded large(with_dcache(test::engine_config(serial)));
    for (Recorded* run : {&small, &large}) {
      run->rig.load(0x100, loop_program());
      ASSERT_EQ(run->rig.run(), sim::StopCode::end);
    }
    const timeline::Diagram whole = large.diagram();
    const timeline::Diagram cut = small.diagram();
    ASSERT_EQ(whole.left_out, 0u);
    ASSERT_LE(cut.rows.size(), 24u);
    EXPECT_EQ(cut.left_out, cut.rows.front().record->seq - 1);
    EXPECT_GT(cut.left_out, 0u);
    EXPECT_EQ(cut.stalls, whole.stalls) << serial;
    EXPECT_EQ(small.recorder.dropped_instances(), small.recorder.newest() - 24);
    const std::vector<std::string> kept = rows(cut);
    const std::vector<std::string> all = rows(whole);
    ASSERT_LE(kept.size(), all.size());
    EXPECT_EQ(joined(kept), joined({all.end() - static_cast<long>(kept.size()), all.end()}));

    const std::string text = test::capture([&cut](std::FILE* f) { timeline::write_chart(f, cut); });
    char notice[160];
    std::snprintf(notice, sizeof notice, timeline::texts::kChartCut,
                  static_cast<unsigned long long>(cut.left_out));
    EXPECT_NE(text.find(notice), std::string::npos) << text;
    // G asks for the newest rows only: no cut to speak of.
    const std::string newest =
        test::capture([&small](std::FILE* f) { timeline::write_chart(f, small.diagram(5)); });
    EXPECT_EQ(newest.find("cortado"), std::string::npos);
  }
}

// The Kanata log, read back by a small parser, gives every row its cells again: lane 0 the
// stage, lane 1 the wait, and R the cycle it left (retired, or flushed when squashed).
struct KanataInstruction {
  std::uint64_t seq = 0;
  std::string label;
  std::map<std::uint32_t, char> stage;  // lane 0: the stage from each cycle on (0: none)
  std::map<std::uint32_t, char> wait;   // lane 1
  std::uint32_t left = 0;
  int left_as = -1;  // 0 retired, 1 flushed
};

std::map<std::uint64_t, KanataInstruction> read_kanata(const std::string& text) {
  std::map<std::uint64_t, KanataInstruction> out;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "Kanata\t0004");
  std::uint32_t cycle = 0;
  std::uint64_t retire_id = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.empty()) continue;
    if (f[0] == "C=") {
      cycle = static_cast<std::uint32_t>(std::stoul(f[1]));
      continue;
    }
    if (f[0] == "C") {
      EXPECT_GT(std::stoul(f[1]), 0u);
      cycle += static_cast<std::uint32_t>(std::stoul(f[1]));
      continue;
    }
    KanataInstruction& k = out[std::stoull(f[1])];
    if (f[0] == "I") {
      k.seq = std::stoull(f[2]);
    } else if (f[0] == "L" && f[2] == "0") {
      k.label = f[3];
    } else if (f[0] == "S" || f[0] == "E") {
      EXPECT_EQ(f[3].size(), 1u) << line;
      auto& lane = f[2] == "0" ? k.stage : k.wait;
      if (f[0] == "S") {
        lane[cycle] = f[3][0];
      } else {
        EXPECT_EQ(std::prev(lane.upper_bound(cycle))->second, f[3][0]) << line;
        lane[cycle] = 0;
      }
    } else if (f[0] == "R") {
      k.left = cycle;
      k.left_as = std::stoi(f[3]);
      if (k.left_as == 0) {
        EXPECT_EQ(std::stoull(f[2]), retire_id++) << line;
      }
    }
  }
  return out;
}

// The log's texts are UTF-8; the chart's, ISO-8859-1.
std::string utf8(const std::string& latin1) {
  std::string out;
  for (const char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

char lane_at(const std::map<std::uint32_t, char>& lane, std::uint32_t c) {
  const auto it = lane.upper_bound(c);
  return it == lane.begin() ? 0 : std::prev(it)->second;
}

TEST(Timeline, KanataLogReadsBackAsTheChart) {
  for (const bool serial : {true, false}) {
    Recorded run(with_dcache(test::engine_config(serial)));
    run.rig.load(0x100, loop_program());
    ASSERT_EQ(run.rig.run(), sim::StopCode::end);
    const timeline::Diagram d = run.diagram();
    const std::string text = test::capture([&d](std::FILE* f) { timeline::write_kanata(f, d); });
    const auto read = read_kanata(text);
    ASSERT_EQ(read.size(), d.rows.size());
    bool squashed_seen = false;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
      const KanataInstruction& k = read.at(i);
      const timeline::Row& row = d.rows[i];
      const std::string where = timeline::row_label(row);
      EXPECT_EQ(k.seq, row.record->seq);
      EXPECT_EQ(k.label, utf8(where));
      std::string from_log, from_chart;
      for (std::uint32_t c = row.record->first_cycle(); c <= row.last_cycle; ++c) {
        const Mark mark = d.at(i, c);
        from_chart += letter(mark);
        if (k.left_as >= 0 && c >= k.left) {
          from_log += '.';
        } else if (const char w = lane_at(k.wait, c); w != 0) {
          from_log += w;
        } else {
          const char s = lane_at(k.stage, c);
          from_log += s == 0 ? '.' : s;
        }
      }
      EXPECT_EQ(from_log, from_chart) << where;
      const Mark end = d.at(i, row.last_cycle);
      if (end == Mark::retired || end == Mark::squashed) {
        EXPECT_EQ(k.left, row.last_cycle + 1) << where;
        EXPECT_EQ(k.left_as, end == Mark::squashed ? 1 : 0) << where;
        squashed_seen |= end == Mark::squashed;
      } else {
        EXPECT_EQ(k.left_as, -1) << where;
      }
    }
    // The loop's branch is predicted wrongly at its end: some rows were flushed.
    EXPECT_EQ(squashed_seen, !serial);
  }
}

// ---- The page, in a real browser ----

// A program run whose page holds every kind of content: a cut (the ring is smaller than the run),
// waits of several causes, rows whose text has an accented letter, and a title to escape.
struct PageRun {
  PageRun() : run(with_dcache(test::engine_config(false)), 40) {
    run.rig.load(0x100, loop_program());
    EXPECT_EQ(run.rig.run(), sim::StopCode::end);
    diagram = run.diagram();
    dir = ::testing::TempDir() + "timeline_page_XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    page = dir + "/diagrama.html";
    std::FILE* f = std::fopen(page.c_str(), "w");
    timeline::write_page(f, diagram, "a<b>&\"c\" \351");
    std::fclose(f);
  }
  ~PageRun() { std::filesystem::remove_all(dir); }

  Recorded run;
  timeline::Diagram diagram;
  std::string dir;
  std::string page;
};

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the element with that id holds, in the DOM as the browser serialises it.
std::string by_id(const std::string& dom, const std::string& id) {
  const std::size_t at = dom.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "(no element " + id + ")";
  const std::size_t from = dom.find('>', at) + 1;
  return dom.substr(from, dom.find('<', from) - from);
}

// The text between open and close, from `from` on; `from` moves past close. Empty at the end.
std::optional<std::string> between(const std::string& text, const std::string& open,
                                   const std::string& close, std::size_t& from) {
  const std::size_t start = text.find(open, from);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = text.find(close, start + open.size());
  if (end == std::string::npos) return std::nullopt;
  from = end + close.size();
  return text.substr(start + open.size(), end - start - open.size());
}

TEST(TimelinePage, RendersInChromiumWithOneRowPerInstruction) {
  if (!installed("chromium")) {
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it): the page "
                    "was not checked in a browser";
  }
  PageRun p;
  ASSERT_FALSE(HasFailure());
  const timeline::Diagram& d = p.diagram;
  ASSERT_GT(d.left_out, 0u);
  const std::string dom_path = p.dir + "/dom.html";
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
      "--disable-component-update --disable-sync --no-first-run --user-data-dir='" +
      p.dir + "/profile' --dump-dom 'file://" + p.page + "' >'" + dom_path + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string dom = file_text(dom_path);
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;

  // The title and the rows' texts come through escaped and in UTF-8.
  EXPECT_NE(dom.find("<title>Diagrama del cauce: a&lt;b&gt;&amp;\"c\" \xC3\xA9</title>"),
            std::string::npos);

  // One row per instruction: its text, and its cells from its first cycle to its last.
  std::size_t i = 0;
  bool register_named = false;
  std::size_t next_row = 0;
  while (const auto row = between(dom, "<g class=\"fila\"><title>", "</g>", next_row)) {
    ASSERT_LT(i, d.rows.size());
    const std::string label = timeline::row_label(d.rows[i]);
    EXPECT_EQ(row->substr(0, row->find("</title>")), utf8(label));
    std::string shown;
    std::size_t next_cell = 0;
    while (const auto cell = between(*row, "<tspan class=\"m", "</tspan>", next_cell)) {
      const std::size_t close = cell->find("\">");
      const std::string letters = cell->substr(close + 2);
      const char wanted = timeline::texts::kLetters[std::stoul(cell->substr(0, close))];
      EXPECT_EQ(letters, std::string(letters.size(), wanted));
      shown += letters;
    }
    std::string wanted;
    for (std::uint32_t c = d.rows[i].record->first_cycle(); c <= d.rows[i].last_cycle; ++c) {
      wanted += letter(d.at(i, c));
    }
    EXPECT_EQ(shown, wanted) << label;
    // The mouse over a register wait names the register.
    register_named |= row->find("registro reservado r") != std::string::npos;
    ++i;
  }
  EXPECT_EQ(i, d.rows.size());
  EXPECT_TRUE(register_named);

  // The legend: every mark with its letter.
  for (unsigned mark = 0; mark < sim::kMarks; ++mark) {
    const std::string dt = "<dt class=\"m" + std::to_string(mark) + "\">" +
                           std::string(1, timeline::texts::kLetters[mark]) + "</dt>";
    EXPECT_NE(dom.find(dt), std::string::npos) << dt;
  }
  // The summary: its figures are the run's, the cut is stated.
  EXPECT_EQ(by_id(dom, "instrucciones"), std::to_string(d.instructions));
  EXPECT_EQ(by_id(dom, "ciclos"), std::to_string(d.cycles));
  char cpi[16];
  std::snprintf(cpi, sizeof cpi, "%.3f", static_cast<double>(d.cycles) / d.instructions);
  EXPECT_EQ(by_id(dom, "cpi"), cpi);
  EXPECT_EQ(by_id(dom, "filas"), std::to_string(d.rows.size()));
  for (unsigned k = 0; k < sim::kWaitCauses; ++k) {
    const char l = letter(static_cast<Mark>(static_cast<unsigned>(sim::kFirstWait) + k));
    EXPECT_EQ(by_id(dom, std::string("espera-") + l), std::to_string(d.stalls[k])) << l;
  }
  EXPECT_NE(by_id(dom, "corte").find(std::to_string(d.left_out)), std::string::npos);
}

// HTML Tidy (an offline checker) finds neither an error nor a warning in the page.
TEST(TimelinePage, PassesTidy) {
  if (!installed("tidy")) {
    GTEST_SKIP() << "tidy is not installed (scripts/install-deps.sh installs it): the page's "
                    "markup was not checked";
  }
  PageRun p;
  ASSERT_FALSE(HasFailure());
  const std::string report = p.dir + "/tidy.txt";
  const int status = std::system(("tidy -q -e '" + p.page + "' >'" + report + "' 2>&1").c_str());
  EXPECT_EQ(status, 0) << file_text(report);
  EXPECT_EQ(file_text(report), "");
}
