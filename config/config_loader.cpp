// The simulator's side of the configuration file: loading, the data cache checks, the display.
#include "config/config_loader.hpp"

#include <unistd.h>

#include "config/texts.hpp"
#include "fileio/input_file.hpp"

namespace config {

// Open, one read, conversion to host order, magic test, then the data cache checks. Each failure
// prints one message and yields nothing; bytes past the first 128 are never read.
std::optional<ConfigRecord> load_config(const char* path, std::FILE* err) {
  // Only a regular file: a FIFO would block the start-up, a device feed it anything.
  const int fd = fileio::open_regular_for_reading(path);
  // The message is used as a format with the path as its argument.
  if (fd < 0) {
    std::fprintf(err, texts::kCannotOpen, path);
    return std::nullopt;
  }
  unsigned char bytes[kConfigRecordBytes];
  const ssize_t got = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  // A failed read gives -1 and a short file gives fewer bytes; both are refused.
  if (got != static_cast<ssize_t>(sizeof bytes)) {
    std::fputs(texts::kCannotRead, err);
    return std::nullopt;
  }
  // Conversion comes first, and the magic bytes are not among the converted words.
  const ConfigRecord record = record_from_file_bytes(bytes);
  if (!has_valid_magic(record)) {
    std::fputs(texts::kNotValid, err);
    return std::nullopt;
  }
  // With the data cache off, none of its fields are checked, so they may hold anything.
  if (record.dcache_enabled != 0 && !check_dcache_config(record, err)) return std::nullopt;
  return record;
}

// The order of the tests decides which message is printed: a 12-byte block passes the first three
// tests, then fails as not a power of two.
bool check_dcache_config(const ConfigRecord& r, std::FILE* err) {
  const std::uint32_t bytes = r.dcache_block_bytes;
  const std::uint32_t blocks = r.dcache_blocks;
  const auto fail = [err](const char* message) {
    std::fputs(message, err);
    return false;
  };
  const auto fail_with = [err](const char* format, std::uint32_t value) {
    std::fprintf(err, format, static_cast<int>(value));
    return false;
  };
  if (bytes % 4 != 0) return fail(texts::kBlockNotWordMultiple);
  if (bytes < 8) return fail(texts::kBlockBelow8);
  if (bytes > kDcacheMaxBytes) return fail_with(texts::kBlockTooLarge, kDcacheMaxBytes);
  // The size is a 32-bit product, as the limit has always been checked.
  if (static_cast<std::uint32_t>(bytes * blocks) > kDcacheMaxBytes) {
    return fail_with(texts::kCacheTooLarge, kDcacheMaxBytes);
  }
  // is_power_of_two also caps at 16384, but bytes are already at most 8192 here.
  if (!is_power_of_two(bytes)) return fail(texts::kBlockNotPowerOfTwo);
  if (!is_power_of_two(blocks)) return fail(texts::kBlocksNotPowerOfTwo);
  if (r.dcache_access_time > kDcacheMaxAccessTime) {
    return fail_with(texts::kAccessTimeTooLarge, kDcacheMaxAccessTime);
  }
  // Tested for every placement, so a direct cache with a larger stale value fails here. The data
  // cache editor sets it to 1 for those placements.
  if (r.dcache_blocks_per_set > blocks) return fail_with(texts::kSetTooLarge, blocks);
  if (r.dcache_placement == kSetAssociative && !is_power_of_two(r.dcache_blocks_per_set)) {
    return fail(texts::kSetNotPowerOfTwo);
  }
  // A placement code of 0 or 4 only reaches this test once all the earlier ones pass.
  if (r.dcache_placement < kDirect || r.dcache_placement > kSetAssociative) {
    return fail(texts::kNoPlacement);
  }
  if (r.dcache_write_policy != kWriteThrough && r.dcache_write_policy != kCopyBack) {
    return fail(texts::kNoWritePolicy);
  }
  return true;
}

namespace {

// The values are passed as int to kCacheOn's conversions.
void show_cache_head(std::FILE* out, unsigned access_time, std::uint32_t blocks,
                     std::uint32_t block_bytes) {
  std::fprintf(out, texts::kCacheOn, static_cast<int>(access_time), static_cast<int>(blocks),
               static_cast<int>(block_bytes));
}

// An unknown code prints nothing, leaving the placement text blank.
void show_placement(std::FILE* out, unsigned placement, std::uint32_t blocks_per_set) {
  switch (placement) {
    case kDirect:
      std::fputs(texts::kDirect, out);
      break;
    case kFullyAssociative:
      std::fputs(texts::kAssociative, out);
      break;
    case kSetAssociative:
      std::fprintf(out, texts::kSetAssociative, static_cast<int>(blocks_per_set));
      break;
    default:
      break;
  }
}

}  // namespace

// The mode and control bits come from the arguments; the record supplies only the memory and cache
// numbers.
void show_config(std::FILE* out, const ConfigRecord& r, bool serial_mode,
                 std::uint32_t control_register) {
  std::fputs(serial_mode ? texts::kSerial : texts::kParallel, out);
  std::fputs((control_register & kLittleEndianBit) ? texts::kLittle : texts::kBig, out);
  std::fputs(texts::kEndianRounding, out);
  std::fputs(texts::kRoundingModes[rounding_mode(control_register)], out);
  std::fputs(texts::kExceptions, out);
  std::fputs((control_register & kExceptionsInhibitedBit) ? texts::kInhibited : texts::kPermitted,
             out);
  // The byte fields are promoted to int when passed as variadic arguments.
  std::fprintf(out, texts::kMemory, r.mem_access_time, r.mem_interleave);

  std::fputs(texts::kInstructionCache, out);
  if (r.icache_enabled != 0) {
    show_cache_head(out, r.icache_access_time, r.icache_blocks, r.icache_block_bytes);
    std::fputs(texts::kIcachePlacement, out);
    show_placement(out, r.icache_placement, r.icache_blocks_per_set);
  } else {
    std::fputs(texts::kCacheOff, out);
  }

  std::fputs(texts::kDataCache, out);
  if (r.dcache_enabled != 0) {
    show_cache_head(out, r.dcache_access_time, r.dcache_blocks, r.dcache_block_bytes);
    std::fputs(texts::kDcacheWritePolicy, out);
    // A policy other than 1 or 2 prints neither name.
    if (r.dcache_write_policy == kWriteThrough) std::fputs(texts::kWriteThrough, out);
    if (r.dcache_write_policy == kCopyBack) std::fputs(texts::kCopyBack, out);
    std::fputs(texts::kDcachePlacement, out);
    show_placement(out, r.dcache_placement, r.dcache_blocks_per_set);
  } else {
    std::fputs(texts::kCacheOff, out);
  }
  // Flushed so the whole display is out before the caller goes on.
  std::fflush(out);
}

}  // namespace config
