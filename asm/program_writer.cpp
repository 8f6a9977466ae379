// The program file writer.
#include "asm/program_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "asm/texts.hpp"
#include "fileio/output_file.hpp"
#include "isa/program_file.hpp"

namespace assembler {
namespace {

constexpr std::size_t kCopyBlock = 8192;

// A descriptor closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool file_size(const std::string& path, std::uint32_t& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  size = static_cast<std::uint32_t>(st.st_size);
  return true;
}

// Copies one section's words into the image, oring in the fix-ups that fall on them.
bool copy_section(Assembly& assembly, fileio::OutputFile& out, const Section& section,
                  const std::vector<Fixup>& fixups, std::size_t& next_fixup,
                  std::int64_t& written) {
  const int in = ::open(section.file.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::fprintf(assembly.err, texts::kSectionOpenFailed, texts::kProgramName);
    return false;
  }
  const Descriptor input(in);
  unsigned char block[kCopyBlock];
  isa::Address address = section.start;
  for (;;) {
    const ssize_t n = ::read(in, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      std::fprintf(assembly.err, texts::kSectionReadFailed, texts::kProgramName);
      return false;
    }
    const auto size = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i + 4 <= size; i += 4, address += 4) {
      if (next_fixup < fixups.size() && fixups[next_fixup].address == address) {
        isa::put_le32(block + i, isa::get_le32(block + i) | fixups[next_fixup].value);
        ++next_fixup;
      }
    }
    if (size % 4 != 0) {
      std::fprintf(assembly.err, texts::kUnaligned, texts::kProgramName, address);
    }
    if (!out.write(block, size)) return false;
    written += n;
  }
  return true;
}

}  // namespace

bool write_program_file(Assembly& assembly, std::vector<Section>& sections,
                        const std::vector<Symbol>& symbols, std::vector<Fixup>& fixups,
                        const std::string& output_name, std::uint32_t entry_address) {
  std::stable_sort(fixups.begin(), fixups.end(),
                   [](const Fixup& a, const Fixup& b) { return a.address < b.address; });
  // Sections that received no word are dropped; the last one takes the place of a dropped one.
  for (std::size_t i = 0; i < sections.size();) {
    std::uint32_t size = 0;
    if (!file_size(sections[i].file.path(), size) || size == 0) {
      sections[i].file.remove();
      if (i + 1 != sections.size()) sections[i] = std::move(sections.back());
      sections.pop_back();
    } else {
      ++i;
    }
  }
  // No word at all: no program file (also when every section stayed empty).
  if (sections.empty()) return true;
  std::stable_sort(sections.begin(), sections.end(),
                   [](const Section& a, const Section& b) { return a.start < b.start; });

  const Section& first = sections.front();
  const Section& last = sections.back();
  std::uint32_t last_size = 0;
  if (!file_size(last.file.path(), last_size)) {
    std::fprintf(assembly.err, texts::kSectionMissing, texts::kProgramName,
                 last.file.path().c_str());
    return false;
  }
  isa::ProgramHeader header{first.start, entry_address, last.start - first.start + last_size, 0};

  // The program goes to a new file that replaces the old one only once it is complete (or, for
  // a file that cannot be replaced, into the file itself); a failure leaves no partial program.
  fileio::OutputFile out(0600, fileio::OutputFile::PartialFile::remove, false);
  if (!out.open(output_name)) {
    std::fprintf(assembly.err, texts::kCannotOpenOutput, texts::kProgramName, output_name.c_str());
    return false;
  }
  unsigned char header_bytes[isa::kProgramHeaderBytes];
  isa::encode_header(header, header_bytes);
  if (!out.write(header_bytes, sizeof header_bytes)) {
    std::fprintf(assembly.err, texts::kHeaderWrite, texts::kProgramName);
    return false;
  }

  std::vector<unsigned char> record;
  for (const Symbol& symbol : symbols) {
    record.assign(symbol.name.begin(), symbol.name.end());
    record.push_back(0);
    record.resize(record.size() + 4);
    isa::put_le32(record.data() + record.size() - 4, static_cast<std::uint32_t>(symbol.value));
    if (!out.write(record.data(), record.size())) return false;
    header.label_table_size += static_cast<std::uint32_t>(record.size());
  }

  std::int64_t written = 0;
  std::size_t next_fixup = 0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& section = sections[i];
    if (i > 0) {
      const std::int64_t gap = std::int64_t{section.start} - (std::int64_t{first.start} + written);
      if (gap < 0) {
        std::fprintf(assembly.err, texts::kOverlap, texts::kProgramName,
                     static_cast<std::int32_t>(section.start));
        return false;
      }
      if (gap > 0) {  // the hole reads back as zero bytes
        if (!out.seek(gap, SEEK_CUR)) {
          std::fprintf(assembly.err, texts::kSeekFailed, texts::kProgramName);
          return false;
        }
        written += gap;
      }
    }
    if (!copy_section(assembly, out, section, fixups, next_fixup, written)) return false;
  }

  if (!out.seek(0, SEEK_SET)) {
    std::fprintf(assembly.err, texts::kSeekFailed, texts::kProgramName);
    return false;
  }
  isa::encode_header(header, header_bytes);
  if (!out.write(header_bytes, sizeof header_bytes)) {
    std::fprintf(assembly.err, texts::kHeaderRewrite, texts::kProgramName);
    return false;
  }
  if (!out.commit()) {
    std::fprintf(assembly.err, texts::kCannotOpenOutput, texts::kProgramName, output_name.c_str());
    return false;
  }
  for (Section& section : sections) section.file.remove();
  return true;
}

}  // namespace assembler
