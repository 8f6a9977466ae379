// libFuzzer target: generated programs (program_builder.hpp) run cycle by cycle, at most
// kCycleBound cycles. A run in which no instruction retires for kWedgeCycles cycles is a wedge
// (in serial mode a word of no class, which never retires, counts as a step); a pipeline alarm
// is a finding; a program without "any word" must reach its end. A program that an "any word"
// sent out of its code (the fetch address stays elsewhere for kAwayCycles cycles) is stopped
// there: it runs through memory that holds no program, which is no finding. Built with
// FUZZ_PARALLEL, the program runs in both modes and a well-formed one must end the same in
// parallel mode as in serial mode: registers, control register, data area and the exceptions
// reported.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"
#include "program_builder.hpp"
#include "sim/pipeline/engine.hpp"
#include "sim/pipeline/machine.hpp"

namespace {

constexpr unsigned kWedgeCycles = 10000;
constexpr unsigned kCycleBound = 200000;
// A program that may loop for ever is cut shorter: it would otherwise take most of the time.
constexpr unsigned kCycleBoundAnyWord = 60000;
constexpr unsigned kAwayCycles = 1000;

struct Outcome {
  sim::StopCode code = sim::StopCode::cycle;
  bool wedged = false;
  bool ran_away = false;
  bool memory_exhausted = false;
  std::array<sim::Word, 32> registers{};
  sim::Word control = 0;
  std::vector<sim::Word> data;
  std::vector<std::pair<unsigned, sim::Address>> exceptions;
  std::string alarms;
  std::uint64_t cycles = 0;
};

// The engine's alarms and messages, collected in memory.
class Collected {
 public:
  Collected() : file_(::open_memstream(&text_, &size_)) {}
  ~Collected() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  Collected(const Collected&) = delete;
  Collected& operator=(const Collected&) = delete;
  std::FILE* file() const { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// The main program with the words of no class after it, and the subroutines' room.
bool in_code(const fuzz::BuiltProgram& p, sim::Address pc) {
  return (pc >= fuzz::kMainStart && pc < fuzz::kMainStart + 4 * p.main.size()) ||
         (pc >= fuzz::kSubroutines && pc < fuzz::kSubroutines + 0x100 * fuzz::kSubroutineCount);
}

Outcome run(const fuzz::BuiltProgram& p, bool serial) {
  config::ConfigRecord record = p.machine;
  record.serial_mode = serial ? 1 : 0;
  sim::Machine m(record);
  Collected alarms;
  m.out = fuzz::null_output();
  m.alarms = alarms.file();
  Outcome o;
  try {
    m.memory.memory_load_words(fuzz::kData, p.data.data(), p.data.size());
    for (unsigned i = 0; i < p.subroutines.size(); ++i) {
      m.memory.memory_load_words(fuzz::kSubroutines + 0x100 * i, p.subroutines[i].data(),
                                 p.subroutines[i].size());
    }
    m.memory.memory_load_words(fuzz::kMainStart, p.main.data(), p.main.size());
    m.cpu.set_pc(fuzz::kMainStart);
    const unsigned bound = p.well_formed ? kCycleBound : kCycleBoundAnyWord;
    auto retired = m.cpu.completed;
    unsigned idle = 0;
    unsigned away = 0;
    for (unsigned cycle = 0; cycle < bound; ++cycle) {
      o.code = sim::run_step(m);
      if (o.code == sim::StopCode::end) break;
      if (o.code == sim::StopCode::exception) {
        o.exceptions.emplace_back(m.control.exception_code, m.control.exception_address);
      }
      if (m.cpu.completed != retired || o.code == sim::StopCode::exception ||
          o.code == sim::StopCode::completed) {
        retired = m.cpu.completed;
        idle = 0;
      } else if (++idle == kWedgeCycles) {
        o.wedged = true;
        break;
      }
      away = in_code(p, m.cpu.get_pc()) ? 0 : away + 1;
      if (away == kAwayCycles) {
        o.ran_away = true;
        break;
      }
    }
  } catch (const sim::MemoryExhausted&) {
    o.memory_exhausted = true;  // a program that wrote all over memory: the simulator's end
  }
  for (unsigned r = 0; r < 32; ++r) o.registers[r] = m.cpu.reg(r);
  o.control = m.cpu.control();
  for (sim::Address a = fuzz::kData; a < fuzz::kData + fuzz::kDataBytes; a += 4) {
    o.data.push_back(m.dcache.dcache_peek(a));
  }
  o.alarms = alarms.text();
  o.cycles = m.cpu.cycle;
  return o;
}

void check_alone(const fuzz::BuiltProgram& p, const Outcome& o, const char* mode) {
  const std::string where = std::string(" in ") + mode + " mode\n" + p.listing();
  if (o.wedged) fuzz::finding("wedge: no instruction retired for 10000 cycles" + where);
  if (o.alarms.find("Pipeline(") != std::string::npos) {
    fuzz::finding("pipeline alarm: " + o.alarms + where);
  }
  if (p.well_formed && o.ran_away) fuzz::finding("the program left its code" + where);
  if (p.well_formed && !o.memory_exhausted && o.code != sim::StopCode::end) {
    fuzz::finding("the program did not reach its end within the bound" + where);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const fuzz::BuiltProgram p = fuzz::build_program(in);
  const Outcome serial = run(p, true);
  check_alone(p, serial, "serial");
#if defined(FUZZ_PARALLEL)
  const Outcome parallel = run(p, false);
  check_alone(p, parallel, "parallel");
  if (!p.well_formed || serial.memory_exhausted || parallel.memory_exhausted) return 0;
  const auto differs = [&p](const char* what) {
    fuzz::finding(std::string("parallel mode ends with other ") + what + " than serial mode\n" +
                  p.listing());
  };
  if (serial.registers != parallel.registers) differs("registers");
  if (serial.control != parallel.control) differs("control register");
  if (serial.data != parallel.data) differs("data");
  if (serial.exceptions != parallel.exceptions) differs("exceptions");
#endif
  return 0;
}
