// Randomized inputs: arbitrary bytes as configuration and program files, arbitrary console
// lines. Nothing may crash or trip a sanitizer, and every failure is one of the known messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/config_loader.hpp"
#include "isa/program_file.hpp"
#include "sim/console/console.hpp"
#include "sim/console/program_loader.hpp"
#include "sim/pipeline/interrupt.hpp"
#include "support/test_support.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Every random choice comes from one seeded mt19937, so a seed always gives the same files and
// lines. Each method's output depends on how many draws the earlier calls used, so changing the
// order of calls changes everything after.
class Fuzzer {
 public:
  explicit Fuzzer(unsigned seed) : random_(seed) {}

  // Uniform in [0, n-1], so n must be at least 1; for example, below(4) yields 0, 1, 2 or 3.
  unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  bool one_in(unsigned n) { return below(n) == 0; }
  std::uint32_t any_word() { return std::uniform_int_distribution<std::uint32_t>()(random_); }
  // Small values most of the time, so that checks pass often enough to reach later ones.
  std::uint32_t field() {
    // Each case is one draw in four. Case 0 gives any 32-bit word, case 1 a power of two from 1 to
    // 16384 (below(15) is 0..14), and the other two cases a value from 0 to 19.
    switch (below(4)) {
      case 0:
        return any_word();
      case 1:
        return 1u << below(15);
      default:
        return below(20);
    }
  }

  // Starts from test::dcache_config and redraws most fields. The data cache's own fields are
  // redrawn only one time in two and otherwise keep the base record's values. The record is then
  // encoded with record_to_file_bytes and sometimes damaged.
  Bytes config_bytes() {
    config::ConfigRecord r = test::dcache_config();
    r.mem_access_time = static_cast<std::uint8_t>(field());
    r.mem_interleave = static_cast<std::uint8_t>(field());
    r.icache_enabled = static_cast<std::uint8_t>(below(2));
    r.icache_access_time = static_cast<std::uint8_t>(field());
    r.icache_placement = static_cast<std::uint8_t>(below(5));
    r.icache_blocks = field();
    r.icache_block_bytes = field();
    r.icache_blocks_per_set = field();
    r.dcache_enabled = static_cast<std::uint8_t>(below(3));
    if (one_in(2)) {
      r.dcache_access_time = static_cast<std::uint8_t>(field());
      r.dcache_placement = static_cast<std::uint8_t>(below(5));
      r.dcache_write_policy = static_cast<std::uint8_t>(below(4));
      r.dcache_blocks = field();
      r.dcache_block_bytes = field();
      r.dcache_blocks_per_set = field();
    }
    r.control_register = any_word();
    r.serial_mode = static_cast<std::uint8_t>(below(2));
    for (auto& f : r.register_formats) f = static_cast<std::uint8_t>(below(6));
    unsigned char file[config::kConfigRecordBytes];
    config::record_to_file_bytes(r, file);
    Bytes bytes(file, file + sizeof file);
    // One time in four a single byte is overwritten after encoding, so the loader also sees files
    // the encoder never writes.
    if (one_in(4))
      bytes[below(static_cast<unsigned>(bytes.size()))] = static_cast<unsigned char>(below(256));
    // One time in eight the file is resized to 0..139 bytes, which truncates it or pads it with
    // zeros.
    if (one_in(8)) bytes.resize(below(140));
    return bytes;
  }

