// The program loader: header, label table and code image, and every way a file can be wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "isa/program_file.hpp"
#include "sim/console/program_loader.hpp"
#include "support/test_support.hpp"

using console::LabelTable;

namespace {

// Builds a program file in memory: labels and words in the order they are added.
struct ProgramBytes {
  isa::ProgramHeader header{256, 260, 0, 0};
  std::vector<unsigned char> labels;
  std::vector<unsigned char> code;

  ProgramBytes& label(const std::string& name, std::uint32_t value) {
    labels.insert(labels.end(), name.begin(), name.end());
    labels.push_back(0);
    word_into(labels, value);
    return *this;
  }
  ProgramBytes& word(std::uint32_t w) {
    word_into(code, w);
    return *this;
  }
  std::vector<unsigned char> bytes(long code_size = -1, long table_size = -1) const {
    isa::ProgramHeader h = header;
    h.code_size = static_cast<std::uint32_t>(code_size >= 0 ? code_size : code.size());
    h.label_table_size = static_cast<std::uint32_t>(table_size >= 0 ? table_size : labels.size());
    unsigned char head[isa::kProgramHeaderBytes];
    isa::encode_header(h, head);
    std::vector<unsigned char> out(sizeof head + labels.size() + code.size());
    std::copy(head, head + sizeof head, out.begin());
    std::copy(labels.begin(), labels.end(), out.begin() + sizeof head);
    std::copy(code.begin(), code.end(), out.begin() + sizeof head + labels.size());
    return out;
  }
  static void word_into(std::vector<unsigned char>& v, std::uint32_t w) {
    unsigned char b[4];
    isa::put_le32(b, w);
    // Byte by byte: GCC 12 takes a four-byte range insert for an overflow when it inlines it at
    // link time.
    for (const unsigned char c : b) v.push_back(c);
  }
};

class Loader : public ::testing::Test {
 protected:
  // Loads the bytes as a file; what the loader printed.
  std::string load(const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return test::capture([&](std::FILE* out) {
      loaded = console::load_program(path.c_str(), machine, labels, out);
    });
  }

  // Each test has its own file: CTest runs the cases of this fixture in parallel.
  std::string path = ::testing::TempDir() + "loader_test_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  sim::Machine machine{test::test_config()};
  LabelTable labels;
  bool loaded = false;
};

}  // namespace

TEST_F(Loader, LoadsWordsLabelsAndEntry) {
  ProgramBytes p;
  p.label("b", 1).label("a", 2).label("B", 3).label("same2", 256).label("same1", 256);
  p.word(0x5820000A).word(0xFFFFFFFF).word(0x12345678);
  EXPECT_EQ(load(p.bytes()), "");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(machine.cpu.get_pc(), 260u);
  EXPECT_EQ(machine.memory.read_word(256), 0x5820000Au);
  EXPECT_EQ(machine.memory.read_word(264), 0x12345678u);
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(labels[0].name, "B");
  EXPECT_EQ(labels[1].name, "a");
  EXPECT_EQ(labels[2].name, "b");
  EXPECT_EQ(labels.find_label_by_name("A"), nullptr);
  EXPECT_EQ(labels.find_label_by_name("a")->value, 2u);
  EXPECT_EQ(labels.find_label_by_name("same2")->value, 256u);
  EXPECT_EQ(labels.find_label_by_address(256)->name, "same1");
  EXPECT_EQ(labels.find_label_by_address(4), nullptr);
}

