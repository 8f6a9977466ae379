// The page of the diagram (HTML with inline SVG and CSS) and its Kanata log.
#include "sim/timeline/page.hpp"

#include <algorithm>
#include <vector>

#include "sim/timeline/texts.hpp"

namespace timeline {
namespace {

using ull = unsigned long long;

// Pixel sizes of the SVG grid; kTick puts a grid line and a cycle number every ten cycles.
constexpr unsigned kCell = 12;    // a cycle's width on the page, in pixels
constexpr unsigned kRow = 16;     // an instruction's height
constexpr unsigned kHeader = 22;  // the cycle numbers above the rows
constexpr unsigned kTick = 10;

// Letters get class mN, N being the mark's number from index_of, so these colours follow the order
// of sim::Mark; rect.espera shades the cells of a wait.
constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:1em;color:#111}\n"
    "table{border-collapse:collapse}th,td{padding:2px 8px;text-align:left}\n"
    "td.n{text-align:right;font-family:monospace}\n"
    "dl{display:grid;grid-template-columns:2em auto 2em auto 2em auto;gap:2px 6px}\n"
    "dt{font-family:monospace;font-weight:bold;text-align:center}dd{margin:0}\n"
    ".marco{display:flex;overflow:auto;max-height:80vh;border:1px solid #999}\n"
    ".etiquetas{position:sticky;left:0;background:#fff;flex:none;z-index:1;"
    "border-right:1px solid #999}\n"
    "svg text{font-family:monospace;font-size:12px}\n"
    ".rejilla{stroke:#ddd;stroke-width:1}\n"
    "rect.espera{fill:#fde3c3}\n"
    ".m0{fill:#ccc}.m1{fill:#1f5fbf}.m2{fill:#6a3d9a}\n"
    ".m3,.m4,.m5,.m6,.m7,.m8,.m9,.m10,.m11{fill:#1b7f3b;font-weight:bold}\n"
    ".m12{fill:#b15928}.m13{fill:#777}.m14{fill:#000;font-weight:bold}.m15{fill:#d7191c}\n"
    ".m16,.m17,.m18,.m19,.m20,.m21,.m22,.m23,.m24,.m25,.m26{fill:#c2410c}\n"
    "dt.m1{color:#1f5fbf}dt.m2{color:#6a3d9a}dt.m12{color:#b15928}dt.m13{color:#777}\n"
    "dt.m3,dt.m4,dt.m5,dt.m6,dt.m7,dt.m8,dt.m9,dt.m10,dt.m11{color:#1b7f3b}\n"
    "dt.m15{color:#d7191c}dt.m0{color:#999}\n"
    "dt.m16,dt.m17,dt.m18,dt.m19,dt.m20,dt.m21,dt.m22,dt.m23,dt.m24,dt.m25,dt.m26"
    "{color:#c2410c;background:#fde3c3}\n";

// Text for the page: the markup characters escaped, bytes beyond ASCII as character references
// (the system's texts are ISO-8859-1), control characters as '?'.
std::string escaped(std::string_view text) {
  // Characters are handled one at a time; the four markup characters become entities so a label
  // cannot break the SVG or HTML around it.
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (c >= 0x80) {
          // A byte is written as its decimal code: 0xF3 becomes "&#243;", which a UTF-8 page shows
          // as the same Latin-1 character.
          out += "&#" + std::to_string(c) + ";";
        } else if (c < 0x20 || c == 0x7F) {
          out += '?';
        } else {
          out += ch;
        }
    }
  }
  return out;
}

