// The load/store unit in the machine: admission and the access queue, the steps of an access
// through the data cache or the memory port, byte order, alignment, exchange, squash and purge.
// Memory answers a read posted in cycle c in cycle c+1 (access time 2) unless a test says
// otherwise; the program starts at 256 and the data lies at 0x1000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cache_rig.hpp"
#include "pipeline_fixture.hpp"

using isa::Form;
using sim::Address;
using sim::StopCode;
using sim::Word;
using test::Rig;
using namespace words;

namespace {

constexpr Address kStart = 256;
constexpr Address kData = 0x1000;

constexpr Word reversed(Word v) { return core::reverse_bytes(v); }

config::ConfigRecord big_endian(config::ConfigRecord r) {
  r.control_register &= ~config::kLittleEndianBit;
  return r;
}

config::ConfigRecord with_dcache(config::ConfigRecord r, test::CacheShape shape,
                                 std::uint8_t policy = config::kWriteThrough) {
  test::add_dcache(r, shape, policy);
  return r;
}

// The cycle of the first trace line that begins with prefix ("Ciclo = N" at its end).
Word cycle_of(const std::string& trace, const std::string& prefix) {
  const std::size_t at = trace.find(prefix);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no line " << prefix;
    return 0;
  }
  const std::size_t cycle = trace.find("Ciclo = ", at);
  return static_cast<Word>(std::stoul(trace.substr(cycle + 8)));
}

std::string fetched(Address pc) { return "FETCH(salida)\tPC = " + std::to_string(pc) + "\t"; }
std::string written_back(Address pc) {
  return "WR_BCK(entrada)\tDIR = " + std::to_string(pc) + "\t";
}

// Offers an instruction straight to the load/store unit, as decode would in a cycle in which
// several memory instructions issue. Its address is its number too.
int issue(Rig& rig, Address address, InstructionWord word) {
  return rig.m.units.load_store.issue(rig.m, sim::IssueRequest{address, word, false, address});
}

// Main memory's lock is held (asking takes it when it is free, so give it back then).
bool memory_locked(sim::MainMemory& memory) {
  if (memory.lock_memory(99) == 0) return true;
  memory.unlock_memory(99);
  return false;
}

}  // namespace

// Without a data cache. The store: fetched in cycles 1-2, admitted in 3 (its memory access waits
// for the head of the history); in 4 retirement lets it go, it starts and posts its write with
// reply, which memory performs in 5: the reply reaches the port in 5 and the store hands in its
// writeback (to r0) at once. 6: writeback, the only instruction done: stop code 2. The load:
// fetched 7-8, admitted in 9, starts in 10 posting its read, answered in 11, written in 12.
TEST(LoadStoreUnit, StoreThenLoadWithoutADataCache) {
  Rig rig{test::engine_config(true)};
  rig.load(kStart, {st(1, 2, 0), ld(3, 2, 0), kStop});
  rig.set(1, 0x11223344);
  rig.set(2, kData);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.trace(),
            "REGTO.\t\t RGTO = 1\t\t\t\tCiclo = 1\n"
            "REGTO.\t\t RGTO = 2\t\t\t\tCiclo = 1\n"
            "FETCH(entrada)\tPC = 256\t\t\t\tCiclo = 1\n"
            "TRANSACCION(256) LECTURA\tCiclo  = 1\n"
            "MEMORIA(entrada) LECTURA\tDIR = 256\t\t\tCiclo = 1\n"
            "MEMORIA(salida) LECTURA\tDIR = 256\t\t\tCiclo = 2\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "DIR: 0x1000 ST VALOR=287454020\n"
            "TRANSACCION(4096) LECTURA\tCiclo  = 4\n"
            "MEMORIA(entrada) LECTURA\tDIR = 4096\t\t\tCiclo = 4\n"
            "MEMORIA(salida) LECTURA\tDIR = 4096\t\t\tCiclo = 5\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 5\n"
            "DIR: 0x1000 LD REG=0 VALOR=287454020\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 6\n"
            "FETCH(entrada)\tPC = 260\t\t\t\tCiclo = 7\n"
            "TRANSACCION(260) LECTURA\tCiclo  = 7\n"
            "MEMORIA(entrada) LECTURA\tDIR = 260\t\t\tCiclo = 7\n"
            "MEMORIA(salida) LECTURA\tDIR = 260\t\t\tCiclo = 8\n"
            "FETCH(salida)\tPC = 260\t\t\t\tCiclo = 8\n"
            "TRANSACCION(4096) LECTURA\tCiclo  = 10\n"
            "MEMORIA(entrada) LECTURA\tDIR = 4096\t\t\tCiclo = 10\n"
            "MEMORIA(salida) LECTURA\tDIR = 4096\t\t\tCiclo = 11\n"
            "WR_BCK(entrada)\tDIR = 260\t\tTot. Inst: 1\tCiclo = 11\n"
            "DIR: 0x1000 LD REG=3 VALOR=287454020\n"
            "REGTO.\t\t RGTO = 3\t\t\t\tCiclo = 12\n"
            "FETCH(entrada)\tPC = 264\t\t\t\tCiclo = 13\n"
            "TRANSACCION(264) LECTURA\tCiclo  = 13\n"
            "MEMORIA(entrada) LECTURA\tDIR = 264\t\t\tCiclo = 13\n"
            "MEMORIA(salida) LECTURA\tDIR = 264\t\t\tCiclo = 14\n"
            "FETCH(salida)\tPC = 264\t\t\t\tCiclo = 14\n"
            "WR_BCK(entrada)\tDIR = 264\t\tTot. Inst: 2\tCiclo = 16\n");
  EXPECT_EQ(rig.m.memory.read_word(kData), 0x44332211u);  // little-endian: byte-reversed
  EXPECT_EQ(rig.reg(3), 0x11223344u);
  EXPECT_EQ(rig.m.cpu.completed, 3u);
}

