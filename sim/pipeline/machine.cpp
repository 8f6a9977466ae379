// Setting the machine up from its configuration record.
#include "sim/pipeline/machine.hpp"

#include <algorithm>

namespace sim {

// trace and cpu are declared before memory in Machine, so both already exist when memory is built
// from the record's access time and interleave.
Machine::Machine(const config::ConfigRecord& record)
    : config(record), memory(trace, cpu, record.mem_access_time, record.mem_interleave) {
  cpu.serial_mode = record.serial_mode != 0;
  cpu.write_register(kControlRegister, 1, &record.control_register);
  std::copy(std::begin(record.register_formats), std::end(record.register_formats),
            register_formats.begin());
  // Each cache is set up from the record only when its flag is nonzero; otherwise it stays as its
  // member initialiser built it.
  if (record.icache_enabled != 0) icache.icache_init(record);
  if (record.dcache_enabled != 0) dcache.dcache_init(record);
}

}  // namespace sim