  // Lays out the header, then the label table, then the code. There are up to five labels, each up
  // to eleven name bytes (mostly 'a' to 'd'), a zero byte and a word. Half of those words are an
  // aligned address from 256 to 284. Up to 39 code words follow, about a third of them the fixed
  // word 0x5820000A.
  Bytes program_bytes() {
    Bytes labels;
    for (unsigned n = below(6); n > 0; --n) {
      for (unsigned k = below(12); k > 0; --k)
        labels.push_back(static_cast<unsigned char>(one_in(8) ? below(256) : 'a' + below(4)));
      labels.push_back(0);
      append_word(labels, one_in(2) ? 256 + 4 * below(8) : any_word());
    }
    Bytes code;
    for (unsigned n = below(40); n > 0; --n) append_word(code, one_in(3) ? 0x5820000A : any_word());
    isa::ProgramHeader h;
    h.load_address = one_in(4) ? any_word() : 256;
    h.entry_address = one_in(4) ? any_word() : 256;
    // Both sizes match the bytes actually appended except one time in four, when field() replaces
    // them. The loader's checks therefore meet both consistent and inconsistent headers.
    h.code_size = one_in(4) ? field() : static_cast<std::uint32_t>(code.size());
    h.label_table_size = one_in(4) ? field() : static_cast<std::uint32_t>(labels.size());
    unsigned char header[isa::kProgramHeaderBytes];
    isa::encode_header(h, header);
    Bytes bytes(header, header + sizeof header);
    bytes.resize(bytes.size() + labels.size() + code.size());
    // Labels start right at kProgramHeaderBytes and code starts right after the last label byte.
    std::copy(labels.begin(), labels.end(), bytes.begin() + isa::kProgramHeaderBytes);
    std::copy(code.begin(), code.end(), bytes.begin() + isa::kProgramHeaderBytes + labels.size());
    // One time in five the file is cut to 0..size bytes; the +1 lets the full length be drawn as
    // well.
    if (one_in(5)) bytes.resize(below(static_cast<unsigned>(bytes.size()) + 1));
    return bytes;
  }

  // A command letter and up to three arguments; counts stay small so a listing stays short.
  std::string console_line() {
    // One line in ten is up to fifteen arbitrary bytes, which may include zero bytes and newlines.
    if (one_in(10)) {
      std::string junk;
      for (unsigned n = below(16); n > 0; --n) junk.push_back(static_cast<char>(below(256)));
      return junk;
    }
    // sizeof - 1 leaves out the terminating zero. The set holds upper- and lower-case letters,
    // letters outside the command set, a digit, a space and a tab.
    static const char kLetters[] = "QHRDPETVISBLCqhrdpetvisblcZ?0 \t";
    std::string line(1, kLetters[below(sizeof kLetters - 1)]);
    const unsigned arguments = below(4);
    for (unsigned i = 0; i < arguments; ++i) {
      // The separator is a tab one time in six. Otherwise it is two spaces one time in five, which
      // is 1/6 of all separators, and a single space the rest of the time.
      line += one_in(6) ? "\t" : one_in(5) ? "  " : " ";
      line += i == 0 ? first_argument() : small_argument();
    }
    return line;
  }

 private:
  // Appends the four bytes isa::put_le32 writes for w.
  static void append_word(Bytes& bytes, std::uint32_t w) {
    unsigned char b[4];
    isa::put_le32(b, w);
    bytes.insert(bytes.end(), b, b + 4);
  }

  // Four equally likely kinds: a fixed word (signs, names, malformed or boundary numbers), a
  // decimal below 300, any word in hex, or an aligned address from 256 to 316.
  std::string first_argument() {
    static const char* const kWords[] = {"c",  "C",  "+",    "-",          "*",
                                         "+a", "a",  "aa",   "nolabel",    "_x",
                                         "0x", "-1", "0X10", "0xffffffff", "12abc"};
    switch (below(4)) {
      case 0:
        return kWords[below(std::size(kWords))];
      case 1:
        return std::to_string(below(300));
      case 2: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", any_word());
        return hex;
      }
      default:
        return std::to_string(256 + 4 * below(16));
    }
  }

  // Later arguments are a decimal below 40 half the time, else one of the fixed words.
  std::string small_argument() {
    static const char* const kWords[] = {"a", "x", "0x1f", "-3", "0X10", "+", "aa", "9z"};
    return one_in(2) ? std::to_string(below(40)) : kWords[below(std::size(kWords))];
  }

  std::mt19937 random_;
};

// E and T run the random program, which may never reach its end, so a run gets a bound. In
// process a pending keyboard interrupt stops it after its first cycle; a whole procsim gets a
// short T instead of any line that could run (a random line may hold several lines).
constexpr char kBoundedRun[] = "T 30";

