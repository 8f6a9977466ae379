// The pipeline test rig.
#include "pipeline_fixture.hpp"

#include "sim/pipeline/invariants.hpp"

#include <unistd.h>

#include <atomic>

namespace test {

Rig::Rig(const config::ConfigRecord& record) : m(record) {
  // Shared by every Rig in the process; with the pid it gives each trace file a name of its own.
  static std::atomic<int> counter{0};
  // CTest runs test cases as parallel processes: the pid keeps their trace files apart.
  trace_path_ = ::testing::TempDir() + "pipeline_trace_" + std::to_string(getpid()) + "_" +
                std::to_string(counter++) + ".log";
  m.trace.open(trace_path_.c_str());
  m.trace.toggle();
  m.out = std::tmpfile();
  m.alarms = std::tmpfile();
}

Rig::~Rig() {
  std::fclose(m.out);
  std::fclose(m.alarms);
  std::remove(trace_path_.c_str());
}

void Rig::load(sim::Address address, std::initializer_list<sim::Word> program) {
  load(address, std::vector<sim::Word>(program));
}

void Rig::load(sim::Address address, const std::vector<sim::Word>& program) {
  m.memory.memory_load_words(address, program.data(), program.size());
  m.cpu.set_pc(address);
}

sim::StopCode Rig::cycle() {
  const sim::StopCode code = sim::run_step(m);
  // Once an invariant has failed, later cycles are not checked, so a test reports only the first
  // broken cycle.
  if (!broken_) {
    // held_ tells the check which registers hold() keeps reserved.
    const std::string problems = sim::check_invariants(m, held_);
    if (!problems.empty()) {
      broken_ = true;
      ADD_FAILURE() << "after cycle " << m.cpu.cycle - 1 << ":\n" << problems;
    }
  }
  return code;
}

sim::StopCode Rig::run(unsigned limit) {
  for (unsigned i = 0; i < limit; ++i) {
    const sim::StopCode code = cycle();
    // Codes below exception, such as cycle, keep the run going; exception and every code ordered
    // after it stop it.
    if (code >= sim::StopCode::exception) return code;
  }
  ADD_FAILURE() << "no stop after " << limit << " cycles";
  return sim::StopCode::cycle;
}

sim::StopCode Rig::step() {
  for (unsigned i = 0; i < 100000; ++i) {
    const sim::StopCode code = cycle();
    // Serial mode repeats cycles until one reports something other than cycle; parallel mode
    // returns after a single cycle.
    if (code != sim::StopCode::cycle || !m.serial()) return code;
  }
  ADD_FAILURE() << "no step completed";
  return sim::StopCode::cycle;
}

std::string Rig::trace() {
  m.trace.flush();
  std::FILE* f = std::fopen(trace_path_.c_str(), "rb");
  std::string text = read_file(f);
  std::fclose(f);
  return text;
}

std::string Rig::pipeline_trace() {
  std::string kept;
  const std::string all = trace();
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\n', start);
    // A last line with no newline runs to the end of the text, so the loop still ends.
    end = end == std::string::npos ? all.size() : end + 1;
    const std::string line = all.substr(start, end - start);
    // rfind with position 0 only matches at the start, so this keeps lines without either prefix.
    if (line.rfind("TRANSACCION", 0) != 0 && line.rfind("MEMORIA", 0) != 0) kept += line;
    start = end;
  }
  return kept;
}

}  // namespace test