// A load fetched in cycle f is admitted in f+1 and starts its read in f+2. A hit is done on the
// T-th call: writeback in f+1+T. A miss (direct, write-through, 8 blocks of 16 bytes) is found on
// the T-th call and starts the fill; the fill posts the read of the double word in the next
// cycle and memory answers it one cycle later, when the retried call finds it: f+3+T.
TEST(LoadStoreUnit, ReadHitAndMissTimesThroughTheDataCache) {
  struct Case {
    unsigned access_time;
    Word miss_cycles;
    Word hit_cycles;
  };
  const Case cases[] = {
      {1, 4, 2},
      {3, 6, 4},
  };
  for (const Case& c : cases) {
    Rig rig{with_dcache(test::engine_config(true),
                        {.access_time = static_cast<std::uint8_t>(c.access_time)})};
    rig.load(kStart, {ld(3, 2, 0), ld(4, 2, 4), kStop});
    rig.set(2, kData);
    const Word values[2] = {0x01020304, 0x05060708};
    rig.m.memory.memory_write_direct(kData, values, 2);
    EXPECT_EQ(rig.run(), StopCode::end);
    const std::string trace = rig.trace();
    EXPECT_EQ(cycle_of(trace, written_back(256)) - cycle_of(trace, fetched(256)), c.miss_cycles)
        << "T = " << c.access_time;
    EXPECT_EQ(cycle_of(trace, written_back(260)) - cycle_of(trace, fetched(260)), c.hit_cycles)
        << "T = " << c.access_time;
    EXPECT_EQ(rig.reg(3), reversed(values[0]));
    EXPECT_EQ(rig.reg(4), reversed(values[1]));
    EXPECT_EQ(rig.m.dcache.counters.read_accesses, 2u);
    EXPECT_EQ(rig.m.dcache.counters.read_misses, 1u);
  }
}