// ISO-8859-1 to UTF-8, for the Kanata log's texts.
std::string utf8(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Each byte of 0x80 and above becomes two UTF-8 bytes: 0xF3 gives 0xC0|3 = 0xC3, then
      // 0x80|0x33 = 0xB3.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

unsigned index_of(sim::Mark mark) { return static_cast<unsigned>(mark); }

std::string register_name(std::uint8_t reg) {
  char name[8];
  // Two digits at least: register 7 gives "r07".
  std::snprintf(name, sizeof name, "r%02u", static_cast<unsigned>(reg));
  return name;
}

// Why a wait run waits, with the register when it is one.
std::string wait_text(sim::Mark mark, std::uint8_t detail) {
  // kMeanings is indexed by mark number; a detail of 0 adds no register, so r00 is never named.
  std::string text = texts::kMeanings[index_of(mark)];
  if (mark == sim::Mark::wait_register && detail != 0) text += " " + register_name(detail);
  return text;
}

// A row as runs of equal cells within the cycles shown.
struct Span {
  std::uint32_t first;
  std::uint32_t last;
  sim::Mark mark;
  std::uint8_t detail;
};

// Starts at the later of the diagram's first cycle and the record's first cycle; consecutive
// cycles with equal mark and detail join one span, so the spans cover every cycle up to last_cycle
// with no gaps.
std::vector<Span> spans(const Diagram& d, std::size_t i) {
  std::vector<Span> out;
  const Row& row = d.rows[i];
  const std::uint32_t from = std::max(d.first_cycle, row.record->first_cycle());
  for (std::uint32_t c = from; c <= row.last_cycle; ++c) {
    std::uint8_t detail = 0;
    const sim::Mark mark = d.at(i, c, &detail);
    if (!out.empty() && out.back().mark == mark && out.back().detail == detail &&
        out.back().last + 1 == c) {
      out.back().last = c;
    } else {
      out.push_back({c, c, mark, detail});
    }
    // Leaving here keeps ++c from wrapping to 0 when last_cycle is the largest uint32_t, which
    // would loop forever.
    if (c == row.last_cycle) break;
  }
  return out;
}

void write_summary(std::FILE* out, const Diagram& d) {
  std::fputs("<section id=\"resumen\">\n<h2>Resumen</h2>\n<table>\n", out);
  std::fprintf(out,
               "<tr><th scope=\"row\">Instrucciones completadas</th>"
               "<td class=\"n\" id=\"instrucciones\">%llu</td></tr>\n",
               static_cast<ull>(d.instructions));
  std::fprintf(out,
               "<tr><th scope=\"row\">Ciclos</th><td class=\"n\" id=\"ciclos\">%llu</td></tr>\n",
               static_cast<ull>(d.cycles));
  // CPI is cycles per completed instruction, e.g. 120 cycles and 40 instructions give 3.000; with
  // no completed instruction a dash replaces the division by zero.
  if (d.instructions != 0) {
    std::fprintf(out, "<tr><th scope=\"row\">CPI</th><td class=\"n\" id=\"cpi\">%.3f</td></tr>\n",
                 static_cast<double>(d.cycles) / static_cast<double>(d.instructions));
  } else {
    std::fputs("<tr><th scope=\"row\">CPI</th><td class=\"n\" id=\"cpi\">-</td></tr>\n", out);
  }
  std::fprintf(out,
               "<tr><th scope=\"row\">Instrucciones en el diagrama</th>"
               "<td class=\"n\" id=\"filas\">%zu</td></tr>\n",
               d.rows.size());
  std::fputs("</table>\n<h3>Ciclos de espera por causa</h3>\n<table id=\"esperas\">\n", out);
  std::fputs("<tr><th scope=\"col\">Causa</th><th scope=\"col\">Ciclos</th></tr>\n", out);
  // The wait causes are kWaitCauses consecutive marks from kFirstWait, while stalls is indexed
  // from 0; the cause letter also names the cell id, e.g. "espera-X".
  for (unsigned k = 0; k < sim::kWaitCauses; ++k) {
    const unsigned mark = index_of(sim::kFirstWait) + k;
    const char letter = texts::kLetters[mark];
    std::fprintf(out,
                 "<tr><td><b class=\"m%u\">%c</b> %s</td>"
                 "<td class=\"n\" id=\"espera-%c\">%llu</td></tr>\n",
                 mark, letter, escaped(texts::kMeanings[mark]).c_str(), letter,
                 static_cast<ull>(d.stalls[k]));
  }
  std::fputs("</table>\n</section>\n", out);
}

void write_legend(std::FILE* out) {
  std::fputs("<section id=\"leyenda\">\n<h2>Leyenda</h2>\n<dl>\n", out);
  // One term per mark, its class mN matching the colours in kStyle.
  for (unsigned mark = 0; mark < sim::kMarks; ++mark) {
    std::fprintf(out, "<dt class=\"m%u\">%c</dt><dd>%s</dd>\n", mark, texts::kLetters[mark],
                 escaped(texts::kMeanings[mark]).c_str());
  }
  std::fputs("</dl>\n</section>\n", out);
}

void write_rows(std::FILE* out, const Diagram& d) {
  std::size_t longest = 0;
  std::vector<std::string> labels;
  for (const Row& row : d.rows) {
    // Labels are escaped for the SVG, but the width is taken from the unescaped text so entities
    // do not widen the column.
    labels.push_back(escaped(row_label(row)));
    longest = std::max(longest, row_label(row).size());
  }
  const unsigned height = kHeader + kRow * static_cast<unsigned>(d.rows.size());
  // About 8 pixels per character plus a 12-pixel margin: a 20-character label gives 172.
  const unsigned label_width = static_cast<unsigned>(longest) * 8 + 12;
  // Both ends are included: cycles 5 to 34 give 30 columns, and width (30 + 1) * 12 = 372.
  const std::uint32_t cycles = d.rows.empty() ? 0 : d.last_cycle - d.first_cycle + 1;
  // One cell more than the cycles: each row's letters start a few pixels into their first cell.
  const unsigned width = (cycles + 1) * kCell;

  std::fputs("<div class=\"marco\">\n", out);
  std::fprintf(out,
               "<svg class=\"etiquetas\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%u\" "
               "height=\"%u\" role=\"img\" aria-label=\"instrucciones\">\n",
               label_width, height);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    std::fprintf(out, "<text x=\"4\" y=\"%u\">%s</text>\n",
                 kHeader + kRow * static_cast<unsigned>(i) + 12, labels[i].c_str());
  }
  std::fputs("</svg>\n", out);

  std::fprintf(out,
               "<svg class=\"celdas\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%u\" "
               "height=\"%u\" role=\"img\" aria-label=\"ciclos\">\n",
               width, height);
  // A line and the cycle's number every ten cycles.
  std::fputs("<path class=\"rejilla\" d=\"", out);
  // Vertical lines at x = k * 12 + 1 over the whole height, e.g. k = 10 at x = 121; the numbers
  // below sit 2 pixels further right and show first_cycle + k.
  for (std::uint32_t k = 0; k < cycles; k += kTick) {
    std::fprintf(out, "M%u 0V%u", k * kCell + 1, height);
  }
  std::fputs("\"/>\n", out);
  for (std::uint32_t k = 0; k < cycles; k += kTick) {
    std::fprintf(out, "<text class=\"ciclo\" x=\"%u\" y=\"14\">%u</text>\n", k * kCell + 3,
                 d.first_cycle + k);
  }
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    // Row i starts below the 22-pixel header: row 2 at y = 54, its text baseline at 66.
    const unsigned y = kHeader + kRow * static_cast<unsigned>(i);
    const std::vector<Span> runs = spans(d, i);
    // A row with no cycle in range (its first cycle after its last) still gets its title, so rows
    // keep their order and spacing.
    if (runs.empty()) {
      std::fprintf(out, "<g class=\"fila\"><title>%s</title></g>\n", labels[i].c_str());
      continue;
    }
    std::fprintf(out, "<g class=\"fila\"><title>%s</title>\n", labels[i].c_str());
    for (const Span& s : runs) {
      // Waits are drawn first as shaded rectangles, so the letters written afterwards lie on top;
      // height kRow - 2 leaves a pixel free above and below.
      if (!sim::is_wait(s.mark)) continue;
      std::fprintf(out,
                   "<rect class=\"espera\" x=\"%u\" y=\"%u\" width=\"%u\" height=\"%u\">"
                   "<title>%s &#8212; ciclos %u a %u: %s</title></rect>\n",
                   (s.first - d.first_cycle) * kCell + 1, y + 1, (s.last - s.first + 1) * kCell,
                   kRow - 2, labels[i].c_str(), s.first, s.last,
                   escaped(wait_text(s.mark, s.detail)).c_str());
    }
    // Spans cover consecutive cycles, so span is the number of letters; textLength stretches them
    // to 12 pixels each, starting 4 pixels into the first cell, which is why the SVG has one extra
    // cell.
    const std::uint32_t span = runs.back().last - runs.front().first + 1;
    std::fprintf(out, "<text x=\"%u\" y=\"%u\" textLength=\"%u\" lengthAdjust=\"spacing\">",
                 (runs.front().first - d.first_cycle) * kCell + 4, y + 12, span * kCell);
    for (const Span& s : runs) {
      // Each run is a tspan of its mark's class with one letter per cycle.
      std::fprintf(out, "<tspan class=\"m%u\">%s</tspan>", index_of(s.mark),
                   std::string(s.last - s.first + 1, texts::kLetters[index_of(s.mark)]).c_str());
    }
    std::fputs("</text></g>\n", out);
  }
  std::fputs("</svg>\n</div>\n", out);
}

