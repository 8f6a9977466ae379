// The bundled example programs and machine configurations, driven through the real procasm and
// procsim: every example assembles, every configuration reads back as it was typed into
// procconf, and every example run under every configuration ends with the registers and memory
// worked out by hand from its source; and a batch run's report holds what the console shows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kExamples = PROC_EXAMPLES_DIR;
const std::string kConfigs = PROC_EXAMPLE_CONFIG_DIR;
const std::string kBin = PROC_BIN_DIR;
constexpr char kEnd[] = "\tFin ejecuci\363n\n";
constexpr char kPrompt[] = "88110> ";

struct MachineConfig {
  const char* name;  // build/examples/<name>.cfg
  bool big_endian;
  bool exceptions_permitted;
  bool data_cache;
  const char* display;  // what C prints
};

// The keystrokes of examples/configs/*.keys, read back through the configuration display.
const std::vector<MachineConfig> kConfigTable = {
    {"serie", false, false, false,
     "Ejecuci\363n Serie, Little Endian,\nRedondeo al mas proximo, Excepciones Inhibidas\n\n"
     "Memoria:\n\tT. Acceso: 5 ciclos\n\tN. Bloques: 1\n"
     "Cache de instrucciones: INHIBIDA\nCache de datos: INHIBIDA\n"},
    {"paralelo", false, false, false,
     "Ejecuci\363n Paralela, Little Endian,\nRedondeo al mas proximo, Excepciones Inhibidas\n\n"
     "Memoria:\n\tT. Acceso: 3 ciclos\n\tN. Bloques: 2\n"
     "Cache de instrucciones: INHIBIDA\nCache de datos: INHIBIDA\n"},
    {"serie-directa-cb", false, false, true,
     "Ejecuci\363n Serie, Little Endian,\nRedondeo al mas proximo, Excepciones Inhibidas\n\n"
     "Memoria:\n\tT. Acceso: 5 ciclos\n\tN. Bloques: 1\n"
     "Cache de instrucciones: INHIBIDA\n"
     "Cache de datos: ACTIVADA\n\tT. Acceso: 1 ciclos\n\tN. Bloques: 8\n\tBytes/Bloque: 16\n"
     "\tPol\355tica de escritura: Copy-Back\n\tPol\355tica de ubicaci\363n: Directa\n"},
    {"paralelo-conjuntos-wt", false, false, true,
     "Ejecuci\363n Paralela, Little Endian,\nRedondeo al mas proximo, Excepciones Inhibidas\n\n"
     "Memoria:\n\tT. Acceso: 5 ciclos\n\tN. Bloques: 2\n"
     "Cache de instrucciones: ACTIVADA\n\tT. Acceso: 1 ciclos\n\tN. Bloques: 16\n"
     "\tBytes/Bloque: 16\n\tPolitica de ubicacion: Directa\n"
     "Cache de datos: ACTIVADA\n\tT. Acceso: 1 ciclos\n\tN. Bloques: 16\n\tBytes/Bloque: 16\n"
     "\tPol\355tica de escritura: Write-Through\n"
     "\tPol\355tica de ubicaci\363n: Asociativa por conjuntos (2 bloq/conjunto)\n"},
    {"serie-big-endian", true, false, false,
     "Ejecuci\363n Serie, Big Endian,\nRedondeo al mas proximo, Excepciones Inhibidas\n\n"
     "Memoria:\n\tT. Acceso: 5 ciclos\n\tN. Bloques: 1\n"
     "Cache de instrucciones: INHIBIDA\nCache de datos: INHIBIDA\n"},
    {"excepciones", false, true, false,
     "Ejecuci\363n Paralela, Little Endian,\nRedondeo al mas proximo, Excepciones Permitidas\n\n"
     "Memoria:\n\tT. Acceso: 5 ciclos\n\tN. Bloques: 1\n"
     "Cache de instrucciones: INHIBIDA\nCache de datos: INHIBIDA\n"},
};

// A memory word as a word load returns it (value), or as memory holds it (raw: character
// strings, which the assembler packs the same way in both byte orders).
struct Word {
  std::uint32_t address;
  std::uint32_t value;
  bool raw = false;
};

// What a run leaves: every register r1..r31 not listed must be 0.
struct Outcome {
  std::map<int, std::uint32_t> registers;
  bool overflow = false;  // FV; FC stays 0 in every example
  std::vector<Word> memory;
};