// Loads and stores are counted apart: 4 loads and 3 stores or exchanges at most. A refusal
// changes nothing.
TEST(LoadStoreUnit, QueueLimits) {
  Rig rig{test::engine_config(true)};
  rig.set(2, kData);
  const sim::LoadStoreUnit& unit = rig.m.units.load_store;
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(issue(rig, 100 + 4 * i, ld(10 + i, 2, 0)), 1);
  EXPECT_EQ(issue(rig, 200, ld(20, 2, 0)), 0);
  EXPECT_TRUE(rig.m.cpu.register_is_free(20));
  EXPECT_EQ(rig.m.history.size(), 4u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(issue(rig, 300 + 4 * i, st(1, 2, 4 * i)), 1);
  EXPECT_EQ(issue(rig, 400, st(1, 2, 0)), 0);
  EXPECT_EQ(issue(rig, 404, xmem(5, 2, 0)), 0);
  EXPECT_EQ(rig.m.history.size(), 7u);
  EXPECT_EQ(unit.queued(), 7u);
  // A load waits for its registers; a store does not.
  Rig other{test::engine_config(true)};
  other.m.cpu.reserve_register(7);
  EXPECT_EQ(issue(other, 100, ld(3, 7, 0)), 0);
  EXPECT_EQ(issue(other, 104, st(7, 7, 0)), 1);
  EXPECT_TRUE(other.m.units.load_store.busy());
}

// The store is admitted while an earlier or still computes its data register and reads it the
// cycle writeback frees it. The load behind it is ready at once but waits: it must see the store.
TEST(LoadStoreUnit, AStorePicksUpItsDataLateAndALoadBehindItWaits) {
  Rig rig{test::engine_config(true)};
  rig.load(kStart, {kStop});
  rig.set(2, kData);
  ASSERT_EQ(rig.m.units.integer1.issue(
                rig.m, sim::IssueRequest{100, rri(Form::or_imm, 1, 0, 0x55), false, 100}),
            1);
  EXPECT_FALSE(rig.m.cpu.register_is_free(1));
  EXPECT_EQ(issue(rig, 104, st(1, 2, 0)), 1);
  EXPECT_EQ(issue(rig, 108, ld(3, 2, 0)), 1);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.m.memory.read_word(kData), reversed(0x55));
  EXPECT_EQ(rig.reg(3), 0x55u);
  const std::string trace = rig.trace();
  EXPECT_LT(trace.find("DIR: 0x1000 ST VALOR=85"), trace.find("LD REG=3"));
  EXPECT_EQ(rig.m.cpu.completed, 4u);
}

// Misaligned accesses: the message names the address and the fetch PC (260, the instruction
// after the access), memory is not touched, the destination keeps its value, the instruction
// completes and no exception is raised (exceptions are permitted here). The instruction after
// it reads the destination: nothing stays reserved.
TEST(LoadStoreUnit, AlignmentErrors) {
  const char* half =
      "\a\aERROR: alineamiento a media palabra erroneo. Direccion: 0x%x. PC: 0x104\n";
  const char* word = "\a\aERROR: alineamiento a palabra erroneo. Direccion: 0x%x. PC: 0x104\n";
  struct Case {
    const char* name;
    InstructionWord access;
    const char* message;  // nullptr: aligned
    Address address;
    Word r3;
    Word r4;
  };
  const Word memory[2] = {0x11223344, 0x55667788};  // at 0x1000 and 0x1004
  // Aligned, little-endian: the byte at offset 3 of the memory word 0x11223344 is its first
  // byte; the double word at 0x1004 gives r3 the word at 0x1008 (zero), r4 the one at 0x1004.
  // clang-format off
  const Case cases[] = {
      {"ld.h 0x1001", ld(3, 2, 1, kHalf),   half,    0x1001, 0x5555, 0x6666             },
      {"ld 0x1002",   ld(3, 2, 2),          word,    0x1002, 0x5555, 0x6666             },
      {"ld.d 0x1002", ld(3, 2, 2, kDouble), word,    0x1002, 0x5555, 0x6666             },
      {"st.h 0x1003", st(3, 2, 3, kHalf),   half,    0x1003, 0x5555, 0x6666             },
      {"st 0x1001",   st(3, 2, 1),          word,    0x1001, 0x5555, 0x6666             },
      {"st.d 0x1006", st(3, 2, 6, kDouble), word,    0x1006, 0x5555, 0x6666             },
      {"xmem 0x1001", xmem(3, 2, 5),        word,    0x1001, 0x5555, 0x6666             },
      {"ld.b 0x1003", ld(3, 2, 3, kByte),   nullptr, 0,      0x44,   0x6666             },
      {"ld.d 0x1004", ld(3, 2, 4, kDouble), nullptr, 0,      0,      reversed(memory[1])},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config::ConfigRecord r = test::engine_config(true);
    r.control_register &= ~config::kExceptionsInhibitedBit;
    Rig rig{r};
    rig.load(kStart, {c.access, rri(Form::or_imm, 6, 3, 0), kStop});
    rig.m.memory.memory_write_direct(kData, memory, 2);
    rig.set(2, kData);
    rig.set(3, 0x5555);
    rig.set(4, 0x6666);
    rig.set(5, 1);
    rig.set(1, 0x1111);
    EXPECT_EQ(rig.run(), StopCode::end);
    char expected[128] = "";
    if (c.message != nullptr) std::snprintf(expected, sizeof expected, c.message, c.address);
    EXPECT_EQ(rig.alarms(), expected);
    EXPECT_EQ(rig.out(), "");
    EXPECT_EQ(rig.reg(3), c.r3);
    EXPECT_EQ(rig.reg(4), c.r4);
    EXPECT_EQ(rig.reg(6), c.r3);
    EXPECT_EQ(rig.reg(1), 0x1111u);  // a pair aimed at r0 would reach r1
    EXPECT_EQ(rig.m.memory.read_word(kData), memory[0]);
    EXPECT_EQ(rig.m.cpu.completed, 3u);
  }
}