// One Kanata command, in the cycle it belongs to.
struct KanataEvent {
  std::uint32_t cycle;
  std::string line;
};

// The stage an instruction is in on lane 0: where a wait happens (fetch until its word arrives,
// the load/store unit for a data access, decode otherwise), or the mark itself.
char stage_letter(const Row& row, const Span& s) {
  // A wait happens in fetch while the word is unknown or up to the cycle it arrived, in the
  // load/store unit for cache and memory waits, and in decode otherwise.
  if (!sim::is_wait(s.mark)) return texts::kLetters[index_of(s.mark)];
  if (!row.record->word_known || s.first <= row.record->arrived) return 'F';
  if (s.mark == sim::Mark::wait_cache || s.mark == sim::Mark::wait_memory) {
    return texts::kLetters[index_of(sim::unit_mark(sim::UnitCode::load_store))];
  }
  return 'D';
}

void row_events(const Diagram& d, std::size_t i, std::uint64_t id, std::uint64_t& retired,
                std::vector<KanataEvent>& events) {
  const Row& row = d.rows[i];
  const std::vector<Span> runs = spans(d, i);
  if (runs.empty()) return;
  const std::string n = std::to_string(id);
  const auto command = [&](std::uint32_t cycle, const char* name, int lane, char stage) {
    events.push_back({cycle, std::string(name) + "\t" + n + "\t" + std::to_string(lane) + "\t" +
                                 std::string(1, stage)});
  };
  const std::uint32_t start = runs.front().first;
  events.push_back({start, "I\t" + n + "\t" + std::to_string(row.record->seq) + "\t0"});
  events.push_back({start, "L\t" + n + "\t0\t" + utf8(row_label(row))});
  char stage = 0;    // lane 0
  char waiting = 0;  // lane 1
  for (const Span& s : runs) {
    // A none mark closes the stage without opening another.
    const char now_stage = s.mark == sim::Mark::none ? 0 : stage_letter(row, s);
    const char now_wait = sim::is_wait(s.mark) ? texts::kLetters[index_of(s.mark)] : 0;
    if (waiting != 0 && now_wait != waiting) command(s.first, "E", 1, waiting);
    if (stage != 0 && now_stage != stage) command(s.first, "E", 0, stage);
    if (now_stage != 0 && now_stage != stage) command(s.first, "S", 0, now_stage);
    if (now_wait != 0 && now_wait != waiting) {
      command(s.first, "S", 1, now_wait);
      events.push_back({s.first, "L\t" + n + "\t1\tciclo " + std::to_string(s.first) + ": " +
                                     utf8(wait_text(s.mark, s.detail)) + "\\n"});
    }
    stage = now_stage;
    waiting = now_wait;
    // Retirement or squash closes the stage in the next cycle and writes R: retirements take
    // numbers 0, 1, 2… in row order, a squash takes 0 with the flush flag 1. Later spans are
    // ignored; a row ending otherwise leaves its lanes open.
    if (s.mark == sim::Mark::retired || s.mark == sim::Mark::squashed) {
      const bool flushed = s.mark == sim::Mark::squashed;
      command(s.last + 1, "E", 0, stage);
      events.push_back({s.last + 1, "R\t" + n + "\t" + std::to_string(flushed ? 0 : retired) +
                                        "\t" + (flushed ? "1" : "0")});
      if (!flushed) ++retired;
      return;
    }
  }
}

}  // namespace

