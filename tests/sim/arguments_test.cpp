// Numbers, addresses and tokens of console arguments.
#include "sim/console/arguments.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

using console::parse_address;
using console::parse_number;

TEST(ParseNumber, DecimalHexadecimalAndWhatIsIgnored) {
  // Digits are read up to the first one that does not fit, so 12abc is 12, and 0X10 is 0 because
  // only a lowercase x marks hexadecimal. A sign wraps modulo 2^32, even after the prefix as in
  // 0x-10. A repeated 0x is accepted, values past 32 bits keep their low 32 bits, and text with no
  // digit gives no value.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"12",          12                         },
      {"12abc",       12                         },
      {"0x10",        16                         },
      {"0X10",        0                          },
      {"0xffffffff",  0xFFFFFFFF                 },
      {"0xFfG",       255                        },
      {"-1",          0xFFFFFFFF                 },
      {"+7",          7                          },
      {"0x-10",       0xFFFFFFF0                 },
      {"0x0x1f",      31                         },
      {"0x",          std::nullopt               },
      {"0xg",         std::nullopt               },
      {"abc",         std::nullopt               },
      {"-",           std::nullopt               },
      {"",            std::nullopt               },
      {"0",           0                          },
      {"4294967296",  0                          },
      {"99999999999", 99999999999ull & 0xFFFFFFFF},
  };
  for (const auto& [token, value] : cases) EXPECT_EQ(parse_number(token), value) << token;
  // parse_decimal has no hexadecimal form: -3x reads -3 and wraps to 0xFFFFFFFD, and x3 has no
  // leading digit.
  EXPECT_EQ(console::parse_decimal("-3x"), 0xFFFFFFFDu);
  EXPECT_EQ(console::parse_decimal("x3"), std::nullopt);
}

TEST(ParseAddress, LabelsNumbersAndTheFailureMark) {
  console::LabelTable labels;
  labels.add("loop", 0x40);
  labels.add("_end", 0xFFFFFFFF);
  // The table is sorted after the adds and before any lookup.
  labels.sort();
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
    const char* printed;
  };
  const Case cases[] = {
      {"loop",       0x40,         ""                                },
      {"0x100",      0x100,        ""                                },
      {"256",        256,          ""                                },
      {"Loop",       std::nullopt, "\tLa etiqueta Loop no existe\n"  },
      {"loop x",     std::nullopt, "\tLa etiqueta loop x no existe\n"},
      {"_end",       std::nullopt, ""                                }, // a label whose value is the failure mark
      {"0xffffffff", std::nullopt, ""                                },
      {"-1",         std::nullopt, ""                                },
      {"*",          std::nullopt, "\tError de sintaxis\n"           },
      {"\351t",      std::nullopt, "\tError de sintaxis\n"           }, // only ASCII letters start a label
  };
  // Each case checks both what parse_address prints to the stream and the value it returns. Label
  // names are matched with case, and the whole text, blank included, is the name. 0xFFFFFFFF,
  // whether reached by a label, a hexadecimal number or -1, gives no value and prints nothing.
  for (const Case& k : cases) {
    std::optional<std::uint32_t> value;
    EXPECT_EQ(test::capture([&](std::FILE* f) { value = parse_address(k.text, labels, f); }),
              k.printed)
        << k.text;
    EXPECT_EQ(value, k.value) << k.text;
  }
}

TEST(SplitTokens, BlanksAndTabsOnly) {
  // Only blanks and tabs separate tokens, so the carriage return stays in the last token. Leading
  // and trailing separators add no empty tokens.
  const auto tokens = console::split_tokens(" \ta\tbb  c\r ");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0], "a");
  EXPECT_EQ(tokens[1], "bb");
  EXPECT_EQ(tokens[2], "c\r");
}