// A misaligned exchange writes its rd back with the value it already holds (a misaligned load
// aims its writeback at r0): in both modes the trace names rd, and rd and memory are unchanged.
TEST(LoadStoreUnit, MisalignedExchangeKeepsItsDestination) {
  struct Case {
    InstructionWord access;
    const char* access_line;
    const char* register_line;
  };
  const Case cases[] = {
      {xmem(3, 2, 5), "DIR: 0x1001 LD REG=3 VALOR=21845", "RGTO = 3\t"},
      {ld(3, 2, 1),   "DIR: 0x1001 LD REG=0 VALOR=",      "RGTO = 0\t"},
  };
  for (const bool serial : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(serial ? "serial " : "parallel ") + c.access_line);
      Rig rig{test::engine_config(serial)};
      rig.load(kStart, {c.access, kStop});
      const Word memory = 0x11223344;
      rig.m.memory.memory_write_direct(kData, &memory, 1);
      rig.set(2, kData);
      rig.set(3, 0x5555);
      rig.set(5, 1);
      EXPECT_EQ(rig.run(), StopCode::end);
      const std::string trace = rig.trace();
      EXPECT_NE(trace.find(c.access_line), std::string::npos) << trace;
      EXPECT_NE(trace.find(c.register_line), std::string::npos) << trace;
      EXPECT_EQ(rig.reg(3), 0x5555u);
      EXPECT_EQ(rig.m.memory.read_word(kData), memory);
      EXPECT_TRUE(rig.m.cpu.register_is_free(3));
    }
  }
}

