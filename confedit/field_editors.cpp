// The editors of each group of configuration fields: show the current values, then ask anew.
#include "confedit/field_editors.hpp"

#include <bit>
#include <cctype>
#include <cstdint>

#include "confedit/texts.hpp"

namespace confedit {
namespace {

using config::ConfigRecord;

constexpr unsigned kMaxByteField = 255;
constexpr unsigned kMaxWordField = 65535;
// The editor lets no more through, although the record has room for 255.
constexpr int kMaxMemoryAccessTime = 10;
constexpr unsigned kRoundingShift = std::countr_zero(config::kRoundingMask);
constexpr unsigned kRegisterCount = 32;
// The prompt and the two digits typed after it, which an out-of-range register number erases.
constexpr unsigned kRegisterAnswerWidth = sizeof texts::kRegisterQuestion - 1 + 2;

bool is_key(char key, char lower_case) {
  return std::tolower(static_cast<unsigned char>(key)) == lower_case;
}

// Each list of names starts with the name shown for an unknown code.
template <std::size_t N>
const char* name_of(unsigned code, const char* const (&names)[N]) {
  return code < N ? names[code] : names[0];
}

// The fields both caches have, so one piece of code shows and asks them for either.
struct CacheFields {
  std::uint8_t& enabled;
  std::uint8_t& access_time;
  std::uint8_t& placement;
  std::uint32_t& blocks;
  std::uint32_t& block_bytes;
  std::uint32_t& blocks_per_set;
};

void show_cache(KeyConsole& console, const CacheFields& cache) {
  console.show(texts::kCacheStateLine, cache.enabled ? texts::kActive : texts::kInactive);
  console.show(texts::kAccessTimeLine, unsigned{cache.access_time});
  console.show(texts::kBlocksLine, unsigned{cache.blocks});
  console.show(texts::kBlockBytesLine, unsigned{cache.block_bytes},
               unsigned{cache.block_bytes / 4});
  if (cache.placement == config::kSetAssociative) {
    console.show(texts::kBlocksPerSetLine, unsigned{cache.blocks_per_set});
  }
  console.print(texts::kPlacementLine);
  console.print(name_of(cache.placement, texts::kPlacementNames));
}

// Turning the cache off changes nothing else; the answer is whether the cache is on.
bool ask_enabled(KeyConsole& console, const char* question, CacheFields& cache) {
  console.print(question);
  const bool on = is_key(console.answer("aAdD"), 'a');
  cache.enabled = on ? 1 : 0;
  return on;
}

// Access time, blocks, bytes per block and placement, and blocks per set for a set-associative
// cache; the caller decides what a direct or fully associative cache keeps as blocks per set.
void ask_geometry(KeyConsole& console, CacheFields& cache) {
  console.print(texts::kAccessTimeQuestion);
  cache.access_time = static_cast<std::uint8_t>(console.read_number(1, kMaxByteField));
  console.print(texts::kBlocksQuestion);
  cache.blocks = console.read_number(1, kMaxWordField);
  console.print(texts::kBlockBytesQuestion);
  cache.block_bytes = console.read_number(1, kMaxWordField);
  console.print(texts::kPlacementQuestion);
  cache.placement = static_cast<std::uint8_t>(console.answer("123") - '0');
  if (cache.placement == config::kSetAssociative) {
    console.print(texts::kBlocksPerSetQuestion);
    cache.blocks_per_set = console.read_number(1, kMaxWordField);
  }
}

}  // namespace

void edit_main_memory(KeyConsole& console, ConfigRecord& record) {
  console.print(texts::kMainMemoryHeader);
  console.show(texts::kAccessTimeLine, unsigned{record.mem_access_time});
  console.show(texts::kInterleaveLine, unsigned{record.mem_interleave});
  unsigned access_time;
  for (;;) {
    console.print(texts::kAccessTimeQuestion);
    access_time = console.read_number(1, kMaxByteField);
    if (access_time <= kMaxMemoryAccessTime) break;
    console.show(texts::kAccessTimeTooLarge, kMaxMemoryAccessTime);
  }
  record.mem_access_time = static_cast<std::uint8_t>(access_time);
  console.print(texts::kInterleaveQuestion);
  record.mem_interleave = static_cast<std::uint8_t>(console.read_number(1, kMaxByteField));
  console.print(texts::kNewline);
}

void edit_instruction_cache(KeyConsole& console, ConfigRecord& record) {
  CacheFields cache{record.icache_enabled, record.icache_access_time, record.icache_placement,
                    record.icache_blocks,  record.icache_block_bytes, record.icache_blocks_per_set};
  console.print(texts::kInstructionCacheHeader);
  show_cache(console, cache);
  if (!ask_enabled(console, texts::kInstructionCacheQuestion, cache)) return;
  console.print(texts::kNewline);
  // Blocks per set keeps its old value unless the new placement is set associative.
  ask_geometry(console, cache);
  console.print(texts::kNewline);
}

void edit_data_cache(KeyConsole& console, ConfigRecord& record) {
  CacheFields cache{record.dcache_enabled, record.dcache_access_time, record.dcache_placement,
                    record.dcache_blocks,  record.dcache_block_bytes, record.dcache_blocks_per_set};
  console.print(texts::kDataCacheHeader);
  show_cache(console, cache);
  console.print(texts::kWritePolicyLine);
  console.print(name_of(record.dcache_write_policy, texts::kWritePolicyNames));
  if (!ask_enabled(console, texts::kDataCacheQuestion, cache)) return;
  ask_geometry(console, cache);
  if (cache.placement != config::kSetAssociative) cache.blocks_per_set = 1;
  console.print(texts::kWritePolicyQuestion);
  record.dcache_write_policy = static_cast<std::uint8_t>(console.answer("12") - '0');
  console.print(texts::kNewline);
}

void edit_state_output(KeyConsole& console, ConfigRecord& record) {
  for (unsigned r = 0; r < kRegisterCount; ++r) {
    const unsigned format = record.register_formats[r];
    if (format == config::kNotShown) continue;
    console.show(texts::kRegisterFormatLine, r);
    console.print(name_of(format, texts::kFormatNames));
  }
  console.print(texts::kRegisterListEnd);
  for (;;) {
    console.print(texts::kRegisterQuestion);
    const char tens = console.wait_for_key("0123qQ");
    if (is_key(tens, 'q')) return;
    console.echo(tens);
    const char units = console.wait_for_key("0123456789qQ");
    if (is_key(units, 'q')) return;
    console.echo(units);
    const unsigned r = static_cast<unsigned>((tens - '0') * 10 + (units - '0'));
    if (r >= kRegisterCount) {
      // Erase the prompt and the number, and ask again on the same line.
      for (unsigned i = 0; i < kRegisterAnswerWidth; ++i) console.print(texts::kBackspace);
      for (unsigned i = 0; i < kRegisterAnswerWidth; ++i) console.print(texts::kBlank);
      for (unsigned i = 0; i < kRegisterAnswerWidth; ++i) console.print(texts::kBackspace);
      continue;
    }
    console.print(texts::kFormatQuestion);
    record.register_formats[r] = static_cast<std::uint8_t>(console.answer("01234") - '0');
    console.print(texts::kNewline);
  }
}

void edit_control_register(KeyConsole& console, ConfigRecord& record) {
  const std::uint32_t old = record.control_register;
  console.print(texts::kControlHeader);
  console.print(texts::kRoundingLine);
  console.print(texts::kRoundingNames[config::rounding_mode(old)]);
  console.show(texts::kExecutionLine, record.serial_mode ? texts::kSerial : texts::kParallel);
  console.show(texts::kExceptionsLine, (old & config::kExceptionsInhibitedBit)
                                           ? texts::kExceptionsInhibited
                                           : texts::kExceptionsAllowed);
  console.show(texts::kEndianLine,
               (old & config::kLittleEndianBit) ? texts::kLittleEndian : texts::kBigEndian);
  console.print(texts::kNewline);

  console.print(texts::kRoundingQuestion);
  const unsigned rounding = static_cast<unsigned>(console.answer("0123") - '0');
  console.print(texts::kExecutionQuestion);
  record.serial_mode = is_key(console.answer("sSpP"), 's') ? 1 : 0;
  console.print(texts::kExceptionsQuestion);
  const bool inhibited = is_key(console.answer("sSnN"), 'n');
  console.print(texts::kEndianQuestion);
  const bool little_endian = is_key(console.answer("bBlL"), 'l');
  console.print(texts::kControlEnd);
  // Every bit the editor does not set is cleared.
  record.control_register = (inhibited ? config::kExceptionsInhibitedBit : 0) |
                            (little_endian ? config::kLittleEndianBit : 0) |
                            rounding << kRoundingShift;
}

}  // namespace confedit
