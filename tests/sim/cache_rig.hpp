// Driving the caches and the memory controller by hand, cycle by cycle, as the run driver does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/pipeline/machine.hpp"
#include "support/test_support.hpp"

namespace test {

// Serial, little-endian; memory of access time A with one module; no caches. Add the caches.
inline config::ConfigRecord memory_config(unsigned access_time) {
  config::ConfigRecord r = test_config();
  r.mem_access_time = static_cast<std::uint8_t>(access_time);
  return r;
}

struct CacheShape {
  std::uint8_t placement = config::kDirect;
  std::uint32_t blocks = 8;
  std::uint32_t block_bytes = 16;
  std::uint8_t access_time = 1;
  std::uint32_t blocks_per_set = 1;
};

inline void add_dcache(config::ConfigRecord& r, CacheShape s, std::uint8_t write_policy) {
  r.dcache_enabled = 1;
  r.dcache_placement = s.placement;
  r.dcache_blocks = s.blocks;
  r.dcache_block_bytes = s.block_bytes;
  r.dcache_access_time = s.access_time;
  r.dcache_blocks_per_set = s.blocks_per_set;
  r.dcache_write_policy = write_policy;
}

inline void add_icache(config::ConfigRecord& r, CacheShape s) {
  r.icache_enabled = 1;
  r.icache_placement = s.placement;
  r.icache_blocks = s.blocks;
  r.icache_block_bytes = s.block_bytes;
  r.icache_access_time = s.access_time;
  r.icache_blocks_per_set = s.blocks_per_set;
}

// The value main memory holds at address a in these tests.
constexpr sim::Word word_at(sim::Address a) { return 0xA0000000u + a; }

struct CacheRig {
  explicit CacheRig(const config::ConfigRecord& record) : m(record) {
    for (sim::Address a = 0; a < 0x1000; a += 4) {
      const sim::Word w = word_at(a);
      m.memory.memory_write_direct(a, &w, 1);
    }
  }

  // One cycle: controller phase 0, the reply to its cache, both caches' steps, the cycle's
  // accesses (work), controller phase 1, and the cycle counter moves on.
  template <typename Work>
  void cycle(Work&& work) {
    m.memory.memory_phase(0);
    m.memory.deliver_memory_reply();
    m.icache.icache_cycle();
    m.dcache.dcache_cycle();
    work();
    m.memory.memory_phase(1);
    ++m.cpu.cycle;
  }
  void cycle() {
    cycle([] {});
  }

  // Calls access once per cycle from this cycle on until it answers 1: the cycle it did.
  template <typename Access>
  sim::Word run(Access&& access, sim::Word limit = 1000) {
    for (sim::Word n = 0; n < limit; ++n) {
      const sim::Word now = m.cpu.cycle;
      int done = 0;
      cycle([&] { done = access(); });
      if (done != 0) return now;
    }
    ADD_FAILURE() << "no answer in " << limit << " cycles";
    return 0;
  }

  sim::Word read(sim::Address a, int count = 1) {
    sim::Word out[2] = {};
    run([&] { return m.dcache.dcache_read(a, out, count); });
    return out[0];
  }
  void write(sim::Address a, sim::Word v0, sim::Word v1 = 0, int count = 1) {
    const sim::Word in[2] = {v0, v1};
    run([&] { return m.dcache.dcache_write(a, in, count); });
  }
  sim::Word fetch(sim::Address a) {
    sim::Word out[2] = {};
    run([&] { return m.icache.icache_fetch_access(1, a, out, 1); });
    return out[0];
  }

  // Cycles until no transfer runs and memory has nothing in hand.
  void settle() {
    while (m.dcache.dcache_busy() || m.icache.icache_busy() || m.memory.memory_busy() ||
           m.memory.memory_mailboxes_busy()) {
      cycle();
    }
  }

  // From now on trace lines go to a file of this test; lines() reads back those that begin
  // with prefix.
  void start_trace() {
    path =
        testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    ASSERT_TRUE(m.trace.open(path.c_str()));
    m.trace.toggle();
  }
  std::string lines(const std::string& prefix) {
    m.trace.flush();
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "r");
    char line[256];
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
      if (std::string(line).rfind(prefix, 0) == 0) text += line;
    }
    if (f != nullptr) std::fclose(f);
    return text;
  }

  sim::Machine m;
  std::string path;
};

// "MEMORIA(entrada|salida) KIND\tDIR = address\t\t\tCiclo = cycle\n"
inline std::string memory_line(const char* side, const char* kind, sim::Address a, sim::Word c) {
  char text[128];
  std::snprintf(text, sizeof text, "MEMORIA(%s) %s\tDIR = %u\t\t\tCiclo = %u\n", side, kind, a, c);
  return text;
}

}  // namespace test