// The round trips of both byte orders, with and without a copy-back data cache. r1 = 0x11223344
// is stored at A; its bytes and halfwords are read; 0xAA is stored at A+1 and 0xBEEF at A+2; a
// pair is stored at A+8 and read back. Little-endian, memory holds register values byte-reversed
// (a double word: eight bytes reversed). Big-endian, memory holds them as they are, the byte at
// offset k is bits 8k..8k+7 of the word and the halfword at offset 2 its bits 0-15.
TEST(LoadStoreUnit, ByteOrderRoundTrips) {
  struct Case {
    const char* name;
    bool little_endian;
    Word r5;         // ld.h A+2
    Word r15;        // ld A after both partial stores
    Word memory[3];  // A, A+8, A+12 at the end
  };
  const Case cases[] = {
      {"little", true,  0x1122, 0xBEEFAA44, {0x44AAEFBE, 0xEFCDAB89, 0x67452301}},
      {"big",    false, 0x3344, 0x1122BEEF, {0x1122BEEF, 0x01234567, 0x89ABCDEF}},
  };
  for (const Case& c : cases) {
    for (const bool cached : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cached ? " with a copy-back data cache" : ""));
      config::ConfigRecord r = test::engine_config(true);
      if (!c.little_endian) r = big_endian(r);
      if (cached) r = with_dcache(r, {}, config::kCopyBack);
      Rig rig{r};
      rig.load(kStart, {st(1, 2, 0), ldu(3, 2, 0, kByte), ldu(4, 2, 3, kByte), ld(5, 2, 2, kHalf),
                        st(6, 2, 1, kByte), ld(7, 2, 0), ldu(8, 2, 1, kByte), st(9, 2, 2, kHalf),
                        ldu(10, 2, 2, kHalf), ld(15, 2, 0), st(11, 2, 8, kDouble),
                        ld(13, 2, 8, kDouble), kStop});
      rig.set(1, 0x11223344);
      rig.set(2, kData);
      rig.set(6, 0xAA);
      rig.set(9, 0xBEEF);
      rig.set(11, 0x01234567);
      rig.set(12, 0x89ABCDEF);
      EXPECT_EQ(rig.run(), StopCode::end);
      EXPECT_EQ(rig.reg(3), 0x44u);
      EXPECT_EQ(rig.reg(4), 0x11u);
      EXPECT_EQ(rig.reg(5), c.r5);
      EXPECT_EQ(rig.reg(7), 0x1122AA44u);
      EXPECT_EQ(rig.reg(8), 0xAAu);
      EXPECT_EQ(rig.reg(10), 0xBEEFu);
      EXPECT_EQ(rig.reg(15), c.r15);
      EXPECT_EQ(rig.reg(13), 0x01234567u);
      EXPECT_EQ(rig.reg(14), 0x89ABCDEFu);
      EXPECT_EQ(rig.m.dcache.dcache_peek(kData), c.memory[0]);
      EXPECT_EQ(rig.m.dcache.dcache_peek(kData + 8), c.memory[1]);
      EXPECT_EQ(rig.m.dcache.dcache_peek(kData + 12), c.memory[2]);
      EXPECT_EQ(rig.alarms(), "");
    }
  }
}

// xmem gives rd the old word and leaves rd's value in memory, in main memory too whatever the
// cache. Main memory is locked for the data side exactly while the exchange is under way.
TEST(LoadStoreUnit, ExchangeSwapsUnderTheMemoryLock) {
  struct Case {
    const char* name;
    bool cached;
    std::uint8_t policy;
  };
  const Case cases[] = {
      {"no data cache", false, 0                    },
      {"write-through", true,  config::kWriteThrough},
      {"copy-back",     true,  config::kCopyBack    },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config::ConfigRecord r = test::engine_config(true);
    if (c.cached) r = with_dcache(r, {}, c.policy);
    Rig rig{r};
    rig.load(kStart, {xmem(3, 2, 0), kStop});
    rig.set(2, kData);
    rig.set(3, 0x77);
    const Word old = 0xAABBCCDD;
    rig.m.memory.memory_write_direct(kData, &old, 1);
    unsigned locked_cycles = 0;
    StopCode code = StopCode::cycle;
    while (code != StopCode::end) {
      code = sim::run_step(rig.m);
      const bool locked = memory_locked(rig.m.memory);
      EXPECT_EQ(locked, rig.m.units.load_store.access_in_progress()) << rig.m.cpu.cycle;
      if (locked) ++locked_cycles;
    }
    EXPECT_GE(locked_cycles, 2u);  // the read, then the write in a later cycle
    EXPECT_EQ(rig.reg(3), reversed(old));
    EXPECT_EQ(rig.m.memory.read_word(kData), reversed(0x77));
    EXPECT_EQ(rig.m.dcache.dcache_peek(kData), reversed(0x77));
    EXPECT_TRUE(rig.m.cpu.register_is_free(3));
  }
}

