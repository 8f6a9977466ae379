// libFuzzer target: procconf and procconf-lite on any key stream, starting from no file, a
// record from the input or a short file. Every run ends with status 0 or 1; a saved file is one
// record whose magic the simulator accepts and whose fields read back as the bytes written; no
// other file is left beside it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "confedit/editor.hpp"
#include "config/config_record.hpp"
#include "fuzz_support.hpp"

namespace {

const char kFile[] = "m.cfg";

void check_folder_holds_only(bool file) {
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename() != kFile) fuzz::finding("a stray file beside the configuration");
    ++entries;
  }
  if (entries != (file ? 1u : 0u)) fuzz::finding("the configuration file came or went unasked");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::scratch_folder("fuzz_editors");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const confedit::Edition edition =
      in.ConsumeBool() ? confedit::Edition::lite : confedit::Edition::full;
  std::filesystem::remove(kFile);
  std::string old;
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      break;  // no file
    case 1:
      old = in.ConsumeBytesAsString(config::kConfigRecordBytes);
      fuzz::write_file(kFile, old);
      break;
    default:
      old = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 200));
      fuzz::write_file(kFile, old);
      break;
  }
  const bool existed = std::filesystem::exists(kFile);
  std::string keys = in.ConsumeRemainingBytesAsString();
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> key_stream(
      ::fmemopen(keys.data(), keys.size(), "r"), std::fclose);
  if (!key_stream) return 0;

  char program[] = "procconf";
  char file[sizeof kFile];
  std::memcpy(file, kFile, sizeof kFile);
  char* argv[] = {program, file, nullptr};
  const int status = confedit::run_editor(2, argv, edition, key_stream.get(), fuzz::null_output());
  if (status != 0 && status != 1) fuzz::finding("status " + std::to_string(status));

  const bool exists_now = std::filesystem::exists(kFile);
  check_folder_holds_only(exists_now);
  const std::string now = exists_now ? fuzz::read_file(kFile) : std::string();
  if (now == old && exists_now == existed) return 0;  // not saved (or saved unchanged)
  if (status != 0) fuzz::finding("a failed run changed the file");
  if (now.size() != config::kConfigRecordBytes) fuzz::finding("a saved file is not one record");
  unsigned char bytes[config::kConfigRecordBytes];
  std::memcpy(bytes, now.data(), sizeof bytes);
  const config::ConfigRecord record = config::record_from_file_bytes(bytes);
  if (!config::has_valid_magic(record)) fuzz::finding("a saved file the simulator refuses");
  unsigned char again[config::kConfigRecordBytes];
  config::record_to_file_bytes(record, again);
  if (std::memcmp(again, now.data(), sizeof again) != 0)
    fuzz::finding("a record that does not read back");
  return 0;
}
