// libFuzzer target: procasm on any source text, beside a few files it may include, with options
// taken from the first byte. Every run must end with one of procasm's statuses, leave no
// temporary file in /tmp and no stray file beside the output, and a program file it writes must
// be whole: header, label table and code image exactly as long as the header says.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "asm/procasm.hpp"
#include "fuzz_support.hpp"
#include "isa/program_file.hpp"

namespace {

// The files a source may include: definitions guarded against a second inclusion, a file that
// includes itself until the include stack is full, and a macro.
const std::pair<const char*, const char*> kIncludes[] = {
    {"defs.s",   "IFNDEF DEFS\nDEFINE DEFS\nuno: data 1\ndos: data 2, 0x20\nENDIF\n"     },
    {"loop.s",   "INCLUDE loop.s\nor r1, r0, 1\n"                                        },
    {"macros.s", "SWAP: MACRO(a, b)\nor r9, r0, a\nor a, r0, b\nor b, r0, r9\nENDMACRO\n"},
};

// INCLUDE with a name that leads out of the scratch folder: left alone, so that the run reads
// only what is there (a path through /proc would feed the run gigabytes).
bool reaches_outside(std::string_view source) {
  for (std::size_t at = source.find("INCLUDE"); at != std::string_view::npos;
       at = source.find("INCLUDE", at + 1)) {
    std::size_t i = at + 7;
    while (i < source.size() && (source[i] == ' ' || source[i] == '\t' || source[i] == '\r')) ++i;
    for (; i < source.size() && source[i] != '\n' && source[i] != ' ' && source[i] != '\t'; ++i) {
      if (source[i] == '/' || (source[i] == '.' && i + 1 < source.size() && source[i + 1] == '.')) {
        return true;
      }
    }
  }
  return false;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void check_no_temporary_files() {
  const std::string pid = std::to_string(::getpid());
  if (exists("/tmp/procpp-tmp." + pid)) fuzz::finding("the preprocessed text was left in /tmp");
  for (int i = 0; i < 30; ++i) {
    if (exists("/tmp//tmp-88110-" + pid + "." + std::to_string(i))) {
      fuzz::finding("a section file was left in /tmp");
    }
  }
}

// Nothing but the source, the includes and the output itself.
void check_folder() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  names.erase("p.bin");
  std::set<std::string> expected{"prog.s"};
  for (const auto& [name, text] : kIncludes) expected.insert(name);
  if (names != expected) fuzz::finding("a stray file beside the output");
}

// Only the header is read: a "res" of a few gigabytes makes a program file of that size.
void check_program_file() {
  const std::uintmax_t size = std::filesystem::file_size("p.bin");
  if (size < isa::kProgramHeaderBytes) fuzz::finding("a program file without its header");
  unsigned char header_bytes[isa::kProgramHeaderBytes];
  std::ifstream("p.bin", std::ios::binary)
      .read(reinterpret_cast<char*>(header_bytes), sizeof header_bytes);
  const isa::ProgramHeader header = isa::decode_header(header_bytes);
  const std::uint64_t length =
      std::uint64_t{isa::kProgramHeaderBytes} + header.label_table_size + header.code_size;
  if (length != size) fuzz::finding("a program file whose header does not match its size");
  if (header.code_size == 0) fuzz::finding("a program file without code");
}

// The preprocessor and the option scanner print on the process's standard error: while procasm
// runs it goes to the null device, and the sanitizers report on a copy of the real one.
int real_stderr = -1;
int null_fd = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::scratch_folder("fuzz_procasm");
  for (const auto& [name, text] : kIncludes) fuzz::write_file(name, text);
  real_stderr = ::dup(STDERR_FILENO);
  null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(real_stderr)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned options = data[0];
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  if (reaches_outside(source)) return 0;
  fuzz::write_file("prog.s", source);
  std::filesystem::remove("p.bin");

  std::vector<std::string> words{"procasm"};
  if (options & 1) words.insert(words.end(), {"-m", "b"});
  if (options & 2) words.insert(words.end(), {"-D", "FAST"});
  if (options & 4) words.push_back("-s");
  if (options & 8) words.insert(words.end(), {"-e", (options & 16) ? "inicio" : "256"});
  const bool preprocess_only = (options & 0xE0) == 0xE0;
  if (preprocess_only) words.push_back("-p");
  words.insert(words.end(), {"-o", "p.bin", "prog.s"});
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::fflush(stderr);
  ::dup2(null_fd, STDERR_FILENO);
  const int status = assembler::run_procasm(static_cast<int>(words.size()), argv.data(),
                                            fuzz::null_output(), fuzz::null_output());
  std::fflush(stderr);
  ::dup2(real_stderr, STDERR_FILENO);
  if (status != 0 && status != 1 && status != 2 && status != 255) {
    fuzz::finding("status " + std::to_string(status));
  }
  check_no_temporary_files();
  const bool written = exists("p.bin");
  if (status != 0 && written) fuzz::finding("a failed run left an output file");
  check_folder();
  if (status == 0 && written && !preprocess_only) check_program_file();
  return 0;
}
