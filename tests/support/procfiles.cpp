// Writes configuration records and program files for the transcript cases, from arguments.
//
//   procfiles config FILE [field=value...] [format.R=F...] [byte.OFFSET=B...] [size=N]
//     Starts from a serial, little-endian record with exceptions inhibited, memory of 5 cycles
//     and 1 module, no caches, no register shown, and the magic. Fields are named as in
//     ConfigRecord; byte.OFFSET pokes a file byte after the conversion; size cuts or pads.
//   procfiles program FILE [load=A] [entry=A] [code=W,W,...] [repeat=N:W] [label=NAME:V]
//                          [longlabel=LENGTH:V] [labels=N] [code_size=N]
//                          [label_table_size=N] [size=N]
//     Words and labels are written in argument order; code_size and label_table_size replace
//     the computed header fields; size cuts or pads the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/config_record.hpp"
#include "isa/program_file.hpp"
#include "support/test_support.hpp"

namespace {

// Base 0 lets strtoull read decimal, 0x hexadecimal or leading-0 octal; text that is not a number
// gives 0, and the result is cut to 32 bits.
std::uint32_t number(const std::string& text) {
  return static_cast<std::uint32_t>(std::strtoull(text.c_str(), nullptr, 0));
}

// Exit status 2 marks a bad argument or a failed write for the script that runs this tool.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "procfiles: %s\n", message.c_str());
  std::exit(2);
}

// A negative size keeps the bytes as built; otherwise the file is cut to size or padded with zero
// bytes. The vector is taken by value, so resizing it leaves the caller's copy unchanged.
void write_file(const char* path, std::vector<unsigned char> bytes, long size) {
  if (size >= 0) bytes.resize(static_cast<std::size_t>(size), 0);
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    fail(std::string("cannot write ") + path);
  }
  std::fclose(f);
}

// argv holds only the arguments after FILE. Byte-sized fields keep only the low 8 bits of their
// value, so mem_access_time=300 stores 44.
void write_config(const char* path, int argc, char** argv) {
  config::ConfigRecord r = test::test_config();
  const std::map<std::string, std::uint8_t*> bytes_fields = {
      {"mem_access_time",     &r.mem_access_time    },
      {"mem_interleave",      &r.mem_interleave     },
      {"icache_enabled",      &r.icache_enabled     },
      {"icache_access_time",  &r.icache_access_time },
      {"icache_placement",    &r.icache_placement   },
      {"dcache_enabled",      &r.dcache_enabled     },
      {"dcache_access_time",  &r.dcache_access_time },
      {"dcache_placement",    &r.dcache_placement   },
      {"dcache_write_policy", &r.dcache_write_policy},
      {"serial_mode",         &r.serial_mode        }
  };
  const std::map<std::string, std::uint32_t*> word_fields = {
      {"icache_blocks",         &r.icache_blocks        },
      {"icache_block_bytes",    &r.icache_block_bytes   },
      {"icache_blocks_per_set", &r.icache_blocks_per_set},
      {"dcache_blocks",         &r.dcache_blocks        },
      {"dcache_block_bytes",    &r.dcache_block_bytes   },
      {"dcache_blocks_per_set", &r.dcache_blocks_per_set},
      {"control_register",      &r.control_register     }
  };
  std::vector<std::pair<std::size_t, std::uint8_t>> pokes;
  long size = -1;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) fail("expected field=value: " + arg);
    const std::string key = arg.substr(0, eq);
    const std::uint32_t value = number(arg.substr(eq + 1));
    if (auto b = bytes_fields.find(key); b != bytes_fields.end()) {
      *b->second = static_cast<std::uint8_t>(value);
    } else if (auto w = word_fields.find(key); w != word_fields.end()) {
      *w->second = value;
    } else if (key.starts_with("format.")) {
      // The register index is taken modulo 32, so format.33 sets the format of register 1.
      r.register_formats[number(key.substr(7)) % 32] = static_cast<std::uint8_t>(value);
    } else if (key.starts_with("byte.")) {
      // Pokes are applied in argument order, so a later poke to the same offset wins.
      pokes.emplace_back(number(key.substr(5)), static_cast<std::uint8_t>(value));
    } else if (key == "size") {
      size = value;
    } else {
      fail("unknown field " + key);
    }
  }
  unsigned char file[config::kConfigRecordBytes];
  config::record_to_file_bytes(r, file);
  std::vector<unsigned char> bytes(file, file + sizeof file);
  // Pokes are applied after conversion to file bytes, so they can overwrite any converted byte,
  // including the magic.
  for (const auto& [offset, value] : pokes) {
    // A poke past the end grows the file with zero bytes; size is applied after the pokes, so a
    // smaller size can cut off a poked byte.
    if (offset >= bytes.size()) bytes.resize(offset + 1, 0);
    bytes[offset] = value;
  }
  write_file(path, bytes, size);
}

