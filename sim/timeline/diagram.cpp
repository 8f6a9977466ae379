// Gathering the diagram's rows from the recorder, and the text chart.
#include "sim/timeline/diagram.hpp"

#include <algorithm>

#include "isa/disassembler.hpp"
#include "sim/timeline/texts.hpp"

namespace timeline {
namespace {

constexpr unsigned kTextWidth = 20;  // the disassembly column
constexpr unsigned kLineWidth = 79;  // a line never reaches the 80th column, so none wraps
constexpr unsigned kTick = 10;       // a cycle number above every tenth column

using ull = unsigned long long;

unsigned digits(std::uint64_t n) {
  unsigned d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

std::string disassembly(sim::InstructionWord word) {
  std::string text = isa::disassemble(word);
  std::replace(text.begin(), text.end(), '\t', ' ');
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

sim::Mark Diagram::at(std::size_t i, std::uint32_t c, std::uint8_t* detail) const {
  const Row& row = rows[i];
  if (c > row.last_cycle) return sim::Mark::none;
  return row.record->at(c, detail);
}

Diagram make_diagram(const sim::Machine& machine, const sim::Recorder& recorder,
                     std::size_t count) {
  Diagram d;
  d.whole_run = count == 0;
  const std::uint32_t now = machine.cpu.cycle;
  const std::vector<const sim::InstructionRecord*> records =
      recorder.last(count == 0 ? recorder.capacity() : count);
  for (const sim::InstructionRecord* r : records) {
    // A finished record ends with the cycle it left in.
    const std::uint32_t last = r->finished ? r->ended : now - 1;
    if (r->first_cycle() >= now) continue;  // nothing of it has been simulated yet
    const sim::InstructionWord word =
        r->word_known ? r->word : machine.memory.read_word(r->address);
    d.rows.push_back({r, disassembly(word), std::min(last, now - 1)});
  }
  d.fetched = recorder.newest();
  if (!d.rows.empty()) {
    d.left_out = d.rows.front().record->seq - 1;
    d.first_cycle = d.rows.front().record->first_cycle();
    for (const Row& row : d.rows) {
      d.first_cycle = std::min(d.first_cycle, row.record->first_cycle());
      d.last_cycle = std::max(d.last_cycle, row.last_cycle);
    }
  }
  d.stalls = recorder.stall_totals(now);
  d.instructions = machine.cpu.completed_instructions();
  d.cycles = now - 1;
  return d;
}

std::string row_label(const Row& row) {
  return std::to_string(row.record->address) + " " + row.text;
}

void write_chart(std::FILE* out, const Diagram& d) {
  if (d.rows.empty()) {
    std::fputs(texts::kChartEmpty, out);
  } else {
    std::fprintf(out, texts::kChartHeading, static_cast<ull>(d.rows.front().record->seq),
                 static_cast<ull>(d.rows.back().record->seq), static_cast<ull>(d.fetched),
                 d.first_cycle, d.last_cycle);
    if (d.whole_run && d.left_out != 0) {
      std::fprintf(out, texts::kChartCut, static_cast<ull>(d.left_out));
    }
    std::uint32_t highest = 0;
    for (const Row& row : d.rows) highest = std::max(highest, row.record->address);
    const unsigned address_width = std::max(3u, digits(highest));
    const unsigned prefix = address_width + 1 + kTextWidth + 1;
    const unsigned cells = std::max(kTick, (kLineWidth - prefix) / kTick * kTick);
    std::string line;
    std::size_t begin = 0;
    for (std::uint64_t start = d.first_cycle; start <= d.last_cycle; start += cells) {
      const std::uint32_t first = static_cast<std::uint32_t>(start);
      const std::uint32_t last =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(d.last_cycle, start + cells - 1));
      const unsigned width = last - first + 1;
      // The cycle numbers over every tenth column, and the ticks under them.
      line.assign(prefix, ' ');
      line.replace(prefix - 1 - std::size(texts::kChartCycleLabel) + 1,
                   std::size(texts::kChartCycleLabel) - 1, texts::kChartCycleLabel);
      std::string ticks(prefix + width, ' ');
      for (unsigned k = 0; k < width; k += kTick) {
        const std::string number = std::to_string(first + k);
        line.resize(prefix + k, ' ');
        line += number;
        ticks[prefix + k] = '|';
      }
      std::fprintf(out, "\n%s\n%s\n", line.c_str(), ticks.c_str());
      // Rows start in the order they were fetched: the ones gone before this window are passed
      // once and for all, and the first one that starts after it ends the window.
      while (begin < d.rows.size() && d.rows[begin].last_cycle < first) ++begin;
      for (std::size_t i = begin; i < d.rows.size(); ++i) {
        const Row& row = d.rows[i];
        if (row.record->first_cycle() > last) break;
        if (row.last_cycle < first) continue;
        std::fprintf(out, "%*u %-*.*s ", static_cast<int>(address_width), row.record->address,
                     static_cast<int>(kTextWidth), static_cast<int>(kTextWidth), row.text.c_str());
        line.clear();
        for (std::uint32_t c = first; c <= last; ++c) {
          line += texts::kLetters[static_cast<unsigned>(d.at(i, c))];
        }
        line.erase(line.find_last_not_of('.') + 1);
        std::fprintf(out, "%s\n", line.c_str());
      }
      if (last == d.last_cycle) break;  // the cycle counter's last value: no next window
    }
    std::fputc('\n', out);
  }
  std::fputs(texts::kLegendStages, out);
  std::fputs(texts::kLegendUnits, out);
  std::fputs(texts::kLegendWaits, out);
  std::fputs(texts::kStallTotals, out);
  for (unsigned k = 0; k < sim::kWaitCauses; ++k) {
    const char letter = texts::kLetters[static_cast<unsigned>(sim::kFirstWait) + k];
    std::fprintf(out, texts::kStallTotal, letter, static_cast<ull>(d.stalls[k]));
  }
  std::fputc('\n', out);
}

}  // namespace timeline