std::optional<Format> format_of(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // The extension counts only when the last dot follows the last slash: "runs.v1/out" gives none.
  // Matching is case-sensitive, so "X.HTML" gives none, as does "file.".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  const std::string extension = path.substr(dot + 1);
  if (extension == "txt") return Format::text;
  if (extension == "html") return Format::html;
  if (extension == "kanata") return Format::kanata;
  return {};
}

void write_page(std::FILE* out, const Diagram& d, const std::string& title) {
  const std::string name = escaped(title);
  std::fputs("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n", out);
  std::fprintf(out, "<title>Diagrama del cauce: %s</title>\n", name.c_str());
  std::fprintf(out, "<style>\n%s</style>\n</head>\n<body>\n", kStyle);
  std::fprintf(out, "<h1>Diagrama del cauce</h1>\n<p>Programa: %s</p>\n", name.c_str());
  // The page runs summary, diagram, then legend.
  write_summary(out, d);
  std::fputs("<section id=\"diagrama\">\n<h2>Diagrama</h2>\n", out);
  std::fputs(
      "<p>Una fila por instrucci&#243;n, un ciclo por columna; con el rat&#243;n sobre una "
      "fila se ve la instrucci&#243;n, y sobre una espera, su causa.</p>\n",
      out);
  if (d.left_out != 0) {
    std::string cut(texts::kChartCut);
    cut = cut.substr(1, cut.size() - 3);  // without the brackets and the newline
    char text[160];
    // The chart's cut note is reused as a printf format; formatted into 160 bytes, any longer text
    // is cut short.
    std::snprintf(text, sizeof text, cut.c_str(), static_cast<ull>(d.left_out));
    std::fprintf(out, "<p id=\"corte\">%s</p>\n", escaped(text).c_str());
  }
  write_rows(out, d);
  std::fputs("</section>\n", out);
  write_legend(out);
  std::fputs("</body>\n</html>\n", out);
}