struct ExpectedException {
  unsigned number;
  std::uint32_t address;
  Outcome at_report;  // the state when the report stops the run: nothing after it has happened
};

struct Example {
  const char* name;  // examples/<name>.s
  Outcome little;
  Outcome big;
  std::optional<ExpectedException> exception;  // reported when exceptions are permitted
};

void PrintTo(const Example& example, std::ostream* out) { *out << example.name; }

Example same_in_both_orders(const char* name, const Outcome& outcome) {
  return {name, outcome, outcome, std::nullopt};
}

constexpr std::uint32_t kEqualBits = 0x5AA4;  // what cmp gives for equal operands

// Each outcome is worked out from the comments of its source file.
std::vector<Example> example_table() {
  const Outcome copy_little = {{{2, 10}, {4, kEqualBits}, {10, 0x20A}, {11, 0x22A}},
                               false,
                               {{0x220, 0x486F6C61, true},
                                {0x224, 0x206D756E, true},
                                {0x228, 0x646F0000, true},
                                {0x22C, 0, true}}};
  // Byte loads return what byte stores wrote: the first byte read is the "a" of "Hola", the
  // zero byte is the one at offset 8, and the copy stops there.
  const Outcome copy_big = {
      {{2, 8}, {4, kEqualBits}, {10, 0x208}, {11, 0x228}},
      false,
      {{0x220, 0x486F6C61, true}, {0x224, 0x206D756E, true}, {0x228, 0, true}, {0x22C, 0, true}}};
  const Outcome overflow_end = {{{2, 0x7FFFFFFF}, {3, 1}, {5, 5}}, true, {}};
  return {
      same_in_both_orders("bucle", {{{2, 55}, {3, kEqualBits}}, false, {}}),
      same_in_both_orders("suma_vector",
                          {{{2, 1141}, {3, 1000}, {4, kEqualBits}, {5, 0x21C}, {10, 0x21C}},
                           false,
                           {{0x200, 6}, {0x204, 3}, {0x218, 1000}, {0x21C, 1141}}}),
      {"copia_bytes", copy_little, copy_big, std::nullopt},
      same_in_both_orders("subrutina", {{{1, 0x11C},
                                         {2, 0xFFFFFFFB},
                                         {3, 0xFFFFFFF7},
                                         {4, 0xFFFFFFFB},
                                         {5, 12},
                                         {6, 0xFFFFFFFB},
                                         {7, 0x5998}},
                                        false,
                                        {}}),
      same_in_both_orders("mul_div", {{{2, 120},
                                       {3, 1},
                                       {4, kEqualBits},
                                       {5, 17},
                                       {6, 1},
                                       {7, 0xFFFFFFF9},
                                       {8, 0xFFFFFFFD},
                                       {9, 21},
                                       {10, 0x10000000},
                                       {12, 0x01000000}},
                                      false,
                                      {}}),
      same_in_both_orders("coma_flotante", {{{2, 3},
                                             {3, 4},
                                             {4, 0x40400000},
                                             {5, 0x40800000},
                                             {6, 0x41100000},
                                             {7, 0x41800000},
                                             {8, 0x41C80000},
                                             {9, 8},
                                             {10, 0x40390000},
                                             {12, 0x40200000},
                                             {14, 0x40090000},
                                             {16, 3},
                                             {17, 0x40480000},
                                             {18, 0x4C},
                                             {19, 0x3F800000},
                                             {20, 0x3EAAAAAB},
                                             {21, 1}},
                                            false,
                                            {}}),
      same_in_both_orders("macros",
                          {{{2, 0x12345678}, {3, 0x00010001}, {4, 0x1236567A}}, false, {}}),
      {"excepcion", overflow_end, overflow_end,
       ExpectedException{16, 268, {{{2, 0x7FFFFFFF}, {3, 1}}, true, {}}}},
  };
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A fresh folder per case: procsim writes traza.log where it runs.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "examples_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  ProgramRun run(const std::string& command, const std::string& input = "") const {
    std::ofstream(dir_ / "in", std::ios::binary) << input;
    const std::string line =
        "cd '" + dir_.string() + "' && timeout 60 " + command + " <in >out 2>err";
    ProgramRun r;
    const int raw = std::system(line.c_str());
    if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    r.out = read_file(dir_ / "out");
    r.err = read_file(dir_ / "err");
    return r;
  }

  // Assembles examples/<name>.s into p.bin with the byte order of the machine it will run on.
  ProgramRun assemble(const std::string& name, bool big_endian) const {
    return run(kBin + "/procasm -I " + kExamples + " -m " + (big_endian ? "b" : "l") +
               " -o p.bin -e inicio " + kExamples + "/" + name + ".s");
  }

  std::string read(const std::string& name) const { return read_file(dir_ / name); }

  ProgramRun simulate(const MachineConfig& config, const std::string& commands) const {
    return run(kBin + "/procsim -c " + kConfigs + "/" + config.name + ".cfg p.bin", commands);
  }

 private:
  fs::path dir_;
};

