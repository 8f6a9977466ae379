// In-process runs of procasm for the tests.
#include "assemble_helper.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "asm/procasm.hpp"

namespace asm_test {
namespace fs = std::filesystem;

namespace {

// Flushes and rewinds so that everything written through the stream is read back from its start.
// The stream is closed before returning, so the caller must not use it again, and a std::tmpfile
// is removed when closed.
std::string read_stream(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string rather
// than an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Points the process's standard error at a file while it lives: the preprocessor and the option
// scanner print there, whatever stream procasm is given.
class StandardErrorToFile {
 public:
  // Duplicates descriptor 2 before replacing it, so the destructor can put the original back. The
  // flush comes first so that text already buffered for stderr reaches the old target and not the
  // file.
  explicit StandardErrorToFile(const fs::path& path) : saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  // The flush must come before the dup2 so that lines still buffered in stderr land in the file
  // and not on the restored descriptor.
  ~StandardErrorToFile() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StandardErrorToFile(const StandardErrorToFile&) = delete;
  StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;

 private:
  int saved_;
};

}  // namespace

// Splits p.bin into its parts: a header of isa::kProgramHeaderBytes bytes, then label_table_size
// bytes of entries, each a NUL-ended name followed by a 4-byte value, then the code as 4-byte
// words. For a table holding only "L\0" plus its value (6 bytes), the code starts 6 bytes after
// the header. A file shorter than the header gives nullopt.
std::optional<Program> Run::program() const {
  if (!file || file->size() < isa::kProgramHeaderBytes) return std::nullopt;
  const unsigned char* p = file->data();
  Program program;
  unsigned char header[isa::kProgramHeaderBytes];
  std::copy(p, p + isa::kProgramHeaderBytes, header);
  program.header = isa::decode_header(header);
  std::size_t at = isa::kProgramHeaderBytes;
  const std::size_t labels_end = at + program.header.label_table_size;
  while (at < labels_end && at < file->size()) {
    std::string name;
    while (at < file->size() && (*file)[at] != 0) name.push_back(static_cast<char>((*file)[at++]));
    ++at;
    // An entry cut short by the end of the file ends the table; the code loop below still starts
    // at labels_end.
    if (at + 4 > file->size()) break;
    program.labels.emplace_back(name, isa::get_le32(p + at));
    at += 4;
  }
  // Trailing bytes that do not fill a whole word are dropped.
  for (at = labels_end; at + 4 <= file->size(); at += 4)
    program.words.push_back(isa::get_le32(p + at));
  return program;
}

std::vector<std::uint32_t> Run::words() const {
  const auto p = program();
  return p ? p->words : std::vector<std::uint32_t>{};
}

// The folder name joins the process id with a per-process counter, so successive runs never share
// a folder.
Run run_in_scratch(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& files) {
  static int counter = 0;
  const fs::path dir = fs::temp_directory_path() /
                       ("asm-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  for (const auto& [name, text] : files) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  const fs::path previous = fs::current_path();
  // Moving into the folder makes the relative names (prog.s, p.bin) resolve inside it. The old
  // directory is restored before returning.
  fs::current_path(dir);

  std::vector<std::string> words{"procasm"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // Ends argv with a null pointer, as a real argv is ended.
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  // The stderr file lies beside the scratch folder, not inside it, so it is removed separately.
  const fs::path err_path = dir.string() + ".stderr";
  Run run;
  {
    const StandardErrorToFile err(err_path);
    run.status = assembler::run_procasm(static_cast<int>(words.size()), argv.data(), out, stderr);
  }
  run.out = read_stream(out);
  run.err = read_file(err_path);
  fs::remove(err_path);
  // This check runs while the scratch folder is still the current directory, so p.bin is looked up
  // inside it.
  if (fs::exists("p.bin")) {
    const std::string bytes = read_file("p.bin");
    run.file.emplace(bytes.begin(), bytes.end());
  }
  fs::current_path(previous);
  fs::remove_all(dir);
  return run;
}

// The options go first. "prog.s" is placed last because the last operand is the one taken as the
// source.
Run assemble(const std::string& source, const std::vector<std::string>& options) {
  std::vector<std::string> args = options;
  args.insert(args.end(), {"-o", "p.bin", "prog.s"});
  return run_in_scratch(args, {
                                  {"prog.s", source}
  });
}

std::vector<std::string> leftover_temp_files() {
  const std::string pid = std::to_string(::getpid());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("/tmp")) {
    const std::string name = entry.path().filename().string();
    if (name == "procpp-tmp." + pid || name.starts_with("procpp-tmp." + pid + ".") ||
        name.starts_with("tmp-88110-" + pid + ".")) {
      names.push_back(name);
    }
  }
  return names;
}

// The whole standard output, used to compare exactly: the compiling line, then the error with its
// line number.
std::string fatal_output(int line, const std::string& message) {
  return "procasm-INFO: Compilando prog.s ...\nprocasm-ERROR: prog.s(" + std::to_string(line) +
         ") - " + message + "\n";
}

}  // namespace asm_test