void write_kanata(std::FILE* out, const Diagram& d) {
  std::vector<KanataEvent> events;
  std::uint64_t retired = 0;
  // The row index is the Kanata id and retired numbers retirements across all rows; the stable
  // sort orders by cycle while keeping each row's commands, and the rows, in their order within a
  // cycle.
  for (std::size_t i = 0; i < d.rows.size(); ++i) row_events(d, i, i, retired, events);
  std::stable_sort(events.begin(), events.end(),
                   [](const KanataEvent& a, const KanataEvent& b) { return a.cycle < b.cycle; });
  std::fputs("Kanata\t0004\n", out);
  // C= gives the first cycle absolutely, then C gives each step: events at 5, 5, 8 write "C=\t5",
  // two lines, "C\t3", one line. No events: only "C=\t0".
  std::uint32_t cycle = events.empty() ? 0 : events.front().cycle;
  std::fprintf(out, "C=\t%u\n", cycle);
  for (const KanataEvent& e : events) {
    if (e.cycle != cycle) {
      std::fprintf(out, "C\t%u\n", e.cycle - cycle);
      cycle = e.cycle;
    }
    std::fprintf(out, "%s\n", e.line.c_str());
  }
}

void write_diagram(std::FILE* out, Format format, const Diagram& diagram,
                   const std::string& title) {
  // The format comes from format_of; each value has its own writer and none falls through to
  // another.
  switch (format) {
    case Format::text:
      write_chart(out, diagram);
      break;
    case Format::html:
      write_page(out, diagram, title);
      break;
    case Format::kanata:
      write_kanata(out, diagram);
      break;
  }
}

}  // namespace timeline