// The output of each command: piece 0 is the start-up display, piece k what the k-th command
// printed before the next prompt. The echo of the command line after its prompt is left out.
std::vector<std::string> split_at_prompts(const std::string& out) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at; (at = out.find(kPrompt, from)) != std::string::npos;) {
    pieces.push_back(out.substr(from, at - from));
    from = at + sizeof kPrompt - 1;
    const std::size_t echo_end = out.find('\n', from);
    if (echo_end != std::string::npos) from = echo_end + 1;
  }
  pieces.push_back(out.substr(from));
  return pieces;
}

struct Flags {
  unsigned fl = 9, fe = 9, fc = 9, fv = 9, fr = 9;
};

std::optional<Flags> read_flags(const std::string& display) {
  const std::size_t at = display.find(" FL=");
  Flags f;
  if (at == std::string::npos || std::sscanf(display.c_str() + at, " FL=%u FE=%u FC=%u FV=%u FR=%u",
                                             &f.fl, &f.fe, &f.fc, &f.fv, &f.fr) != 5) {
    return std::nullopt;
  }
  return f;
}

// r1..r31 from a full state display (the one R prints): " R%02u = %08X h" each.
std::optional<std::map<int, std::uint32_t>> read_registers(const std::string& display) {
  std::map<int, std::uint32_t> registers;
  for (std::size_t at = 0; (at = display.find(" R", at)) != std::string::npos; ++at) {
    unsigned number = 0, value = 0;
    char h = 0;
    if (std::sscanf(display.c_str() + at, " R%2u = %8X %c", &number, &value, &h) == 3 && h == 'h') {
      registers[static_cast<int>(number)] = value;
    }
  }
  if (registers.size() != 31) return std::nullopt;
  return registers;
}

// The cells of a V or V C view: rows "\n%10u  " then four cells of 13 characters, each
// "     %08X" or blank. Blank cells are left out.
std::map<std::uint32_t, std::uint32_t> read_view(const std::string& view) {
  std::map<std::uint32_t, std::uint32_t> words;
  std::istringstream lines(view);
  for (std::string line; std::getline(lines, line);) {
    unsigned row = 0;
    if (line.size() < 12 || std::sscanf(line.c_str(), "%10u", &row) != 1) continue;
    for (std::size_t cell = 0; 12 + 13 * (cell + 1) <= line.size(); ++cell) {
      unsigned value = 0;
      const std::string text = line.substr(12 + 13 * cell, 13);
      if (std::sscanf(text.c_str(), "%8X", &value) == 1) words[row + 4 * cell] = value;
    }
  }
  return words;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::uint32_t as_stored(const Word& w, bool big_endian) {
  return w.raw || big_endian ? w.value : __builtin_bswap32(w.value);
}

std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

void expect_registers(const std::string& display, const Outcome& outcome) {
  const auto registers = read_registers(display);
  ASSERT_TRUE(registers) << display;
  for (const auto& [number, value] : *registers) {
    const auto wanted = outcome.registers.find(number);
    const std::uint32_t expected = wanted == outcome.registers.end() ? 0 : wanted->second;
    EXPECT_EQ(hex(value), hex(expected)) << "r" << number;
  }
  const auto flags = read_flags(display);
  ASSERT_TRUE(flags) << display;
  EXPECT_EQ(flags->fv, outcome.overflow ? 1u : 0u) << "FV";
  EXPECT_EQ(flags->fc, 0u) << "FC";
}

// The commands that show the memory an outcome names: V of main memory and, with a data
// cache, V C, whose words are the newer ones under copy-back.
std::string view_commands(const Outcome& outcome, bool data_cache) {
  std::string commands;
  for (const Word& w : outcome.memory) {
    commands += "V " + std::to_string(w.address) + " 1\n";
    if (data_cache) commands += "V C " + std::to_string(w.address) + " 1\n";
  }
  return commands;
}

void expect_memory(const std::vector<std::string>& views, const Outcome& outcome,
                   const MachineConfig& config) {
  std::size_t piece = 0;
  for (const Word& w : outcome.memory) {
    auto words = read_view(views.at(piece++));
    if (config.data_cache) {
      for (const auto& [address, value] : read_view(views.at(piece++))) words[address] = value;
    }
    ASSERT_TRUE(words.count(w.address)) << "no word shown at " << hex(w.address);
    EXPECT_EQ(hex(words[w.address]), hex(as_stored(w, config.big_endian)))
        << "memory at " << hex(w.address);
  }
}

const MachineConfig& config_named(const std::string& name) {
  for (const MachineConfig& c : kConfigTable) {
    if (name == c.name) return c;
  }
  throw std::invalid_argument(name);
}

}  // namespace

