// The program loader: header, label table and code image of a program file.
#include "sim/console/program_loader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "fileio/input_file.hpp"
#include "isa/program_file.hpp"
#include "sim/console/texts.hpp"

namespace console {
namespace {

// Chunks of the code image copied at a time.
constexpr std::size_t kChunkBytes = 2048;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads records until table_size bytes are consumed; any trouble ends the reading quietly.
void read_labels(std::FILE* file, std::uint32_t table_size, LabelTable& labels) {
  std::uint64_t consumed = 0;
  while (consumed < table_size) {
    std::string name;
    bool name_complete = false;
    try {
      while (consumed < table_size) {
        const int c = std::getc(file);
        if (c == EOF) return;
        ++consumed;
        if (c == 0) {
          name_complete = true;
          break;
        }
        name.push_back(static_cast<char>(c));
      }
    } catch (const std::bad_alloc&) {
      return;  // no room for the name's copy
    }
    if (!name_complete) return;  // the table ends inside a name
    unsigned char value[4];
    if (std::fread(value, 1, 4, file) != 4) return;
    consumed += 4;
    try {
      if (!labels.add(std::move(name), isa::get_le32(value))) return;
    } catch (const std::bad_alloc&) {
      return;
    }
  }
}

}  // namespace

bool load_program(const char* path, sim::Machine& machine, LabelTable& labels, std::FILE* out) {
  // Only a regular file: a FIFO would block the start-up, a device feed it anything.
  const int fd = fileio::open_regular_for_reading(path);
  File file{fd >= 0 ? ::fdopen(fd, "rb") : nullptr};
  if (fd >= 0 && !file) ::close(fd);
  if (!file) {
    std::fprintf(out, texts::kCannotOpenProgram, path);
    return false;
  }
  unsigned char header_bytes[isa::kProgramHeaderBytes];
  if (std::fread(header_bytes, 1, sizeof header_bytes, file.get()) != sizeof header_bytes) {
    std::fputs(texts::kCannotReadHeader, out);
    return false;
  }
  const isa::ProgramHeader header = isa::decode_header(header_bytes);

  read_labels(file.get(), header.label_table_size, labels);
  labels.sort();

  const long code_offset = static_cast<long>(isa::kProgramHeaderBytes) + header.label_table_size;
  if (std::fseek(file.get(), code_offset, SEEK_SET) != 0) {
    std::fputs(texts::kCannotSeekCode, out);
    return false;
  }
  if (header.code_size == 0) {
    std::fputs(texts::kNoInstructions, out);
    return false;
  }
  unsigned char chunk[kChunkBytes];
  sim::Word words[kChunkBytes / 4];
  sim::Address address = header.load_address;
  for (std::uint32_t left = header.code_size; left > 0;) {
    const std::size_t n = std::min<std::size_t>(kChunkBytes, left);
    if (std::fread(chunk, 1, n, file.get()) != n) {
      std::fprintf(out, texts::kShortCode, header.code_size);
      return false;
    }
    for (std::size_t i = 0; i < n / 4; ++i) words[i] = isa::get_le32(chunk + 4 * i);
    machine.memory.memory_load_words(address, words, n / 4);
    address += static_cast<sim::Address>(n);
    left -= static_cast<std::uint32_t>(n);
  }
  machine.cpu.set_pc(header.entry_address);
  return true;
}

}  // namespace console