void put_word(std::vector<unsigned char>& out, std::uint32_t w) {
  unsigned char b[4];
  isa::put_le32(b, w);
  out.insert(out.end(), b, b + 4);
}

// An entry is the name's bytes, a terminating zero, then the value as a word: name "ab" with any
// value takes 2 + 1 + 4 = 7 bytes.
void put_label(std::vector<unsigned char>& out, const std::string& name, std::uint32_t value) {
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  put_word(out, value);
}

// Labels and code are collected separately and written as header, then label table, then code, so
// only the order within each kind follows the arguments.
void write_program(const char* path, int argc, char** argv) {
  isa::ProgramHeader h;
  h.load_address = h.entry_address = 256;
  std::vector<unsigned char> labels;
  std::vector<unsigned char> code;
  long code_size = -1;
  long table_size = -1;
  long size = -1;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) fail("expected key=value: " + arg);
    const std::string key = arg.substr(0, eq);
    const std::string value = arg.substr(eq + 1);
    const std::size_t colon = value.find(':');
    if (key == "load") {
      h.load_address = number(value);
    } else if (key == "entry") {
      h.entry_address = number(value);
    } else if (key == "code") {
      // When no comma remains, find answers npos and substr takes the rest. For "1,,2" the empty
      // middle item writes a word 0, while a trailing comma, as in "1,", writes nothing more
      // because p then equals the size.
      for (std::size_t p = 0; p < value.size();) {
        const std::size_t comma = value.find(',', p);
        put_word(code, number(value.substr(p, comma - p)));
        p = comma == std::string::npos ? value.size() : comma + 1;
      }
    } else if (key == "repeat" && colon != std::string::npos) {
      for (std::uint32_t n = number(value.substr(0, colon)); n > 0; --n) {
        put_word(code, number(value.substr(colon + 1)));
      }
    } else if (key == "label" && colon != std::string::npos) {
      put_label(labels, value.substr(0, colon), number(value.substr(colon + 1)));
    } else if (key == "longlabel" && colon != std::string::npos) {
      put_label(labels, std::string(number(value.substr(0, colon)), 'x'),
                number(value.substr(colon + 1)));
    } else if (key == "labels") {
      // Names l0000, l0001, ... whose value is 4096 plus four times their number.
      for (std::uint32_t n = 0; n < number(value); ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "l%04u", n);
        put_label(labels, name, 4096 + 4 * n);
      }
    } else if (key == "code_size") {
      code_size = number(value);
    } else if (key == "label_table_size") {
      table_size = number(value);
    } else if (key == "size") {
      size = number(value);
    } else {
      fail("unknown argument " + arg);
    }
  }
  // A given code_size or label_table_size is written as is, even when it disagrees with the bytes
  // that follow; otherwise each field is the byte count of its part.
  h.code_size = static_cast<std::uint32_t>(code_size >= 0 ? code_size : code.size());
  h.label_table_size = static_cast<std::uint32_t>(table_size >= 0 ? table_size : labels.size());
  unsigned char header[isa::kProgramHeaderBytes];
  isa::encode_header(h, header);
  std::vector<unsigned char> bytes(header, header + sizeof header);
  bytes.insert(bytes.end(), labels.begin(), labels.end());
  bytes.insert(bytes.end(), code.begin(), code.end());
  write_file(path, bytes, size);
}

}  // namespace

// argv[1] chooses the kind and argv[2] names the file; the rest go to the writer with their count,
// argc - 3.
int main(int argc, char** argv) {
  if (argc < 3) fail("usage: procfiles config|program FILE [key=value...]");
  const std::string kind = argv[1];
  if (kind == "config") {
    write_config(argv[2], argc - 3, argv + 3);
  } else if (kind == "program") {
    write_program(argv[2], argc - 3, argv + 3);
  } else {
    fail("unknown kind " + kind);
  }
  return 0;
}
