// The values of procsim's long options: whole numbers, registers, dumps, preloads, labels.
#include "sim/console/run_options.hpp"

#include <gtest/gtest.h>

#include "sim/console/arguments.hpp"

using console::AddressText;

// parse_whole_number takes decimal with an optional sign, or hex after a lowercase "0x" with no
// sign. A negative decimal becomes its 32-bit two's complement, so "-1" gives 0xFFFFFFFF and
// "-2147483648" gives 0x80000000, while one below that fails. Trailing text, spaces, "0X" and an
// empty string all fail.
TEST(WholeNumbers, NothingMayFollowAndNothingMayOverflow) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"12",          12          },
      {"0x10",        16          },
      {"0xffffffff",  0xFFFFFFFF  },
      {"4294967295",  0xFFFFFFFF  },
      {"-1",          0xFFFFFFFF  },
      {"+7",          7           },
      {"-2147483648", 0x80000000  },
      {"-2147483649", std::nullopt},
      {"4294967296",  std::nullopt},
      {"0x100000000", std::nullopt},
      {"12abc",       std::nullopt},
      {"0X10",        std::nullopt},
      {"-0x10",       std::nullopt},
      {"0x-10",       std::nullopt},
      {"0x",          std::nullopt},
      {"",            std::nullopt},
      {"1 ",          std::nullopt},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(console::parse_whole_number(text), value) << text;
  // parse_whole_unsigned spans the full 64 bits, in decimal or in hex with uppercase digits, but
  // takes no sign; 2^64 overflows to nullopt.
  EXPECT_EQ(console::parse_whole_unsigned("18446744073709551615"), ~std::uint64_t{0});
  EXPECT_EQ(console::parse_whole_unsigned("0xFFFFFFFFFFFFFFFF"), ~std::uint64_t{0});
  EXPECT_EQ(console::parse_whole_unsigned("18446744073709551616"), std::nullopt);
  EXPECT_EQ(console::parse_whole_unsigned("-1"), std::nullopt);
}

TEST(LongOptionValues, MaxCyclesAndRegisterPresets) {
  EXPECT_EQ(console::parse_max_cycles("1"), 1u);
  EXPECT_EQ(console::parse_max_cycles("0x10"), 16u);
  EXPECT_EQ(console::parse_max_cycles("18446744073709551615"), ~std::uint64_t{0});
  // A cap of zero is rejected, as is anything the unsigned parser rejects, such as exponent
  // notation.
  for (const char* bad : {"0", "-1", "18446744073709551616", "1e6", ""}) {
    EXPECT_EQ(console::parse_max_cycles(bad), std::nullopt) << bad;
  }

  // Flattens the preset into a (number, value) pair so that EXPECT_EQ can compare it.
  const auto preset = [](const char* text) {
    const auto p = console::parse_register_preset(text);
    return p ? std::optional(std::pair(p->number, p->value)) : std::nullopt;
  };
  EXPECT_EQ(preset("r1=5"), std::pair(1u, 5u));
  EXPECT_EQ(preset("R31=-1"), std::pair(31u, 0xFFFFFFFFu));
  EXPECT_EQ(preset("r07=0x10"), std::pair(7u, 16u));
  // The register must be r or R, then 1 to 31 in decimal (a leading zero is allowed), then "="
  // with no spaces. The value follows the whole-number rules, so 2^32 fails.
  for (const char* bad : {"r0=1", "r32=1", "r=1", "r1", "r1=", "r1=x", "1=1", "r0x1=1", "r1 =1",
                          "rr1=1", "r-1=1", "r1=4294967296"}) {
    EXPECT_EQ(preset(bad), std::nullopt) << bad;
  }
}

TEST(LongOptionValues, DumpsAndLoadsTakeAddressesAsTheConsoleDoes) {
  const auto dump = console::parse_dump("suma");
  ASSERT_TRUE(dump);
  EXPECT_EQ(dump->address.label, "suma");
  EXPECT_EQ(dump->count, 20u);  // as V without a count
  const auto counted = console::parse_dump("0x200:3");
  ASSERT_TRUE(counted);
  EXPECT_TRUE(counted->address.label.empty());
  EXPECT_EQ(counted->address.number, 0x200u);
  EXPECT_EQ(counted->count, 3u);
  // A count of 8388608 is accepted and one more is not; an address of 0xffffffff or -1 is refused
  // for a dump.
  EXPECT_TRUE(console::parse_dump("_fin:8388608"));
  for (const char* bad :
       {"", ":3", "suma:", "suma:0", "suma:8388609", "0x200:3x", "200x", "*", "0xffffffff", "-1"}) {
    EXPECT_FALSE(console::parse_dump(bad)) << bad;
  }

  const auto load = console::parse_memory_preset("tabla=datos=1.bin");
  ASSERT_TRUE(load);
  EXPECT_EQ(load->address.label, "tabla");
  EXPECT_EQ(load->path, "datos=1.bin");  // only the first = separates
  // A preload needs an address and a non-empty path on either side of the first "=".
  for (const char* bad : {"tabla", "tabla=", "=f.bin", "0x10x=f.bin"}) {
    EXPECT_FALSE(console::parse_memory_preset(bad)) << bad;
  }

  console::LabelTable labels;
  labels.add("suma", 0x21C);
  labels.add("marca", 0xFFFFFFFF);
  // The table is sorted after every add and before any lookup.
  labels.sort();
  EXPECT_EQ(console::resolve_address({.label = "suma", .number = 0}, labels), 0x21Cu);
  // Label lookup is case-sensitive, and a label whose value is 0xFFFFFFFF does not resolve.
  EXPECT_EQ(console::resolve_address({.label = "Suma", .number = 0}, labels), std::nullopt);
  EXPECT_EQ(console::resolve_address({.label = "marca", .number = 0}, labels), std::nullopt);
  // With an empty label, the number is returned as it stands.
  EXPECT_EQ(console::resolve_address({.label = "", .number = 0x40}, labels), 0x40u);
}