// Splits on '\n' and swaps each line whose first non-blank character is E, e, T or t for
// kBoundedRun. Because the loop runs while start <= size, the segment after the last newline is
// emitted too. "E" gives "T 30\n", "E\n" gives "T 30\n\n", and "" gives "\n".
std::string with_bounded_runs(const std::string& text) {
  std::string result;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(" \t");
    // strchr also matches the string's terminating zero, so without the second test a line whose
    // first non-blank byte is zero would count as a run.
    const bool runs = first != std::string::npos && std::strchr("EeTt", line[first]) != nullptr &&
                      line[first] != '\0';
    result += (runs ? std::string(kBoundedRun) : line) + "\n";
    start = end + 1;
  }
  return result;
}

// Requires room for both ends without overlap. For example, prefix "ab" and suffix "ba" do not
// match "aba".
bool starts_and_ends(const std::string& text, const std::string& prefix,
                     const std::string& suffix) {
  return text.size() >= prefix.size() + suffix.size() &&
         text.compare(0, prefix.size(), prefix) == 0 &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The accepted outputs of a refused configuration: an exact match with one of the fixed texts, or
// the one message whose middle holds a varying number.
bool known_config_message(const std::string& m) {
  static const char* const kFixed[] = {
      "\n\n\tERROR no se pudo leer los datos del archivo de configuraci\363n",
      "El fichero de configuracion no es valido\n",
      "\tEl numero de bytes por bloque debe ser multiplo de tamano de la palabra\n",
      "\tEl numero de bytes por bloque debe ser mayor o igual que 8\n",
      "\tEl numero de bytes por bloque debe ser menor que 8192\n",
      "\tEl tama\361o de la cache debe ser menor que 8192 bytes\n",
      "\tEl numero de bytes por bloque debe ser potencia de dos\n",
      "\tEl numero de bloques debe ser potencia de dos\n",
      "\tEl tiempo de acceso de la cache debe ser menor que 5 ciclos\n",
      "\tEl numero de bloques por conjunto debe ser potencia de dos\n",
      "\tNo se ha establecido la politica de ubicaci'on de la cache de datos\n",
      "\tNo se ha establecido la politica de escritura de la cache de datos\n"};
  for (const char* fixed : kFixed) {
    if (m == fixed) return true;
  }
  return starts_and_ends(m, "\tEl numero de bloques por conjunto debe ser menor que ",
                         " bloques\n");
}

// The accepted outputs of a refused program file; the last form carries a byte count between its
// fixed ends.
bool known_loader_message(const std::string& m) {
  return m == "\n\n\tERROR al leer la cabecera del fichero de instrucciones" ||
         m == "\n\n\tERROR al leer el fichero de instrucciones" ||
         m == "\n\n\tERROR el programa no contiene instrucciones" ||
         starts_and_ends(m, "\n\n\tERROR no se pudieron leer los ",
                         " bytes del fichero de instrucciones");
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::remove(path.c_str());  // rewriting by truncation would make the file system flush each time
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Each of the 1500 runs writes a random configuration and captures what loading it prints. A
// refused record must print a known message and ends the run. An accepted one must print nothing
// and gets a machine and a random program. If that program loads, 40 random console lines and a
// final bounded run follow.
TEST(Fuzz, FilesAndConsoleLinesInProcess) {
  Fuzzer fuzz(88110);
  const std::string config_path = ::testing::TempDir() + "fuzz.cfg";
  const std::string program_path = ::testing::TempDir() + "fuzz.bin";
  int machines = 0;
  int programs = 0;
  for (int run = 0; run < 1500; ++run) {
    write_bytes(config_path, fuzz.config_bytes());
    std::optional<config::ConfigRecord> record;
    const std::string config_message =
        test::capture([&](std::FILE* f) { record = config::load_config(config_path.c_str(), f); });
    if (!record) {
      EXPECT_TRUE(known_config_message(config_message)) << config_message;
      continue;
    }
    EXPECT_EQ(config_message, "");
    ++machines;
    // A fresh machine and label table each run, so no state carries over between runs.
    sim::Machine machine{*record};
    console::LabelTable labels;
    write_bytes(program_path, fuzz.program_bytes());
    bool loaded = false;
    try {
      const std::string loader_message = test::capture([&](std::FILE* f) {
        loaded = console::load_program(program_path.c_str(), machine, labels, f);
      });
      if (!loaded) {
        EXPECT_TRUE(known_loader_message(loader_message)) << loader_message;
        continue;
      }
      EXPECT_EQ(loader_message, "");
      ++programs;
      // Scratch streams for the reader and the console; nothing is written to in here.
      std::FILE* in = std::tmpfile();
      std::FILE* out = std::tmpfile();
      console::LineReader reader(in, out);
      // The last argument is drawn at random, each way one run in two.
      console::Console console(machine, labels, reader, out, fuzz.one_in(2));
      for (int n = 0; n < 40; ++n) {
        const std::string line = fuzz.console_line();
        sim::interrupt_flag = 1;  // any line may run: a blank one repeats the last command
        console.execute_line(line);
        if (n % 10 == 0) std::rewind(out);  // keep the scratch output small
      }
      // Cleared so that the final T 30 is not stopped by a pending interrupt after its first
      // cycle.
      sim::interrupt_flag = 0;
      console.execute_line(kBoundedRun);
      std::fclose(in);
      std::fclose(out);
    } catch (const sim::MemoryExhausted&) {
      // An image or I commands over more than 128 pages: the one fatal ending.
    }
  }
  // The generator must reach the console, not only the loaders' refusals.
  EXPECT_GT(machines, 300);
  // Counts only programs that loaded, so the console was really exercised that many times.
  EXPECT_GT(programs, 150);
}

// Runs the built procsim binary 30 times on random files with console input whose run lines are
// bounded. One run in three uses a configuration of 0..199 repeated 0x31 bytes instead of an
// encoded record.
TEST(Fuzz, WholeProgramEndsWithAKnownStatus) {
  Fuzzer fuzz(1991);
  const std::string dir = ::testing::TempDir() + "procsim_fuzz";
  // mkdir -p accepts an existing directory, so repeated test runs reuse it.
  ASSERT_EQ(0, std::system(("mkdir -p " + dir).c_str()));
  for (int run = 0; run < 30; ++run) {
    write_bytes(dir + "/c.cfg", run % 3 == 0 ? Bytes(fuzz.below(200), 0x31) : fuzz.config_bytes());
    write_bytes(dir + "/p.bin", fuzz.program_bytes());
    std::string input;
    for (int n = 0; n < 30; ++n) input += with_bounded_runs(fuzz.console_line());
    std::ofstream(dir + "/in", std::ios::binary) << input;
    const std::string command =
        "cd " + dir + " && timeout 60 " PROC_BIN_DIR "/procsim -c c.cfg p.bin <in >out 2>err";
    const int status = std::system(command.c_str());
    // A process killed by a signal (a crash) fails here. If the 60-second limit expires, timeout
    // exits with its own non-zero status, which fails the final check.
    ASSERT_TRUE(WIFEXITED(status)) << run;
    const int code = WEXITSTATUS(status);
    std::ifstream err_file(dir + "/err", std::ios::binary);
    const std::string err((std::istreambuf_iterator<char>(err_file)),
                          std::istreambuf_iterator<char>());
    // Sanitizer reports go to stderr, so their text there marks a failure even when the exit code
    // is 0.
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
    // Only three endings are accepted: 1 with the data-read message last, 255 with the main-memory
    // message last, or 0.
    if (code == 1) {
      EXPECT_TRUE(err.ends_with("\n ERROR en lectura de datos\n")) << err;
    } else if (code == 255) {
      EXPECT_TRUE(err.ends_with("\nERROR en asignaci\363n de memoria principal")) << err;
    } else {
      EXPECT_EQ(code, 0) << err;
    }
  }
}