TEST(Examples, AssembleInBothByteOrdersAndStartAtInicio) {
  for (const Example& example : example_table()) {
    for (const bool big : {false, true}) {
      SCOPED_TRACE(std::string(example.name) + (big ? " big-endian" : " little-endian"));
      Scratch scratch;
      const ProgramRun assembled = scratch.assemble(example.name, big);
      EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
      EXPECT_TRUE(assembled.out.ends_with("procasm-INFO: Programa generado correctamente\n"))
          << assembled.out;
      const ProgramRun started =
          scratch.simulate(config_named(big ? "serie-big-endian" : "serie"), "");
      EXPECT_EQ(started.status, 0) << started.err;
      EXPECT_TRUE(started.out.starts_with("\n PC=256 ")) << started.out;
    }
  }
}

TEST(ExampleConfigs, ReadBackAsTyped) {
  Scratch scratch;
  ASSERT_EQ(scratch.assemble("bucle", false).status, 0);
  for (const MachineConfig& config : kConfigTable) {
    SCOPED_TRACE(config.name);
    const ProgramRun run = scratch.simulate(config, "C\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> pieces = split_at_prompts(run.out);
    ASSERT_EQ(pieces.size(), 3u) << run.out;
    EXPECT_EQ(pieces[1], config.display);
    const auto flags = read_flags(pieces[0]);
    ASSERT_TRUE(flags) << pieces[0];
    EXPECT_EQ(flags->fl, config.big_endian ? 0u : 1u);
    EXPECT_EQ(flags->fe, config.exceptions_permitted ? 0u : 1u);
    EXPECT_EQ(flags->fr, 0u);
  }
}

// The readers of the run table against what procsim prints today: R after a register write,
// and V / V C after a memory write, whose stored word shows the byte order.
TEST(ExampleHarness, ReadsTheRegisterAndMemoryViews) {
  Scratch scratch;
  ASSERT_EQ(scratch.assemble("bucle", false).status, 0);
  const Outcome wanted = {{{5, 0x12345678}}, false, {{0x200, 0x11223344}}};
  for (const char* name : {"serie", "serie-directa-cb"}) {
    SCOPED_TRACE(name);
    const MachineConfig& config = config_named(name);
    const ProgramRun run = scratch.simulate(
        config, "R 5 0x12345678\nI 0x200 0x11223344\n" + view_commands(wanted, config.data_cache));
    const std::vector<std::string> pieces = split_at_prompts(run.out);
    ASSERT_EQ(pieces.size(), config.data_cache ? 6u : 5u) << run.out;
    expect_registers(pieces[1], wanted);
    expect_memory({pieces.begin() + 3, pieces.end()}, wanted, config);
  }
  EXPECT_EQ(read_view("\n       512                    0000ABCD\n"),
            (std::map<std::uint32_t, std::uint32_t>{{516, 0xABCD}}));
}

// Every example under every configuration, to its end. The commands: E, R (the state where the
// first run stopped), E (on to the end after an exception report; at once "Fin ejecucion"
// otherwise), R, then the memory views.
class ExampleRun : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleRun, EndsWithTheWorkedOutState) {
  const Example& example = GetParam();
  std::string end_pc;  // the same under every configuration: the address after the end marker
  for (const MachineConfig& config : kConfigTable) {
    SCOPED_TRACE(config.name);
    const Outcome& outcome = config.big_endian ? example.big : example.little;
    Scratch scratch;
    ASSERT_EQ(scratch.assemble(example.name, config.big_endian).status, 0);
    const ProgramRun run =
        scratch.simulate(config, "E\nR\nE\nR\n" + view_commands(outcome, config.data_cache));
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> pieces = split_at_prompts(run.out);
    ASSERT_EQ(pieces.size(), 6 + outcome.memory.size() * (config.data_cache ? 2 : 1)) << run.out;
    const std::string& first_run = pieces[1];
    if (example.exception && config.exceptions_permitted) {
      const ExpectedException& e = *example.exception;
      const std::string address = std::to_string(e.address);
      EXPECT_TRUE(contains(first_run, "\n Se ha producido la excepcion " +
                                          std::to_string(e.number) + " en la direccion " + address))
          << first_run;
      EXPECT_TRUE(contains(first_run, "\tProducida excepci\363n en direcci\363n " + address + "\n"))
          << first_run;
      expect_registers(pieces[2], e.at_report);
    } else {
      EXPECT_TRUE(contains(first_run, kEnd)) << first_run;
      EXPECT_FALSE(contains(first_run, "excepcion")) << first_run;
    }
    EXPECT_TRUE(contains(pieces[3], kEnd)) << pieces[3];
    const std::size_t pc_at = pieces[3].find(" PC=");
    ASSERT_NE(pc_at, std::string::npos) << pieces[3];
    const std::string pc = pieces[3].substr(pc_at, pieces[3].find(' ', pc_at + 4) - pc_at);
    if (end_pc.empty()) end_pc = pc;
    EXPECT_EQ(pc, end_pc);
    EXPECT_NE(pc, " PC=0");
    expect_registers(pieces[4], outcome);
    expect_memory({pieces.begin() + 5, pieces.end() - 1}, outcome, config);
  }
}

