// Register access, the scoreboard and the flags of the processor state.
#include "sim/core/processor_state.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/test_support.hpp"

using sim::ProcessorState;
using sim::Word;

TEST(ProcessorState, RegisterNumbersWidthsAndR0) {
  sim::Trace trace;
  ProcessorState cpu{trace};
  // ab supplies up to two words; a width 1 write uses only the first.
  const Word ab[2] = {0xA, 0xB};
  // Register 0 ignores writes and still reads 0.
  cpu.write_register(0, 1, ab);
  EXPECT_EQ(cpu.reg(0), 0u);
  cpu.write_register(31, 2, ab);  // the partner of r31 is r0, which stays 0
  EXPECT_EQ(cpu.reg(31), 0xAu);
  EXPECT_EQ(cpu.reg(0), 0u);
  cpu.write_register(32, 2, ab);  // the control register is written alone
  EXPECT_EQ(cpu.control(), 0xAu);
  // The second word is not carried into r1 either.
  EXPECT_EQ(cpu.reg(1), 0u);
  const Word c = 0xC;
  cpu.write_register(40, 1, &c);  // above 32: r31
  EXPECT_EQ(cpu.reg(31), 0xCu);
  const Word d = 0xD;
  cpu.write_register(static_cast<unsigned>(-1), 1, &d);  // -1 is 255: r31
  EXPECT_EQ(cpu.reg(31), 0xDu);
  cpu.write_register(256 + 5, 1, &d);  // taken as 8 bits: r5
  EXPECT_EQ(cpu.reg(5), 0xDu);
  cpu.write_register(7, 3, &d);  // no such width: nothing written
  EXPECT_EQ(cpu.reg(7), 0u);

  // out starts at 1, so any element a read leaves alone can be seen.
  Word out[2] = {1, 1};
  // Reads map register numbers as writes do: 200 reaches r31, which holds 0xD.
  cpu.read_register(200, 1, out);
  EXPECT_EQ(out[0], 0xDu);
  cpu.read_register(31, 2, out);
  EXPECT_EQ(out[0], 0xDu);
  EXPECT_EQ(out[1], 0u);
  out[1] = 7;
  cpu.read_register(32, 2, out);  // width 1 for the control register
  EXPECT_EQ(out[0], 0xAu);
  EXPECT_EQ(out[1], 7u);
}

TEST(ProcessorState, WritesAreTracedWithTheReplacedNumber) {
  const std::string path = ::testing::TempDir() + "regto.log";
  {
    sim::Trace trace;
    ASSERT_TRUE(trace.open(path.c_str()));
    ProcessorState cpu{trace};
    const Word v = 5;
    cpu.write_register(3, 1, &v);  // trace off: no line
    trace.toggle();
    // The cycle set here is the one each trace line prints as Ciclo = 7.
    cpu.cycle = 7;
    cpu.write_register(0, 1, &v);
    // Register 99 is logged as 31, the number the write maps it to. The r0 write above is logged
    // even though its value is dropped.
    cpu.write_register(99, 1, &v);
    cpu.write_register(4, 9, &v);  // traced whatever the width
  }
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buffer, n),
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 7\n"
            "REGTO.\t\t RGTO = 31\t\t\t\tCiclo = 7\n"
            "REGTO.\t\t RGTO = 4\t\t\t\tCiclo = 7\n");
}

TEST(ProcessorState, Scoreboard) {
  sim::Trace trace;
  ProcessorState cpu{trace};
  // r0 and numbers above the control register cannot be reserved. 33 never counts as free, while
  // r0 does.
  EXPECT_FALSE(cpu.reserve_register(0));
  EXPECT_FALSE(cpu.reserve_register(33));
  EXPECT_TRUE(cpu.register_is_free(0));
  EXPECT_FALSE(cpu.register_is_free(33));
  EXPECT_TRUE(cpu.reserve_register(32));
  EXPECT_FALSE(cpu.register_is_free(32));
  // Reserving register 32 sets bit 31 of the reservations mask and nothing else.
  EXPECT_EQ(cpu.reservations, 1u << 31);
  EXPECT_TRUE(cpu.reserve_register(1));
  cpu.release_register(32);
  // Releasing one register leaves the other reservation in place.
  EXPECT_TRUE(cpu.register_is_free(32));
  EXPECT_FALSE(cpu.register_is_free(1));
  cpu.release_register(0);  // nothing to release
  cpu.clear_reservations();
  EXPECT_TRUE(cpu.register_is_free(1));
}

TEST(ProcessorState, Flags) {
  sim::Trace trace;
  ProcessorState cpu{trace};
  const Word control = 0x40000001;
  cpu.write_register(sim::kControlRegister, 1, &control);
  EXPECT_TRUE(cpu.little_endian());
  EXPECT_FALSE(cpu.exceptions_permitted());
  EXPECT_EQ(cpu.rounding_mode(), 0u);
  cpu.set_carry_flag(true);
  cpu.set_overflow_flag(true);
  // Setting the flags ORs kFlagFC and kFlagFV into the control register and leaves its other bits
  // as written.
  EXPECT_EQ(cpu.control(), 0x40000001u | sim::kFlagFC | sim::kFlagFV);
  cpu.set_carry_flag(false);
  EXPECT_FALSE(cpu.carry_flag());
  EXPECT_TRUE(cpu.overflow_flag());
  const Word rounding = 3u << 14;
  // This writes the whole control register: the rounding mode then reads 3 from the field starting
  // at bit 14, and exceptions_permitted turns true.
  cpu.write_register(sim::kControlRegister, 1, &rounding);
  EXPECT_EQ(cpu.rounding_mode(), 3u);
  EXPECT_TRUE(cpu.exceptions_permitted());
  // The cycle counter starts at 1, and none of these calls advance it.
  EXPECT_EQ(cpu.cycle, 1u);
}
