// What loads, stores and exchanges do with their data: decoding, alignment, and the byte order
// of bytes, halfwords and words in both modes.
#include "sim/core/memory_access.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using core::AccessKind;
using core::AccessSize;
using core::MemoryWord;

namespace {

constexpr std::uint32_t kA = 0x1000;
constexpr AccessSize kByte = AccessSize::byte;
constexpr AccessSize kHalf = AccessSize::halfword;
constexpr AccessSize kWord = AccessSize::word;
constexpr AccessSize kDouble = AccessSize::double_word;

}  // namespace

// The words are procasm's for the text in the comment (r4 the data, r2 the base, r3 the index).
TEST(MemoryAccess, DecodesEveryForm) {
  struct Case {
    std::uint32_t word;
    const char* text;
    AccessKind kind;
    AccessSize size;
    bool is_signed;
    bool write_through;
    bool indexed;
  };
  const AccessKind load = AccessKind::load, store = AccessKind::store;
  const Case cases[] = {
      {0x10820008, "ld.d r4,r2,8",     load,                 kDouble, true,  false, false},
      {0x14820008, "ld r4,r2,8",       load,                 kWord,   true,  false, false},
      {0x18820008, "ld.h r4,r2,8",     load,                 kHalf,   true,  false, false},
      {0x1C820008, "ld.b r4,r2,8",     load,                 kByte,   true,  false, false},
      {0x08820008, "ld.hu r4,r2,8",    load,                 kHalf,   false, false, false},
      {0x0C820008, "ld.bu r4,r2,8",    load,                 kByte,   false, false, false},
      {0xF0821003, "ld.d r4,r2,r3",    load,                 kDouble, true,  false, true },
      {0xF4820C03, "ld.bu r4,r2,r3",   load,                 kByte,   false, false, true },
      {0xF4820803, "ld.hu r4,r2,r3",   load,                 kHalf,   false, false, true },
      {0xF0822C03, "st.b r4,r2,r3",    store,                kByte,   false, false, true },
      {0xF0822A03, "st.h.wt r4,r2,r3", store,                kHalf,   false, true,  true },
      {0x20820008, "st.d r4,r2,8",     store,                kDouble, false, false, false},
      {0xF4820003, "xmem r4,r2,r3",    AccessKind::exchange, kWord,   false, false, true },
  };
  for (const Case& c : cases) {
    const core::MemoryAccess a = core::decode_memory_access(c.word);
    EXPECT_EQ(a.kind, c.kind) << c.text;
    EXPECT_EQ(a.size, c.size) << c.text;
    EXPECT_EQ(a.is_signed, c.is_signed) << c.text;
    EXPECT_EQ(a.write_through, c.write_through) << c.text;
    EXPECT_EQ(a.indexed, c.indexed) << c.text;
    EXPECT_EQ(a.rd, 4) << c.text;
    EXPECT_EQ(a.rs1, 2) << c.text;
    EXPECT_EQ(a.rs2, c.indexed ? 3 : 0) << c.text;
  }
}

TEST(MemoryAccess, Alignment) {
  struct Case {
    std::uint32_t address;
    AccessSize size;
    bool misaligned;
  };
  const Case cases[] = {
      {0x1003, kByte,   false},
      {0x1002, kHalf,   false},
      {0x1001, kHalf,   true },
      {0x1002, kWord,   true },
      {0x1004, kDouble, false}, // word alignment is enough for a double
  // word
      {0x1006, kDouble, true },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::misaligned(c.address, c.size), c.misaligned) << std::hex << c.address;
  }
}

// A word store of 0x11223344 leaves M = 0x44332211 in little-endian mode and M = 0x11223344 in
// big-endian mode; the loads below read that word.
TEST(MemoryAccess, LoadsOfAStoredWordInBothModes) {
  struct Case {
    bool little_endian;
    std::uint32_t address;
    AccessSize size;
    bool is_signed;
    MemoryWord expected;
  };
  const Case cases[] = {
      {true,  kA,     kWord, false, 0x11223344},
      {true,  kA,     kByte, false, 0x44      },
      {true,  kA + 3, kByte, false, 0x11      },
      {true,  kA + 2, kHalf, false, 0x1122    },
      {true,  kA,     kHalf, false, 0x3344    },
 // Big-endian: the byte at offset k is bits 8k..8k+7 of M, the halfword at offset 0 bits
  // 16-31: what a store at those places wrote.
      {false, kA,     kWord, false, 0x11223344},
      {false, kA,     kByte, false, 0x44      },
      {false, kA + 3, kByte, false, 0x11      },
      {false, kA + 2, kHalf, false, 0x3344    },
      {false, kA,     kHalf, false, 0x1122    },
  };
  for (const Case& c : cases) {
    const MemoryWord m = c.little_endian ? 0x44332211u : 0x11223344u;
    EXPECT_EQ(core::loaded_value(m, c.address, c.size, c.is_signed, c.little_endian), c.expected)
        << (c.little_endian ? "little " : "big ") << std::hex << c.address;
  }
  // Sign extension from bit 7 or bit 15, in either mode.
  EXPECT_EQ(core::loaded_value(0x00000080, kA, kByte, true, false), 0xFFFFFF80u);
  EXPECT_EQ(core::loaded_value(0x00000080, kA, kByte, false, false), 0x80u);
  EXPECT_EQ(core::loaded_value(0x80000000, kA, kHalf, true, false), 0xFFFF8000u);
  EXPECT_EQ(core::loaded_value(0x00008000, kA + 2, kByte, true, true), 0xFFFFFF80u);
}

// Every byte or halfword stored reads back as stored, and the other places of its size in the
// word keep what they held, in both modes and at every offset.
TEST(MemoryAccess, ByteAndHalfwordStoresRoundTrip) {
  const MemoryWord words[] = {0x00000000, 0x11223344, 0xFFFFFFFF, 0x80018002};
  for (const bool little_endian : {false, true}) {
    for (const AccessSize size : {kByte, kHalf}) {
      const unsigned step = size == kByte ? 1 : 2;
      for (const MemoryWord m : words) {
        for (unsigned k = 0; k < 4; k += step) {
          const MemoryWord data = 0xCAFEBEEF;
          MemoryWord stored = core::merged_store(m, kA + k, size, data, little_endian);
          if (little_endian) stored = core::convert(stored, size);
          const MemoryWord mask = size == kByte ? 0xFF : 0xFFFF;
          for (unsigned j = 0; j < 4; j += step) {
            const MemoryWord before = core::loaded_value(m, kA + j, size, false, little_endian);
            const MemoryWord after = core::loaded_value(stored, kA + j, size, false, little_endian);
            EXPECT_EQ(after, j == k ? (data & mask) : before)
                << little_endian << " size " << static_cast<int>(size) << " m " << std::hex << m
                << " at " << k << " read " << j;
          }
        }
      }
    }
  }
}

TEST(MemoryAccess, Conversions) {
  EXPECT_EQ(core::convert(0x11223344, kWord), 0x44332211u);
  EXPECT_EQ(core::convert(0x11223344, kByte), 0x44332211u);
  EXPECT_EQ(core::convert(0x11223344, kHalf), 0x22114433u);
  MemoryWord pair[2] = {0x11223344, 0x55667788};
  core::reverse_double_word(pair);
  EXPECT_EQ(pair[0], 0x88776655u);
  EXPECT_EQ(pair[1], 0x44332211u);
}
