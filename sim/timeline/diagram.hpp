// The pipeline diagram: which instruction was where in each cycle, and why it waited, as the
// recorder kept it; and the text chart of the console's G.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/recorder.hpp"

namespace timeline {

struct Row {
  const sim::InstructionRecord* record;
  std::string text;  // its disassembly, a blank for the tab
  // The last cycle it was in the pipeline (its retirement or squash, or the last cycle run).
  std::uint32_t last_cycle;
};

struct Diagram {
  std::vector<Row> rows;  // oldest first
  bool whole_run = false;
  std::uint64_t fetched = 0;   // instances fetched during the run, the rows' included
  std::uint64_t left_out = 0;  // whole run: older instances the recorder no longer holds
  // The cycles shown, both included; nothing when there are no rows.
  std::uint32_t first_cycle = 0;
  std::uint32_t last_cycle = 0;
  // Over the whole run.
  sim::StallTotals stalls{};
  std::uint64_t instructions = 0;  // completed, as the state display counts them
  std::uint64_t cycles = 0;

  // What row i shows in cycle c, and the register for a register wait.
  sim::Mark at(std::size_t i, std::uint32_t c, std::uint8_t* detail = nullptr) const;
};

// The last `count` instances recorded; count 0: all the recorder holds (the whole run, as far
// as it goes). The machine gives the words, the counters and the current cycle.
Diagram make_diagram(const sim::Machine& machine, const sim::Recorder& recorder, std::size_t count);

// The chart within 80 columns, in windows of cycles when it is wider, then the legend and the
// stall totals.
void write_chart(std::FILE* out, const Diagram& diagram);

// The address and text of a row as the chart and the page show them.
std::string row_label(const Row& row);

}  // namespace timeline
