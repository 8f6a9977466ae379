// libFuzzer target: procsim's loaders on any configuration and program file, then console
// commands on the machine they built. Loading either succeeds or fails with its message; the
// commands never crash the simulator; the only fatal end is a full page table.
//
// Runs are kept short: T with a count of at most kLongestStep runs as typed; E, T 0 and longer
// counts (also when an empty line repeats them) are stopped by the interrupt flag after their
// first cycle, as a keyboard interrupt would.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/config_loader.hpp"
#include "fuzz_support.hpp"
#include "isa/program_file.hpp"
#include "sim/console/arguments.hpp"
#include "sim/console/console.hpp"
#include "sim/console/program_loader.hpp"
#include "sim/pipeline/interrupt.hpp"

namespace {

constexpr std::uint32_t kLongestStep = 200;
constexpr std::size_t kMostLines = 48;

using Bytes = std::vector<std::uint8_t>;

void put_be32(unsigned char* at, std::uint32_t v) {
  at[0] = static_cast<unsigned char>(v >> 24);
  at[1] = static_cast<unsigned char>(v >> 16);
  at[2] = static_cast<unsigned char>(v >> 8);
  at[3] = static_cast<unsigned char>(v);
}

// A record with the magic and fields in the ranges the checks look at, so that loading gets past
// them often; the fuzzer's raw bytes reach every other path.
Bytes shaped_config(FuzzedDataProvider& in) {
  Bytes r(config::kConfigRecordBytes, 0);
  r[0] = in.ConsumeIntegralInRange<std::uint8_t>(0, 12);  // memory access time
  r[1] = in.ConsumeIntegralInRange<std::uint8_t>(0, 12);  // modules
  r[2] = in.ConsumeBool();                                // instruction cache
  r[3] = in.ConsumeIntegralInRange<std::uint8_t>(0, 6);
  r[4] = in.ConsumeIntegralInRange<std::uint8_t>(0, 4);
  put_be32(&r[8], 1u << in.ConsumeIntegralInRange(0, 11));
  put_be32(&r[12], in.ConsumeIntegralInRange<std::uint32_t>(0, 70));
  put_be32(&r[16], 1u << in.ConsumeIntegralInRange(0, 6));
  r[20] = in.ConsumeBool();  // data cache
  r[21] = in.ConsumeIntegralInRange<std::uint8_t>(0, 6);
  r[22] = in.ConsumeIntegralInRange<std::uint8_t>(0, 4);
  r[23] = in.ConsumeIntegralInRange<std::uint8_t>(0, 3);
  put_be32(&r[24], 1u << in.ConsumeIntegralInRange(0, 11));
  put_be32(&r[28], 4u << in.ConsumeIntegralInRange(0, 11));
  put_be32(&r[32], 1u << in.ConsumeIntegralInRange(0, 6));
  put_be32(&r[36], in.ConsumeIntegral<std::uint32_t>() & 0x4000C001u);
  r[40] = in.ConsumeBool();  // serial mode
  for (int i = 41; i < 73; ++i) r[i] = in.ConsumeIntegralInRange<std::uint8_t>(0, 5);
  std::memcpy(&r[73], "3141", 5);
  return r;
}

// A header that fits what follows, labels, and code that is mostly instructions.
Bytes shaped_program(FuzzedDataProvider& in) {
  Bytes labels;
  for (unsigned n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) {
    const std::string name = in.ConsumeRandomLengthString(12);
    labels.insert(labels.end(), name.begin(), name.end());
    labels.push_back(0);
    const std::uint32_t value = 256 + 4 * in.ConsumeIntegralInRange(0, 16);
    for (int k = 0; k < 4; ++k) labels.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
  }
  Bytes code;
  for (unsigned n = in.ConsumeIntegralInRange(1, 24); n > 0; --n) {
    const std::uint32_t word = in.ConsumeBool() ? 0xFFFFFFFFu : in.ConsumeIntegral<std::uint32_t>();
    for (int k = 0; k < 4; ++k) code.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
  }
  isa::ProgramHeader h{};
  h.load_address = in.ConsumeBool() ? 256 : in.ConsumeIntegral<std::uint32_t>();
  h.entry_address = in.ConsumeBool() ? 256 : in.ConsumeIntegral<std::uint32_t>();
  h.code_size = static_cast<std::uint32_t>(code.size());
  h.label_table_size = static_cast<std::uint32_t>(labels.size());
  unsigned char header[isa::kProgramHeaderBytes];
  isa::encode_header(h, header);
  Bytes bytes(header, header + sizeof header);
  bytes.insert(bytes.end(), labels.begin(), labels.end());
  bytes.insert(bytes.end(), code.begin(), code.end());
  return bytes;
}

// Whether a console line (after the console's own trimming) runs at most kLongestStep steps.
bool short_run(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty()) return false;
  const char c = line.front();
  if (c != 'T' && c != 't') return c != 'E' && c != 'e';
  const auto tokens = console::split_tokens(line.substr(1));
  if (tokens.empty()) return true;
  const auto count = console::parse_number(tokens[0]);
  return !count || (*count != 0 && *count <= kLongestStep);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::scratch_folder("fuzz_procsim_files");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Bytes config_bytes = in.ConsumeBool()
                                 ? in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 140))
                                 : shaped_config(in);
  const Bytes program_bytes = in.ConsumeBool()
                                  ? in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 300))
                                  : shaped_program(in);
  const bool full_display = in.ConsumeBool();
  const std::string commands = in.ConsumeRemainingBytesAsString();
  fuzz::write_file("c.cfg", std::string_view(reinterpret_cast<const char*>(config_bytes.data()),
                                             config_bytes.size()));
  fuzz::write_file("p.bin", std::string_view(reinterpret_cast<const char*>(program_bytes.data()),
                                             program_bytes.size()));

  std::FILE* out = fuzz::null_output();
  const auto record = config::load_config("c.cfg", out);
  if (!record) return 0;
  sim::Machine machine(*record);
  machine.out = out;
  machine.alarms = out;
  machine.trace.open("/dev/null");
  console::LabelTable labels;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> no_input(std::fopen("/dev/null", "r"),
                                                                 std::fclose);
  try {
    if (!console::load_program("p.bin", machine, labels, out)) return 0;
    console::LineReader reader(no_input.get(), out);
    console::Console console(machine, labels, reader, out, full_display);
    std::string last;
    std::size_t from = 0;
    for (std::size_t n = 0; n < kMostLines && from <= commands.size(); ++n) {
      std::size_t end = commands.find('\n', from);
      if (end == std::string::npos) end = commands.size();
      const std::string line = commands.substr(from, end - from);
      from = end + 1;
      // What the console executes: the line up to a zero byte, trimmed; an empty one repeats the
      // last command.
      std::string_view effective(line.c_str());
      while (!effective.empty() && (effective.front() == ' ' || effective.front() == '\t')) {
        effective.remove_prefix(1);
      }
      if (!effective.empty()) last = effective;
      sim::interrupt_flag = short_run(last) ? 0 : 1;
      if (!console.execute_line(line)) break;
    }
  } catch (const sim::MemoryExhausted&) {
    // More than 128 pages written: the simulator's one fatal end.
  }
  sim::interrupt_flag = 0;
  return 0;
}