TEST_F(Loader, TheFiveMessages) {
  ProgramBytes p;
  p.label("start", 256).word(1).word(2);
  std::vector<unsigned char> header_only = p.bytes();
  header_only.resize(31);
  std::vector<unsigned char> short_code = p.bytes(12);  // says 12 bytes, holds 8
  struct Case {
    std::vector<unsigned char> bytes;
    std::string message;
  };
  const Case cases[] = {
      {header_only, "\n\n\tERROR al leer la cabecera del fichero de instrucciones"},
      {p.bytes(0), "\n\n\tERROR el programa no contiene instrucciones"},
      {short_code,
       "\n\n\tERROR no se pudieron leer los 12 bytes del fichero de instrucciones"},
      {ProgramBytes().word(1).bytes(4, 0xFFFFFFF0),
       "\n\n\tERROR no se pudieron leer los 4 bytes del fichero de instrucciones"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(load(k.bytes), k.message);
    EXPECT_FALSE(loaded);
  }
  path = ::testing::TempDir() + "no/such/program.bin";
  EXPECT_EQ(test::capture([&](std::FILE* out) {
              EXPECT_FALSE(console::load_program(path.c_str(), machine, labels, out));
            }),
            "\n\n\tERROR al abrir el fichero de instrucciones " + path);
}

TEST_F(Loader, ChunksOfAShortImageAlreadyStoredStay) {
  ProgramBytes p;
  for (std::uint32_t i = 0; i < 600; ++i) p.word(i + 1);  // 2400 bytes of 4000 promised
  EXPECT_EQ(load(p.bytes(4000)),
            "\n\n\tERROR no se pudieron leer los 4000 bytes del fichero de instrucciones");
  EXPECT_EQ(machine.memory.read_word(256 + 2044), 512u);  // the first chunk of 2048 bytes
  EXPECT_EQ(machine.memory.read_word(256 + 2048), 0u);
}

TEST_F(Loader, ChunksAndAPartialLastWord) {
  ProgramBytes p;
  for (std::uint32_t i = 0; i < 1025; ++i) p.word(i + 1);  // 4100 bytes: 2048 + 2048 + 4
  p.header.load_address = 0x10000;
  load(p.bytes());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(machine.memory.read_word(0x10000 + 4096), 1025u);
  ProgramBytes q;
  q.word(7).word(0xAABBCCDD);
  load(q.bytes(7));  // the last three bytes are read but not stored
  ASSERT_TRUE(loaded);
  EXPECT_EQ(machine.memory.read_word(256), 7u);
  EXPECT_EQ(machine.memory.read_word(260), 0u);
}

TEST_F(Loader, FaultyLabelTablesOnlyShortenTheTable) {
  struct Case {
    long table_size;  // -1: the real size
    std::size_t labels;
  };
  ProgramBytes p;
  p.label("one", 1).label("two", 2);  // 8 + 8 bytes
  p.word(1);
  const Case cases[] = {
      {-1, 2}, {0, 0}, {8, 1}, {10, 1},  // a size that ends inside a name drops it
      {14, 2},                           // a size that ends inside a value keeps the label
  };
  for (const Case& k : cases) {
    labels = LabelTable();
    std::vector<unsigned char> bytes = p.bytes(-1, k.table_size);
    if (k.table_size >= 0) {
      // The code image follows the declared table: move it there.
      bytes.resize(isa::kProgramHeaderBytes + k.table_size);
      bytes.insert(bytes.end(), p.code.begin(), p.code.end());
    }
    EXPECT_EQ(load(bytes), "");
    EXPECT_TRUE(loaded);
    EXPECT_EQ(labels.size(), k.labels) << k.table_size;
    EXPECT_EQ(machine.memory.read_word(256), 1u);
  }
  // A table size past the end of the file: labels up to the end, then the image is missing.
  labels = LabelTable();
  EXPECT_EQ(load(p.bytes(4, 1000)),
            "\n\n\tERROR no se pudieron leer los 4 bytes del fichero de instrucciones");
  EXPECT_EQ(labels.size(), 2u);
}

TEST_F(Loader, AtMost1024LabelsOfAnyLength) {
  ProgramBytes p;
  for (int i = 1100; i-- > 0;) p.label(std::to_string(10000 + i).insert(0, 1, 'l'), 4 * i);
  p.word(1);
  load(p.bytes());
  ASSERT_TRUE(loaded);
  ASSERT_EQ(labels.size(), 1024u);
  EXPECT_EQ(labels[0].name, "l10076");  // the first 1024 in file order, sorted
  EXPECT_EQ(labels.find_label_by_name("l10075"), nullptr);

  ProgramBytes q;
  const std::string long_name(5000, 'x');
  q.label(long_name, 256).label("y", 4).word(1);
  labels = LabelTable();
  load(q.bytes());
  ASSERT_TRUE(loaded);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels.find_label_by_name(long_name)->value, 256u);
}
