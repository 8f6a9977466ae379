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

bool file_size(const std::string& path, std::uint64_t& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

// The zero bytes of a hole in a section's file (a large reservation), [at, end) in the file at
// address, go into the image as a hole too, unless a fix-up falls on them. The image must reach
// its full length, so a hole that ends the file ends with a written word.
bool skip_hole(Assembly& assembly, fileio::OutputFile& out, std::uint64_t at, std::uint64_t end,
               bool last, isa::Address address, const std::vector<Fixup>& fixups,
               std::size_t next_fixup, bool& skipped) {
  const std::uint64_t bytes = end - at;
  skipped = false;
  if (next_fixup < fixups.size() && fixups[next_fixup].address >= address &&
      fixups[next_fixup].address - std::uint64_t{address} < bytes) {
    return true;
  }
  const std::uint64_t over = last ? bytes - 4 : bytes;
  if (over > 0 && !out.seek(static_cast<off_t>(over), SEEK_CUR)) {
    std::fprintf(assembly.err, texts::kSeekFailed, texts::kProgramName);
    return false;
  }
  const unsigned char zeros[4] = {};
  if (last && !out.write(zeros, sizeof zeros)) return false;
  skipped = true;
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
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    std::fprintf(assembly.err, texts::kSectionReadFailed, texts::kProgramName);
    return false;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  unsigned char block[kCopyBlock];
  isa::Address address = section.start;
  for (std::uint64_t at = 0; at < size;) {
    // The next bytes that hold data; a file system that cannot tell says: all of them.
    off_t data = ::lseek(in, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) data = errno == ENXIO ? static_cast<off_t>(size) : static_cast<off_t>(at);
    std::uint64_t end = static_cast<std::uint64_t>(data);
    if (end > at) {
      bool skipped = false;
      if (!skip_hole(assembly, out, at, end, end == size, address, fixups, next_fixup, skipped)) {
        return false;
      }
      if (skipped) {
        written += static_cast<std::int64_t>(end - at);
        address += static_cast<isa::Address>(end - at);
        at = end;
        continue;
      }
    } else {
      const off_t hole = ::lseek(in, static_cast<off_t>(at), SEEK_HOLE);
      end = hole < 0 ? size : static_cast<std::uint64_t>(hole);
    }
    if (::lseek(in, static_cast<off_t>(at), SEEK_SET) < 0) {
      std::fprintf(assembly.err, texts::kSectionReadFailed, texts::kProgramName);
      return false;
    }
    while (at < end) {
      const ssize_t n = ::read(in, block, std::min<std::uint64_t>(sizeof block, end - at));
      if (n == 0) break;
      if (n < 0) {
        std::fprintf(assembly.err, texts::kSectionReadFailed, texts::kProgramName);
        return false;
      }
      const auto got = static_cast<std::size_t>(n);
      for (std::size_t i = 0; i + 4 <= got; i += 4, address += 4) {
        if (next_fixup < fixups.size() && fixups[next_fixup].address == address) {
          isa::put_le32(block + i, isa::get_le32(block + i) | fixups[next_fixup].value);
          ++next_fixup;
        }
      }
      if (got % 4 != 0) {
        std::fprintf(assembly.err, texts::kUnaligned, texts::kProgramName, address);
      }
      if (!out.write(block, got)) return false;
      written += n;
      at += got;
    }
    if (at < end) break;  // the file ended sooner than it said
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
    std::uint64_t size = 0;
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
  std::uint64_t last_size = 0;
  if (!file_size(last.file.path(), last_size)) {
    std::fprintf(assembly.err, texts::kSectionMissing, texts::kProgramName,
                 last.file.path().c_str());
    return false;
  }
  // A section that runs past the top of the 32-bit address space (reservations of gigabytes)
  // would go on at address 0: it overlaps whatever is there, and no image can hold it.
  for (const Section& section : sections) {
    std::uint64_t size = 0;
    if (file_size(section.file.path(), size) && section.start + size > (std::uint64_t{1} << 32)) {
      std::fprintf(assembly.err, texts::kOverlap, texts::kProgramName, 0);
      return false;
    }
  }
  const std::uint64_t code_size = std::uint64_t{last.start} - first.start + last_size;
  if (code_size > 0xFFFFFFFFu) {
    std::fprintf(assembly.err, texts::kOverlap, texts::kProgramName, 0);
    return false;
  }
  isa::ProgramHeader header{first.start, entry_address, static_cast<std::uint32_t>(code_size), 0};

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