INSTANTIATE_TEST_SUITE_P(AllConfigurations, ExampleRun,
                         ::testing::ValuesIn(example_table()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.name);
                         });

namespace {

// What the console shows of the end of a run, read from R's display, S and the views.
struct ConsoleState {
  std::map<int, std::uint32_t> registers;
  Flags flags;
  unsigned pc = 0, instructions = 0, cycle = 0;
  std::optional<std::pair<unsigned, unsigned>> icache;  // accesses, misses
  std::string statistics;                                // what S printed
};

std::optional<ConsoleState> read_console_state(const std::string& display) {
  ConsoleState s;
  const auto registers = read_registers(display);
  const auto flags = read_flags(display);
  const std::size_t counters = display.find("Tot. Inst: ");
  if (!registers || !flags || counters == std::string::npos ||
      std::sscanf(display.c_str(), " PC=%u", &s.pc) != 1 ||
      std::sscanf(display.c_str() + counters, "Tot. Inst: %u\t\241\241 Ciclo : %u",
                  &s.instructions, &s.cycle) != 2) {
    return std::nullopt;
  }
  s.registers = *registers;
  s.flags = *flags;
  const std::size_t icache = display.find("Cache de instrucciones : ");
  unsigned accesses = 0, misses = 0;
  if (icache != std::string::npos &&
      std::sscanf(display.c_str() + icache, "Cache de instrucciones : %u acceso(s), %u fallo(s)",
                  &accesses, &misses) == 2) {
    s.icache = std::pair(accesses, misses);
  }
  return s;
}

// The three lines of S, rebuilt from the report's counters with the console's own formats.
std::string statistics_text(const nlohmann::json& data) {
  std::string text = "ESTADISTICAS DE LA CACHE DE DATOS:\n";
  const auto line = [&](const char* name, const nlohmann::json& c) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "\t%sAccesos:\t%d\tFallos:\t%d\tHit ratio: %3.1f\n", name,
                  c["accesses"].get<int>(), c["misses"].get<int>(), c["hit_ratio"].get<double>());
    text += buffer;
  };
  line("LECTURA:   ", data["read"]);
  line("ESCRITURA: ", data["write"]);
  line("TOTAL:     ", data);
  return text;
}

}  // namespace

// Every example under every configuration, once in the console (E until the end, then R, S and
// the views) and once with --batch: the report holds what the console shows.
class BatchReport : public ::testing::TestWithParam<Example> {};