// A squash takes a load out of the queue and frees its registers, the pair of a double word
// too. A load whose access is under way frees its register at once; its read still goes to
// memory, but nothing is written back.
TEST(LoadStoreUnit, CancelOfAQueuedLoadAndOfAnAccessUnderWay) {
  Rig rig{test::engine_config(true, 5)};
  rig.load(kStart, {kStop});
  rig.set(2, kData);
  rig.set(3, 0x33);
  sim::LoadStoreUnit& unit = rig.m.units.load_store;
  // What the squash does beside the cancel: the instruction leaves the history.
  const auto squash = [&](Address address) {
    const int answer = unit.cancel(rig.m, address);
    sim::history_remove(rig.m, address);
    return answer;
  };
  EXPECT_EQ(issue(rig, 100, ld(4, 2, 0, kDouble)), 1);
  EXPECT_FALSE(rig.m.cpu.register_is_free(5));
  EXPECT_EQ(squash(100), 0);
  EXPECT_TRUE(rig.m.cpu.register_is_free(4));
  EXPECT_TRUE(rig.m.cpu.register_is_free(5));
  EXPECT_FALSE(unit.busy());

  EXPECT_EQ(issue(rig, 104, ld(3, 2, 0)), 1);
  sim::run_step(rig.m);
  ASSERT_TRUE(unit.access_in_progress());
  EXPECT_EQ(squash(104), 0);
  EXPECT_TRUE(rig.m.cpu.register_is_free(3));
  // A younger instruction may take r3 now; the abandoned access never gives it back again.
  rig.m.cpu.reserve_register(3);
  unit.cancel(rig.m, 104);
  EXPECT_FALSE(rig.m.cpu.register_is_free(3));
  rig.m.cpu.release_register(3);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_FALSE(unit.busy());
  EXPECT_EQ(rig.reg(3), 0x33u);
  const std::string trace = rig.trace();
  EXPECT_NE(trace.find("MEMORIA(salida) LECTURA\tDIR = 4096"), std::string::npos);
  EXPECT_EQ(trace.find("WR_BCK(entrada)\tDIR = 104"), std::string::npos);
  EXPECT_EQ(trace.find("LD REG=3"), std::string::npos);
}

// A purge empties the queue; the access under way runs to its end and is never written back.
TEST(LoadStoreUnit, PurgeLetsTheAccessUnderWayEndUnseen) {
  Rig rig{test::engine_config(true, 5)};
  rig.load(kStart, {kStop});
  rig.set(2, kData);
  rig.set(3, 0x33);
  rig.set(4, 0x44);
  sim::LoadStoreUnit& unit = rig.m.units.load_store;
  EXPECT_EQ(issue(rig, 100, ld(3, 2, 0)), 1);
  EXPECT_EQ(issue(rig, 104, ld(4, 2, 4)), 1);
  sim::run_step(rig.m);
  ASSERT_TRUE(unit.access_in_progress());
  // What purge_all does around it: empty history and scoreboard.
  unit.purge(rig.m);
  rig.m.history.clear();
  rig.m.cpu.clear_reservations();
  EXPECT_EQ(unit.queued(), 0u);
  EXPECT_TRUE(unit.busy());
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_FALSE(unit.busy());
  EXPECT_EQ(rig.reg(3), 0x33u);
  EXPECT_EQ(rig.reg(4), 0x44u);
  EXPECT_EQ(rig.trace().find("LD REG"), std::string::npos);
}

// A byte store merges into the memory word it belongs to. Here the word store just before it,
// to the same word, still waits in the memory queue behind a write to the same module (access
// time 10, two modules: 0x1000 and 0x1010 are both in module 0) when the byte store starts, and
// the write-through data cache does not hold the word. The byte store waits for that write
// instead of merging into the old word, so neither store is lost.
TEST(LoadStoreUnit, AByteStoreWaitsForAWriteOfItsWordStillInTheMemoryQueue) {
  config::ConfigRecord r = with_dcache(test::engine_config(true, 10), {});
  r.mem_interleave = 2;
  Rig rig{r};
  rig.load(kStart, {kStop});
  rig.set(1, 0x11223344);
  rig.set(2, kData);
  rig.set(3, 0x99);
  rig.set(6, 0xAA);
  sim::LoadStoreUnit& unit = rig.m.units.load_store;
  EXPECT_EQ(issue(rig, 100, st(3, 2, 0x10)), 1);
  EXPECT_EQ(issue(rig, 104, st(1, 2, 0)), 1);
  EXPECT_EQ(issue(rig, 108, st(6, 2, 1, kByte)), 1);
  while (unit.queued() != 0) sim::run_step(rig.m);
  // The byte store started in this cycle while the word store's write is still queued, so it
  // waits.
  EXPECT_EQ(rig.m.memory.queued(), 1u);
  EXPECT_TRUE(unit.access_in_progress());
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.m.memory.read_word(kData), 0x44AA2211u);
  EXPECT_EQ(rig.m.memory.read_word(kData + 0x10), reversed(0x99));
}

