// Building the JSON report of a batch run and writing it into place.
#include "sim/console/report.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "sim/console/views.hpp"

namespace console {
namespace {

// Keys keep the order they are added in.
using Json = nlohmann::ordered_json;

// Every RunEnd other than end and cycle_cap, exception included, falls to the default and is
// reported as "interrupt".
const char* stop_name(RunEnd stop) {
  switch (stop) {
    case RunEnd::end:
      return "end";
    case RunEnd::cycle_cap:
      return "cycle-cap";
    default:
      return "interrupt";
  }
}

// A placement code matching none of the three config constants becomes "unknown" rather than
// stopping the report.
const char* placement_name(unsigned placement) {
  switch (placement) {
    case config::kDirect:
      return "direct";
    case config::kFullyAssociative:
      return "fully-associative";
    case config::kSetAssociative:
      return "set-associative";
    default:
      return "unknown";
  }
}

// The geometry as the configuration file holds it, as C shows it.
Json cache_config(unsigned access_time, std::uint32_t blocks, std::uint32_t block_bytes,
                  unsigned placement, std::uint32_t blocks_per_set) {
  Json cache;
  cache["access_time"] = access_time;
  cache["blocks"] = blocks;
  cache["block_bytes"] = block_bytes;
  cache["placement"] = placement_name(placement);
  cache["blocks_per_set"] = blocks_per_set;
  return cache;
}

Json configuration(const std::string& path, const config::ConfigRecord& r) {
  Json c;
  c["file"] = path;
  c["mode"] = r.serial_mode != 0 ? "serial" : "parallel";
  // Byte order and exceptions are single bits of the control register; a set exceptions bit reads
  // as "inhibited".
  c["byte_order"] = (r.control_register & config::kLittleEndianBit) != 0 ? "little" : "big";
  c["exceptions"] =
      (r.control_register & config::kExceptionsInhibitedBit) != 0 ? "inhibited" : "permitted";
  c["rounding"] = config::rounding_mode(r.control_register);
  c["memory"] = {
      {"access_time", r.mem_access_time},
      {"modules",     r.mem_interleave }
  };
  // The key is set to null before the cache is checked, so a disabled cache still appears, as
  // null, and ordered_json keeps it at the same place among the keys either way.
  c["instruction_cache"] = nullptr;
  if (r.icache_enabled != 0) {
    c["instruction_cache"] =
        cache_config(r.icache_access_time, r.icache_blocks, r.icache_block_bytes,
                     r.icache_placement, r.icache_blocks_per_set);
  }
  c["data_cache"] = nullptr;
  if (r.dcache_enabled != 0) {
    Json cache = cache_config(r.dcache_access_time, r.dcache_blocks, r.dcache_block_bytes,
                              r.dcache_placement, r.dcache_blocks_per_set);
    // Only the data cache has a write policy; any value other than kCopyBack reads as
    // write-through.
    cache["write_policy"] =
        r.dcache_write_policy == config::kCopyBack ? "copy-back" : "write-through";
    c["data_cache"] = cache;
  }
  return c;
}

// Accesses, misses and the hit ratio the console shows beside them.
Json counters(sim::Word accesses, sim::Word misses) {
  return {
      {"accesses", accesses},
      {           "misses",    misses        },
      { "hit_ratio",   hit_ratio(accesses,           misses)}
  };
}

// Absent caches give null, as in the configuration; the data cache adds read and write
// sub-objects, each with its own accesses, misses and hit ratio.
Json statistics(const sim::Machine& machine) {
  Json s;
  s["instruction_cache"] = nullptr;
  if (machine.icache.present) {
    s["instruction_cache"] = counters(machine.icache.accesses, machine.icache.misses);
  }
  s["data_cache"] = nullptr;
  if (machine.dcache.present) {
    const sim::DcacheCounters& c = machine.dcache.counters;
    Json data = counters(c.accesses, c.misses);
    data["read"] = counters(c.read_accesses, c.read_misses);
    data["write"] = counters(c.write_accesses, c.write_misses);
    s["data_cache"] = data;
  }
  return s;
}

// FE is inverted: 1 when exceptions are not permitted. FL is 1 for little-endian, and value holds
// the whole register word.
Json control_register(const sim::ProcessorState& cpu) {
  return {
      {"value", cpu.control()                     },
      {"FL",    cpu.little_endian() ? 1 : 0       },
      {"FE",    cpu.exceptions_permitted() ? 0 : 1},
      {"FC",    cpu.carry_flag() ? 1 : 0          },
      {"FV",    cpu.overflow_flag() ? 1 : 0       },
      {"FR",    cpu.rounding_mode()               }
  };
}

// The words as the program would read them: the data cache's copy where it holds a newer one.
Json dump(const sim::Machine& machine, const ReportDump& d) {
  // Word k is read at d.address + 4k: a count of 3 at 0x100 reads 0x100, 0x104 and 0x108; a count
  // of 0 gives an empty array.
  Json words = Json::array();
  for (std::uint32_t k = 0; k < d.count; ++k) {
    words.push_back(machine.dcache.dcache_peek(d.address + 4 * k));
  }
  Json entry;
  // A dump given by number has an empty label and is written as null rather than "".
  entry["label"] = d.label.empty() ? Json(nullptr) : Json(d.label);
  entry["address"] = d.address;
  entry["words"] = std::move(words);
  return entry;
}

// Cells of the diagram in which an instruction waited, per cause, under the names of the causes.
constexpr const char* kStallNames[] = {
    "register", "unit",       "history",      "branch_unit", "exec_list", "wrong_path",
    "order",    "delay_slot", "fetch_memory", "data_cache",  "memory",
};
// A wait cause added without a name here fails to compile instead of shifting every name onto the
// wrong total.
static_assert(std::size(kStallNames) == sim::kWaitCauses);

Json stalls(const sim::StallTotals& totals) {
  Json s;
  // Index k of the totals is written under kStallNames[k], so the two orders must agree.
  for (unsigned k = 0; k < sim::kWaitCauses; ++k) s[kStallNames[k]] = totals[k];
  return s;
}

}  // namespace

// The keys are added in the order they are printed, which ordered_json preserves.
std::string build_report(const sim::Machine& machine, const RunRecord& record) {
  const sim::ProcessorState& cpu = machine.cpu;
  Json report;
  report["format"] = kReportFormat;
  report["program"] = record.program_path;
  report["configuration"] = configuration(record.config_path, machine.config);
  report["stop"] = stop_name(record.stop);
  report["cycles"] = record.cycles;
  // The cpi after this is rounded to three decimals: 1234 cycles over 1000 instructions gives
  // round(1234000 / 1000) / 1000 = 1.234, and zero instructions give null instead of a division by
  // zero.
  report["instructions"] = cpu.completed_instructions();
  // Three decimals are plenty, and a rounded number prints the same everywhere.
  report["cpi"] = cpu.completed_instructions() == 0
                      ? Json(nullptr)
                      : Json(std::round(static_cast<double>(record.cycles) * 1000.0 /
                                        cpu.completed_instructions()) /
                             1000.0);
  // The cycle of each exception is the budget's used count at the stop, as run_program records it.
  Json exceptions = Json::array();
  for (const RunResult& e : record.exceptions) {
    exceptions.push_back({
        {"code",    e.exception_code   },
        {"address", e.exception_address},
        {"cycle",   e.cycle            }
    });
  }
  report["exceptions"] = std::move(exceptions);
  Json misaligned = Json::array();
  for (const sim::MisalignedAccess& a : record.misaligned) {
    misaligned.push_back({
        {"address",     a.address                       },
        {"pc",          a.pc                            },
        {"instruction", a.instruction                   },
        {"size",        a.halfword ? "halfword" : "word"}
    });
  }
  report["alignment_errors"] = std::move(misaligned);
  Json registers = Json::array();
  // All 32 general registers, in index order.
  for (unsigned j = 0; j < 32; ++j) registers.push_back(cpu.reg(j));
  report["registers"] = std::move(registers);
  report["control"] = control_register(cpu);
  report["pc"] = cpu.get_pc();
  report["statistics"] = statistics(machine);
  Json dumps = Json::array();
  for (const ReportDump& d : record.dumps) dumps.push_back(dump(machine, d));
  report["dumps"] = std::move(dumps);
  // Only a recorded run (--timeline) has them; without it the report stays as it always was.
  if (record.stalls) report["stalls"] = stalls(*record.stalls);
  // dump(2) indents by two spaces.
  return report.dump(2) + "\n";
}

int report_path_error(const std::string& path) {
  // Standard output cannot be checked ahead, so "-" always passes.
  if (path == "-") return 0;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;
  // The folder is checked for write and search because write_report creates its temporary file
  // there; an existing report file's own permissions do not matter, since rename replaces it.
  // "out/r.json" checks "out/", "r.json" checks "." and "/r.json" checks "/".
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

bool write_report(const std::string& path, const std::string& text) {
  if (path == "-") {
    std::fputs(text.c_str(), stdout);
    // For standard output, success is judged by the flush.
    return std::fflush(stdout) == 0;
  }
  // mkstemp replaces the six X's. The temporary file sits beside path, so the rename stays within
  // one file system.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; the report gets what any new file would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // umask can only be read by setting it, so it is set to 0 and restored at once; a umask of 022
  // gives mode 0644.
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  // Partial writes continue from where they stopped and EINTR retries; a write of 0 bytes counts
  // as failure, so the loop cannot spin.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data reaches the disk before the rename makes the file visible under path.
  ok = ok && ::fsync(fd) == 0;
  // close runs even after an earlier failure, so the descriptor is never left open, and a failing
  // close fails the write.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    // errno is saved because unlink may overwrite it, so the caller sees the first failure.
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
  }
  return ok;
}

}  // namespace console
