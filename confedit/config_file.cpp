// Reading and saving the configuration file.
#include "confedit/config_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileio/input_file.hpp"
#include "fileio/output_file.hpp"

namespace confedit {
namespace {

using config::ConfigRecord;
using config::kConfigRecordBytes;

constexpr mode_t kNewFileMode = 0644;

}  // namespace

bool read_config_file(const char* path, ConfigRecord& record) {
  record = ConfigRecord{};
  const int fd = fileio::open_regular_for_reading(path);
  if (fd < 0) return false;
  unsigned char bytes[kConfigRecordBytes];
  std::size_t got = 0;
  while (got < kConfigRecordBytes) {
    const ssize_t n = read(fd, bytes + got, kConfigRecordBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got == kConfigRecordBytes) record = config::record_from_file_bytes(bytes);
  return true;
}

SaveResult save_config_file(const char* path, const ConfigRecord& record) {
  ConfigRecord saved = record;
  // The magic with its terminating zero: a record read from a file may hold another byte there,
  // which the simulator would refuse.
  std::memcpy(saved.config_magic, config::kConfigMagic, 5);
  unsigned char bytes[kConfigRecordBytes];
  config::record_to_file_bytes(saved, bytes);

  fileio::OutputFile file(kNewFileMode, fileio::OutputFile::PartialFile::keep, true);
  if (!file.open(path)) return SaveResult::not_created;
  if (!file.write(bytes, kConfigRecordBytes) || !file.commit()) return SaveResult::not_written;
  return SaveResult::saved;
}

}  // namespace confedit