// Summing 1,000 words twice (then storing the sum below the array) gives the same sum with
// every data cache, and the misses the geometry predicts. The array fills 0x10000..0x10F9F:
// 250 blocks of 16 bytes, 125 of 32, 63 of 64. A cache smaller than the array keeps none of
// it for the second pass (direct placement maps it round the cache; LRU replacement over a
// cyclic walk longer than the cache, or than a set's ways, always replaces the block needed
// next), so every block misses twice; a cache of 4096 bytes keeps it all and the second pass
// only hits. The store misses everywhere: 0x0F00 lies in no block read.
TEST(LoadStoreUnit, ArraySumUnderEveryDataCache) {
  using test::CacheShape;
  struct Case {
    const char* name;
    bool cached;
    CacheShape shape;
    std::uint8_t policy;
    bool icache;
    Word read_misses;
  };
  const std::uint8_t wt = config::kWriteThrough, cb = config::kCopyBack;
  const std::uint8_t direct = config::kDirect, associative = config::kFullyAssociative,
                     set = config::kSetAssociative;
  const Case cases[] = {
      {"none",                 false, {},                      0,  false, 0  },
      {"direct 8x16 wt",       true,  {direct, 8, 16, 1, 1},   wt, false, 500},
      {"direct 256x16 cb",     true,  {direct, 256, 16, 1, 1}, cb, true,  250},
      {"associative 32x64 wt", true,  {associative, 32, 64},   wt, true,  126},
      {"associative 64x64 cb", true,  {associative, 64, 64},   cb, false, 63 },
      {"4-way 64x32 cb",       true,  {set, 64, 32, 1, 4},     cb, true,  250},
      {"2-way 128x32 wt",      true,  {set, 128, 32, 2, 2},    wt, false, 125},
  };
  const InstructionWord outer = rri(Form::or_imm, 3, 0, 1000);
  const std::vector<Word> program = {
      rri(Form::or_imm, 7, 0, 2),               // 256: two passes
      rri(Form::or_imm, 4, 0, 0),               // 260: the sum
      outer,                                    // 264: 1,000 words
      rri(Form::or_imm, 2, 0, 1) | (1u << 26),  // 268: or.u: the array at 0x10000
      ld(5, 2, 0),                              // 272
      rrr(Form::addu_reg, 4, 4, 5),             // 276
      rri(Form::addu_imm, 2, 2, 4),             // 280
      rri(Form::subu_imm, 3, 3, 1),             // 284
      rrr(Form::cmp_reg, 6, 3, 0),              // 288
      bb(Form::bb0, 2, 6, -5),                  // 292: back to 272 while r3 is not 0
      rri(Form::subu_imm, 7, 7, 1),             // 296
      rrr(Form::cmp_reg, 6, 7, 0),              // 300
      bb(Form::bb0, 2, 6, -10),                 // 304: back to 264 for the second pass
      st(4, 0, 0x0F00),                         // 308
      kStop,                                    // 312
  };
  std::vector<Word> array(1000);
  for (Word i = 0; i < 1000; ++i) array[i] = reversed(i + 1);  // as procasm places "data i+1"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config::ConfigRecord r = test::engine_config(true);
    if (c.cached) r = with_dcache(r, c.shape, c.policy);
    if (c.icache) test::add_icache(r, {});
    Rig rig{r};
    rig.m.trace.toggle();  // off: a long run
    rig.load(kStart, program);
    rig.m.memory.memory_load_words(0x10000, array.data(), array.size());
    EXPECT_EQ(rig.run(1000000), StopCode::end);
    EXPECT_EQ(rig.reg(4), 1001000u);
    EXPECT_EQ(rig.m.dcache.dcache_peek(0x0F00), reversed(1001000));
    const sim::DcacheCounters& n = rig.m.dcache.counters;
    if (!c.cached) {
      EXPECT_EQ(n.accesses, 0u);
      continue;
    }
    EXPECT_EQ(n.read_accesses, 2000u);
    EXPECT_EQ(n.read_misses, c.read_misses);
    EXPECT_EQ(n.write_accesses, 1u);
    EXPECT_EQ(n.write_misses, 1u);
    EXPECT_EQ(n.accesses, 2001u);
    EXPECT_EQ(n.misses, c.read_misses + 1);
  }
}