TEST_P(BatchReport, HoldsWhatTheConsoleShowsForTheSameRun) {
  const Example& example = GetParam();
  for (const MachineConfig& config : kConfigTable) {
    SCOPED_TRACE(std::string(example.name) + " on " + config.name);
    const Outcome& outcome = config.big_endian ? example.big : example.little;
    const bool exception = example.exception && config.exceptions_permitted;
    Scratch scratch;
    ASSERT_EQ(scratch.assemble(example.name, config.big_endian).status, 0);

    // One E per exception report, and one to the end: a further E would count the stop again.
    std::string commands = exception ? "E\nE\nR\n" : "E\nR\n";
    if (config.data_cache) commands += "S\n";
    commands += view_commands(outcome, config.data_cache);
    const ProgramRun console = scratch.simulate(config, commands);
    const std::vector<std::string> pieces = split_at_prompts(console.out);
    const std::size_t runs = exception ? 2 : 1;
    ASSERT_EQ(pieces.size(), 3 + runs + (config.data_cache ? 1 : 0) +
                                 outcome.memory.size() * (config.data_cache ? 2 : 1))
        << console.out;
    const auto shown = read_console_state(pieces[runs + 1]);
    ASSERT_TRUE(shown) << pieces[runs + 1];

    std::string dumps;
    for (const Word& w : outcome.memory) dumps += " --dump " + std::to_string(w.address) + ":1";
    const ProgramRun batch =
        scratch.run(kBin + "/procsim -c " + kConfigs + "/" + config.name + ".cfg --batch" +
                    dumps + " --report r.json p.bin");
    ASSERT_EQ(batch.status, 0) << batch.err;
    const nlohmann::json report = nlohmann::json::parse(scratch.read("r.json"));

    EXPECT_EQ(report["stop"], "end");
    ASSERT_EQ(report["registers"].size(), 32u);
    EXPECT_EQ(report["registers"][0], 0u);
    for (const auto& [number, value] : shown->registers) {
      EXPECT_EQ(hex(report["registers"][number]), hex(value)) << "r" << number;
    }
    const nlohmann::json& control = report["control"];
    EXPECT_EQ(control["FL"], shown->flags.fl);
    EXPECT_EQ(control["FE"], shown->flags.fe);
    EXPECT_EQ(control["FC"], shown->flags.fc);
    EXPECT_EQ(control["FV"], shown->flags.fv);
    EXPECT_EQ(control["FR"], shown->flags.fr);
    EXPECT_EQ(report["pc"], shown->pc);
    EXPECT_EQ(report["instructions"], shown->instructions);
    // The console shows the number of the next cycle.
    EXPECT_EQ(report["cycles"], shown->cycle - 1);

    const nlohmann::json& statistics = report["statistics"];
    if (shown->icache) {
      EXPECT_EQ(statistics["instruction_cache"]["accesses"], shown->icache->first);
      EXPECT_EQ(statistics["instruction_cache"]["misses"], shown->icache->second);
    } else {
      EXPECT_TRUE(statistics["instruction_cache"].is_null());
    }
    std::size_t piece = runs + 2;
    if (config.data_cache) {
      EXPECT_EQ(statistics_text(statistics["data_cache"]), pieces[piece++]);
    } else {
      EXPECT_TRUE(statistics["data_cache"].is_null());
    }
    ASSERT_EQ(report["dumps"].size(), outcome.memory.size());
    for (std::size_t k = 0; k < outcome.memory.size(); ++k) {
      const Word& w = outcome.memory[k];
      auto words = read_view(pieces.at(piece++));
      if (config.data_cache) {
        for (const auto& [address, value] : read_view(pieces.at(piece++))) words[address] = value;
      }
      EXPECT_EQ(report["dumps"][k]["address"], w.address);
      EXPECT_EQ(hex(report["dumps"][k]["words"][0]), hex(words[w.address]))
          << "memory at " << hex(w.address);
    }

    const nlohmann::json& exceptions = report["exceptions"];
    ASSERT_EQ(exceptions.size(), exception ? 1u : 0u);
    if (exception) {
      const unsigned code = exceptions[0]["code"], address = exceptions[0]["address"];
      EXPECT_TRUE(contains(pieces[1], "\n Se ha producido la excepcion " + std::to_string(code) +
                                          " en la direccion " + std::to_string(address)))
          << pieces[1];
      EXPECT_TRUE(contains(batch.out, "\tProducida excepci\363n en direcci\363n " +
                                          std::to_string(address) + "\n"))
          << batch.out;
    }
    EXPECT_TRUE(batch.out.ends_with(kEnd)) << batch.out;
  }
}

INSTANTIATE_TEST_SUITE_P(AllConfigurations, BatchReport, ::testing::ValuesIn(example_table()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.name);
                         });
