// Loading configuration files, the data cache checks in their order, and the display.
#include "config/config_loader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.hpp"

using namespace config;

namespace {

// Appends the name directly to TempDir() and overwrites any earlier file of that name, so each
// case name must be distinct.
std::string write_temp(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// Builds the on-disk form through record_to_file_bytes, so the tests edit bytes of a real encoded
// record.
std::vector<unsigned char> file_bytes(const ConfigRecord& r) {
  unsigned char bytes[kConfigRecordBytes];
  record_to_file_bytes(r, bytes);
  return {bytes, bytes + kConfigRecordBytes};
}

}  // namespace

TEST(CheckDcacheConfig, EachTestInItsOrder) {
  struct Case {
    std::uint32_t bytes, blocks;
    unsigned access_time;
    std::uint32_t per_set;
    unsigned placement, policy;
    const char* message;  // nullptr: accepted
  };
  // Fields left at 9 would fail the later checks, so each case shows the first failing check and
  // proves that it runs first. The order is: multiple of the word, at least 8, at most 8192 per
  // block, total size, power-of-two block bytes, power-of-two blocks, access time, blocks per set,
  // placement 1 to 3, write policy 1 to 2.
  const Case cases[] = {
      {18,   8,           1, 1, 1, 1,
       "\tEl numero de bytes por bloque debe ser multiplo de tamano de la palabra\n"                          },
      {4,    8,           9, 9, 9, 9, "\tEl numero de bytes por bloque debe ser mayor o igual que 8\n"        },
      {8196, 1,           9, 9, 9, 9, "\tEl numero de bytes por bloque debe ser menor que 8192\n"             },
      {16,   1024,        9, 9, 9, 9, "\tEl tama\361o de la cache debe ser menor que 8192 bytes\n"            },
      {12,   8,           9, 9, 9, 9, "\tEl numero de bytes por bloque debe ser potencia de dos\n"            },
      {16,   6,           9, 9, 9, 9, "\tEl numero de bloques debe ser potencia de dos\n"                     },
      {16,   0,           9, 9, 9, 9, "\tEl numero de bloques debe ser potencia de dos\n"                     },
      {16,   8,           6, 9, 9, 9, "\tEl tiempo de acceso de la cache debe ser menor que 5 ciclos\n"       },
      {16,   8,           5, 9, 1, 9, "\tEl numero de bloques por conjunto debe ser menor que 8 bloques\n"    },
      {16,   8,           5, 3, 3, 9, "\tEl numero de bloques por conjunto debe ser potencia de dos\n"        },
      {16,   8,           5, 0, 3, 9, "\tEl numero de bloques por conjunto debe ser potencia de dos\n"        },
      {16,   8,           5, 3, 0, 9,
       "\tNo se ha establecido la politica de ubicaci'on de la cache de datos\n"                              },
      {16,   8,           5, 3, 4, 9,
       "\tNo se ha establecido la politica de ubicaci'on de la cache de datos\n"                              },
      {16,   8,           5, 3, 2, 3, "\tNo se ha establecido la politica de escritura de la cache de datos\n"},
      {16,   8,           0, 8, 3, 2, nullptr                                                                 },
      {8,    1024,        5, 1, 2, 1, nullptr                                                                 }, // exactly 8192 bytes and 5 cycles pass
      {8192, 1,           1, 1, 1, 1, nullptr                                                                 },
 // The size is a 32-bit product: 2^31 blocks of 8 bytes wrap to 0 bytes, then fail as blocks.
      {8,    0x80000000u, 1, 1, 1, 1, "\tEl numero de bloques debe ser potencia de dos\n"                     },
  };
  // Each case starts from test::dcache_config and changes only the data cache fields, so any
  // message comes from those fields.
  for (const Case& k : cases) {
    ConfigRecord r = test::dcache_config();
    r.dcache_block_bytes = k.bytes;
    r.dcache_blocks = k.blocks;
    r.dcache_access_time = static_cast<std::uint8_t>(k.access_time);
    r.dcache_blocks_per_set = k.per_set;
    r.dcache_placement = static_cast<std::uint8_t>(k.placement);
    r.dcache_write_policy = static_cast<std::uint8_t>(k.policy);
    bool ok = false;
    const std::string printed =
        test::capture([&](std::FILE* f) { ok = check_dcache_config(r, f); });
    // A passing check must print nothing, and a failing one exactly one message.
    EXPECT_EQ(ok, k.message == nullptr) << k.bytes << " " << k.blocks;
    EXPECT_EQ(printed, k.message ? k.message : "") << k.bytes << " " << k.blocks;
  }
}

// is_power_of_two accepts 16384 but refuses 32768, so it is bounded as well as a power test. That
// bound is why 0x80000000 blocks fail in the wrap case above.
TEST(CheckDcacheConfig, PowersOfTwo) {
  EXPECT_FALSE(is_power_of_two(0));
  EXPECT_TRUE(is_power_of_two(1));
  EXPECT_TRUE(is_power_of_two(16384));
  EXPECT_FALSE(is_power_of_two(32768));
  EXPECT_FALSE(is_power_of_two(24));
}

TEST(LoadConfig, FailuresAndTheirMessages) {
  const ConfigRecord good = test::dcache_config();
  std::vector<unsigned char> bytes = file_bytes(good);
  std::vector<unsigned char> longer = bytes;
  longer.resize(300, 0xEE);
  std::vector<unsigned char> short_file(bytes.begin(), bytes.end() - 1);
  // Offsets 73 to 76 hold the magic characters, so byte 77 is its terminating zero. Byte 31 ends
  // the big-endian block-size word, so 12 there means 12 bytes per block.
  std::vector<unsigned char> magic_not_ended = bytes;
  magic_not_ended[77] = 'x';
  std::vector<unsigned char> bad_dcache = bytes;
  bad_dcache[31] = 12;  // 12 bytes per block
  std::vector<unsigned char> absent_dcache = bad_dcache;
  // With byte 20 zeroed, the same bad block size loads with no message.
  absent_dcache[20] = 0;  // its fields are not looked at

  struct Case {
    const char* name;
    const std::vector<unsigned char>* bytes;
    const char* message;
  };
  const Case cases[] = {
      {"good.cfg",   &bytes,           ""                                                          },
      {"longer.cfg", &longer,          ""                                                          },
      {"absent.cfg", &absent_dcache,   ""                                                          },
      {"short.cfg",  &short_file,
       "\n\n\tERROR no se pudo leer los datos del archivo de configuraci\363n"                     },
      {"magic.cfg",  &magic_not_ended, "El fichero de configuracion no es valido\n"                },
      {"dcache.cfg", &bad_dcache,      "\tEl numero de bytes por bloque debe ser potencia de dos\n"},
  };
  // Only an empty message means a record is returned, and every failure prints something.
  for (const Case& k : cases) {
    const std::string path = write_temp(k.name, *k.bytes);
    std::optional<ConfigRecord> loaded;
    const std::string printed =
        test::capture([&](std::FILE* f) { loaded = load_config(path.c_str(), f); });
    EXPECT_EQ(printed, k.message) << k.name;
    EXPECT_EQ(loaded.has_value(), *k.message == '\0') << k.name;
  }
  const std::string missing = ::testing::TempDir() + "no/such.cfg";
  const std::string printed =
      test::capture([&](std::FILE* f) { EXPECT_FALSE(load_config(missing.c_str(), f)); });
  // Both open and read errors start with two newlines and end without one, naming the path.
  EXPECT_EQ(printed, "\n\n\tERROR al abrir fichero de configuraci\363n " + missing);

  const std::string path = write_temp("fields.cfg", bytes);
  // Called without a stream, it returns a record whose words are back in host order.
  const ConfigRecord loaded = *load_config(path.c_str());
  EXPECT_EQ(loaded.dcache_block_bytes, 16u);
  EXPECT_EQ(loaded.control_register, 0x40000001u);
}

TEST(ShowConfig, TheExampleConfiguration) {
  const ConfigRecord r = test::dcache_config();
  // The third argument picks serial (true) or parallel (false) execution. The fourth is a control
  // register value from which endianness, rounding and exception settings are printed: 0x40000001
  // gives little endian, nearest and inhibited.
  EXPECT_EQ(test::capture([&](std::FILE* f) { show_config(f, r, true, r.control_register); }),
            "Ejecuci\363n Serie, Little Endian,\n"
            "Redondeo al mas proximo, Excepciones Inhibidas\n"
            "\n"
            "Memoria:\n"
            "\tT. Acceso: 5 ciclos\n"
            "\tN. Bloques: 1\n"
            "Cache de instrucciones: INHIBIDA\n"
            "Cache de datos: ACTIVADA\n"
            "\tT. Acceso: 1 ciclos\n"
            "\tN. Bloques: 8\n"
            "\tBytes/Bloque: 16\n"
            "\tPol\355tica de escritura: Write-Through\n"
            "\tPol\355tica de ubicaci\363n: Directa\n");
}

TEST(ShowConfig, LiveStateAndRecordValues) {
  ConfigRecord r = test::dcache_config();
  r.mem_access_time = 20;  // shown as stored
  r.icache_enabled = 1;
  r.icache_access_time = 2;
  r.icache_blocks = 2000;
  r.icache_block_bytes = 12;
  r.icache_placement = 3;
  r.icache_blocks_per_set = 4;
  r.dcache_write_policy = kCopyBack;
  r.dcache_placement = 7;  // unknown: nothing after the heading
  // The instruction cache lines appear only when it is enabled and are spelled without accents.
  // Placement 3 prints the blocks per set. The unknown data placement leaves its line unfinished,
  // with no newline.
  EXPECT_EQ(test::capture([&](std::FILE* f) { show_config(f, r, false, 0x3u << 14); }),
            "Ejecuci\363n Paralela, Big Endian,\n"
            "Redondeo a +inf., Excepciones Permitidas\n"
            "\n"
            "Memoria:\n"
            "\tT. Acceso: 20 ciclos\n"
            "\tN. Bloques: 1\n"
            "Cache de instrucciones: ACTIVADA\n"
            "\tT. Acceso: 2 ciclos\n"
            "\tN. Bloques: 2000\n"
            "\tBytes/Bloque: 12\n"
            "\tPolitica de ubicacion: Asociativa por conjuntos (4 bloq/conjunto)\n"
            "Cache de datos: ACTIVADA\n"
            "\tT. Acceso: 1 ciclos\n"
            "\tN. Bloques: 8\n"
            "\tBytes/Bloque: 16\n"
            "\tPol\355tica de escritura: Copy-Back\n"
            "\tPol\355tica de ubicaci\363n: ");
  const char* rounding[] = {"al mas proximo, ", "a cero, ", "a -inf., ", "a +inf., "};
  // The rounding mode is the two bits at 14 and 15: 0 nearest, 1 zero, 2 minus infinity, 3 plus
  // infinity.
  for (unsigned mode = 0; mode < 4; ++mode) {
    const std::string text =
        test::capture([&](std::FILE* f) { show_config(f, r, true, mode << 14); });
    EXPECT_NE(text.find(std::string("Redondeo ") + rounding[mode]), std::string::npos) << mode;
  }
}
