// The command interpreter: reading a line, repeating the last command, checking arguments and
// dispatching to the actions.
#include "sim/console/console.hpp"

#include <cstring>

#include "config/config_loader.hpp"
#include "isa/disassembler.hpp"
#include "sim/console/arguments.hpp"
#include "sim/console/texts.hpp"
#include "sim/console/views.hpp"
#include "sim/timeline/diagram.hpp"
#include "sim/timeline/texts.hpp"

namespace console {
namespace {

// These are the default counts for D, V and G when no count is typed.
constexpr std::uint32_t kListingDefault = 15;
constexpr std::uint32_t kViewDefault = 20;
constexpr std::uint32_t kDiagramDefault = 16;
// G's upper limit is the capacity of the recorder that diagram() creates.
constexpr std::uint32_t kDiagramMost = sim::Recorder::kConsoleCapacity;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

Console::Console(sim::Machine& machine, const LabelTable& labels, LineReader& reader,
                 std::FILE* out, bool full_display, std::uint64_t max_cycles)
    : machine_(machine),
      labels_(labels),
      reader_(reader),
      out_(out),
      full_display_(full_display),
      cycles_{.limit = max_cycles} {
  // A new console starts with no breakpoints, whatever the machine held before.
  clear_breakpoints(machine_.breakpoints);
}

Console::~Console() {
  // The recorder is detached only if the machine still points at the one this console owns.
  // recorder_ is destroyed after this body runs, so the machine must not keep that pointer.
  if (recorder_ && machine_.recorder == recorder_.get()) machine_.recorder = nullptr;
}

bool Console::execute_command() {
  std::optional<std::string> line = reader_.read_line(texts::kPrompt);
  // A failed read ends the loop only when input has ended. Any other failure keeps the console
  // running.
  if (!line) return !reader_.ended();
  return execute_line(std::move(*line));
}

void Console::syntax_error() { std::fputs(texts::kSyntaxError, out_); }

std::optional<std::uint32_t> Console::address(std::string_view text) {
  return parse_address(text, labels_, out_);
}

bool Console::execute_line(std::string typed) {
  // Like any C string, a line ends at its first zero byte.
  typed.resize(std::strlen(typed.c_str()));
  std::string line(trim(typed));
  // An empty line repeats the last non-empty one. The repeated line is not added to history again,
  // and a line is stored even when it turns out to be a syntax error.
  if (!line.empty()) {
    reader_.add_history(line);
    last_command_ = line;
  } else if (last_command_) {
    line = *last_command_;
  }
  if (line.empty()) return true;

  unsigned char c = static_cast<unsigned char>(line[0]);
  // This maps lowercase letters onto uppercase: 'q' (0x71) becomes 'Q' (0x51).
  if (c >= 0x5B && c <= 0x7F) c -= 0x20;
  // Only a space may follow the letter. Because the line is trimmed, any other second character,
  // including a tab, is a syntax error.
  if (line.size() > 1 && line[1] != ' ') {
    syntax_error();
    return true;
  }
  const std::string_view rest = std::string_view(line).substr(1);

  // Each break leads to the syntax error below; a valid command returns from inside its case.
  switch (c) {
    case 'Q':
      if (!rest.empty()) break;
      return false;
    case 'H':
      if (!rest.empty()) break;
      help();
      return true;
    case 'R':
      registers(rest);
      return true;
    case 'D':
      disassemble(rest);
      return true;
    case 'P':
      breakpoint(rest);
      return true;
    case 'E':
      if (!rest.empty()) break;
      run_program(out_, machine_, 0, cycles_);
      show_state(out_, machine_, full_display_, &labels_);
      return true;
    case 'T':
      step(rest);
      return true;
    case 'V':
      view(rest);
      return true;
    case 'I':
      write_word(rest);
      return true;
    case 'S':
      // S is accepted only when a data cache is present, and B only outside serial mode.
      if (!rest.empty() || !machine_.dcache.present) break;
      show_cache_statistics(out_, machine_);
      return true;
    case 'B':
      if (machine_.cpu.serial_mode || !rest.empty()) break;
      show_history(out_, machine_);
      return true;
    case 'L':
      toggle_trace();
      return true;
    case 'G':
      diagram(rest);
      return true;
    case 'C':
      if (!rest.empty()) break;
      config::show_config(out_, machine_.config, machine_.cpu.serial_mode, machine_.cpu.control());
      return true;
    default:
      break;
  }
  syntax_error();
  return true;
}

void Console::help() {
  std::fputs(texts::kHelpStart, out_);
  std::fputs(machine_.dcache.present ? texts::kHelpViewWithCache : texts::kHelpViewWithoutCache,
             out_);
  std::fputs(machine_.cpu.serial_mode ? texts::kHelpStepSerial : texts::kHelpStepParallel, out_);
  std::fputs(texts::kHelpEnd, out_);
  std::fflush(out_);
}

void Console::registers(std::string_view rest) {
  if (!rest.empty()) {
    const auto tokens = split_tokens(rest);
    // rest is not empty here and the line was trimmed, so rest holds at least one non-blank
    // character and tokens[0] exists.
    const auto number = parse_decimal(tokens[0]);
    if (!number || tokens.size() < 2) return syntax_error();
    const auto value = parse_number(tokens[1]);
    if (!value || tokens.size() > 2) return syntax_error();
    // Only the low eight bits of the register number are kept, so 257 writes register 1.
    machine_.cpu.write_register(*number & 0xFF, 1, &*value);
  }
  show_state(out_, machine_, true, &labels_);
}

void Console::disassemble(std::string_view rest) {
  const auto tokens = split_tokens(rest);
  if (tokens.empty()) return syntax_error();
  const auto start = address(tokens[0]);
  if (!start) return;
  std::uint32_t count = kListingDefault;
  if (!read_count(tokens, count)) return;
  // A count that reads as negative lists nothing.
  isa::list_instructions(out_, MachineListing(machine_, &labels_), *start,
                         static_cast<std::int32_t>(count));
}

void Console::breakpoint(std::string_view rest) {
  if (rest.empty()) return list_breakpoints(out_, machine_);
  const auto tokens = split_tokens(rest);
  // The sign is the first character of the first token. rest cannot be empty here, so that token
  // exists.
  const char sign = tokens[0][0];
  if ((sign != '+' && sign != '-') || tokens.size() < 2) return syntax_error();
  // The address is the rest of the line, so a label name may hold blanks.
  const std::string_view text =
      rest.substr(static_cast<std::size_t>(tokens[1].data() - rest.data()));
  const auto where = address(text);
  if (!where) return;
  // A numeric address followed by more tokens is rejected, but only after address() has already
  // parsed it.
  if (!starts_label(text[0]) && tokens.size() > 2) return syntax_error();
  if (sign == '+') {
    add_breakpoint(out_, machine_, *where);
  } else {
    remove_breakpoint(out_, machine_, *where);
  }
}

bool Console::read_count(const std::vector<std::string_view>& tokens, std::uint32_t& count) {
  // With no second token, count keeps the caller's default.
  if (tokens.size() < 2) return true;
  const auto n = parse_number(tokens[1]);
  if (!n || tokens.size() > 2) {
    syntax_error();
    return false;
  }
  count = *n;
  return true;
}

void Console::step(std::string_view rest) {
  std::uint32_t count = 1;
  if (!rest.empty()) {
    const auto tokens = split_tokens(rest);
    const auto n = parse_number(tokens[0]);
    if (!n || tokens.size() > 1) return syntax_error();
    count = *n;
  }
  // "T 0" passes the same count, 0, that E passes to run_program.
  run_program(out_, machine_, count, cycles_);
  show_state(out_, machine_, full_display_, &labels_);
}

void Console::view(std::string_view rest) {
  auto tokens = split_tokens(rest);
  // "C" followed by a blank or a tab selects the cache; "V C" alone names a label C.
  const bool cache = tokens.size() > 1 && (tokens[0] == "c" || tokens[0] == "C");
  if (cache) tokens.erase(tokens.begin());
  if (tokens.empty()) return syntax_error();
  const auto start = address(tokens[0]);
  if (!start) return;
  std::uint32_t count = kViewDefault;
  if (!read_count(tokens, count)) return;
  if (cache) {
    show_data_cache(out_, machine_, *start, static_cast<std::int32_t>(count));
  } else {
    show_memory(out_, machine_, *start, static_cast<std::int32_t>(count));
  }
}

void Console::write_word(std::string_view rest) {
  const auto tokens = split_tokens(rest);
  if (tokens.empty()) return syntax_error();
  const auto where = address(tokens[0]);
  if (!where || tokens.size() < 2) return syntax_error();
  const auto value = parse_number(tokens[1]);
  if (!value || tokens.size() > 2) return syntax_error();
  write_memory_word(machine_, *where, *value);
}

// G [count]: the pipeline diagram of the last count instructions.
void Console::diagram(std::string_view rest) {
  std::uint32_t count = kDiagramDefault;
  if (!rest.empty()) {
    const auto tokens = split_tokens(rest);
    const auto n = parse_number(tokens[0]);
    if (!n || tokens.size() > 1) return syntax_error();
    count = *n;
  }
  // The range is checked before the recorder is created, so "G 0" never starts recording.
  if (count == 0 || count > kDiagramMost) {
    std::fprintf(out_, timeline::texts::kCountOutOfRange, kDiagramMost);
    return;
  }
  // The first G only starts recording and returns. Only a later G, after instructions have been
  // recorded, draws the diagram.
  if (machine_.recorder == nullptr) {
    recorder_ = std::make_unique<sim::Recorder>(sim::Recorder::kConsoleCapacity);
    machine_.recorder = recorder_.get();
    std::fprintf(out_, timeline::texts::kRecordingStarts, machine_.cpu.cycle);
    return;
  }
  timeline::write_chart(out_, timeline::make_diagram(machine_, *machine_.recorder, count));
}

void Console::toggle_trace() {
  // The message is chosen from the state before the toggle, so it names the new state.
  std::fputs(machine_.trace.enabled() ? texts::kTraceOff : texts::kTraceOn, out_);
  machine_.trace.toggle();
}

}  // namespace console
