// The state display and the inspection views of the console.
#include "sim/console/views.hpp"

#include <cmath>

#include "isa/disassembler.hpp"
#include "isa/opcode_table.hpp"
#include "sim/console/run_control.hpp"
#include "sim/console/texts.hpp"

namespace console {
namespace {

// The four bytes from the most significant, eight digits each, separated by blanks.
void binary_text(sim::Word v, char (&text)[36]) {
  // The buffer holds exactly 32 digits, 3 blanks and the terminator.
  char* p = text;
  for (int bit = 31; bit >= 0; --bit) {
    *p++ = (v >> bit) & 1 ? '1' : '0';
    // A blank follows bits 24, 16 and 8 but not bit 0, so none trails.
    if (bit % 8 == 0 && bit != 0) *p++ = ' ';
  }
  *p = '\0';
}

void show_registers(std::FILE* out, const sim::Machine& machine, bool all) {
  int counted = 0;
  for (unsigned j = 0; j < 32; ++j) {
    const unsigned format =
        all ? (j == 0 ? 0u : unsigned{config::kHexadecimal}) : machine.register_formats[j];
    const sim::Word v = machine.cpu.reg(j);
    switch (format) {
      case config::kHexadecimal:
        std::fprintf(out, texts::kRegisterHex, j, v);
        break;
      case config::kBinary: {
        char text[36];
        binary_text(v, text);
        std::fprintf(out, texts::kRegisterBinary, j, text);
        continue;  // not counted towards the line break
      }
      case config::kUnsigned:
        std::fprintf(out, texts::kRegisterUnsigned, j, v);
        break;
      case config::kSigned:
        std::fprintf(out, texts::kRegisterSigned, j, static_cast<int>(v));
        break;
      default:
        continue;
    }
    // A line break follows every fourth hexadecimal, unsigned or signed cell; with all, the 31
    // hexadecimal registers break after r4, r8 and so on up to r28, leaving r29 to r31 on an
    // unfinished line.
    if (++counted % 4 == 0) std::fputc('\n', out);
  }
}

// Rows of four cells from the 16-byte row holding address; cells before it stay blank.
template <typename CellWord>
void show_words(std::FILE* out, sim::Address address, std::int32_t count, CellWord cell_word) {
  // Example: address 0x1007 with count 3 gives start 0x1004 and row 0x1000. Cells becomes 3 + 1 =
  // 4: a blank cell at 0x1000, then the words at 0x1004, 0x1008 and 0x100C.
  const sim::Address start = address & ~3u;
  const sim::Address row = start & ~15u;
  // 64 bits, so adding up to three leading cells to a count near the int32 maximum cannot
  // overflow.
  const std::int64_t cells = std::int64_t{count} + (start - row) / 4;
  for (std::int64_t k = 0; k < cells; ++k) {
    const sim::Address a = row + 4u * static_cast<sim::Address>(k);
    if (k % 4 == 0) std::fprintf(out, texts::kViewRow, a);
    sim::Word w = 0;
    // Cells before start stay blank, and so does any cell whose word cell_word cannot supply.
    if (a - row < start - row || !cell_word(a, w)) {
      std::fputs(texts::kViewBlank, out);
    } else {
      std::fprintf(out, texts::kViewWord, w);
    }
  }
  std::fputc('\n', out);
}

}  // namespace

isa::InstructionWord MachineListing::peek_word(isa::Address address) const {
  return machine_.dcache.dcache_peek(address);
}

// Null when there is no label table or no label at that address.
const char* MachineListing::label_at(isa::Address address) const {
  const Label* label = labels_ != nullptr ? labels_->find_label_by_address(address) : nullptr;
  return label != nullptr ? label->name.c_str() : nullptr;
}

double hit_ratio(sim::Word accesses, sim::Word misses) {
  // Example: 3 accesses and 1 miss give 2 hits; 2000 / 3 = 666.67, cut to 666, over 10 is 66.6.
  // With zero accesses the divisor becomes 1.
  const double hits = static_cast<sim::Word>(accesses - misses);
  return std::trunc(hits * 1000.0 / (accesses != 0 ? accesses : 1)) / 10.0;
}

void show_state(std::FILE* out, const sim::Machine& machine, bool all, const LabelTable* labels) {
  const sim::ProcessorState& cpu = machine.cpu;
  const sim::Address pc = cpu.get_pc();
  // The word after pc is read in case the first is a delayed branch, so that its delay slot can be
  // shown.
  const sim::Word first = machine.memory.read_word(pc);
  const sim::Word second = machine.memory.read_word(pc + 4);
  char text[isa::kDisassemblyBuffer];
  isa::disassemble(text, first);
  std::fprintf(out, texts::kStatePc, pc, text);
  if (isa::is_delayed_branch(first)) {
    isa::disassemble(text, second);
    std::fprintf(out, texts::kStateDelaySlot, pc + 4, text);
  }
  std::fprintf(out, texts::kStateCounters, static_cast<int>(cpu.completed_instructions()),
               cpu.cycle);
  // Flags print as 0 or 1; the second is 1 when exceptions are not permitted.
  std::fprintf(out, texts::kStateFlags, cpu.little_endian() ? 1u : 0u,
               cpu.exceptions_permitted() ? 0u : 1u, cpu.carry_flag() ? 1u : 0u,
               cpu.overflow_flag() ? 1u : 0u, cpu.rounding_mode());
  show_registers(out, machine, all);
  if (machine.icache.present) {
    std::fprintf(out, texts::kStateIcache, machine.icache.accesses, machine.icache.misses);
    std::fprintf(out, texts::kStateHitRatio,
                 hit_ratio(machine.icache.accesses, machine.icache.misses));
  }
  if (machine.dcache.present) {
    const sim::DcacheCounters& c = machine.dcache.counters;
    std::fprintf(out, texts::kStateDcache, c.accesses, c.misses);
    std::fprintf(out, texts::kStateHitRatio, hit_ratio(c.accesses, c.misses));
  }
  std::fputc('\n', out);
  // The pipeline display appears only outside serial mode.
  if (!cpu.serial_mode) show_pipeline(out, machine, labels);
}

void show_memory(std::FILE* out, const sim::Machine& machine, sim::Address address,
                 std::int32_t count) {
  // Every cell of the memory view is readable, one word at a time.
  show_words(out, address, count, [&](sim::Address a, sim::Word& w) {
    machine.memory.peek_direct(a, &w, 1);
    return true;
  });
}

void show_data_cache(std::FILE* out, const sim::Machine& machine, sim::Address address,
                     std::int32_t count) {
  // Without a data cache, not even the row addresses are printed.
  if (!machine.dcache.present) return;
  show_words(out, address, count,
             [&](sim::Address a, sim::Word& w) { return machine.dcache.dcache_probe(a, &w) != 0; });
}

void write_memory_word(sim::Machine& machine, sim::Address address, sim::Word value) {
  if (machine.cpu.little_endian()) {
    // Byte reversal, for example 0x11223344 becomes 0x44332211.
    value = (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
  }
  // The word goes in through the data cache's poke.
  machine.dcache.dcache_poke(address, value);
}

void show_cache_statistics(std::FILE* out, const sim::Machine& machine) {
  const sim::DcacheCounters& c = machine.dcache.counters;
  const auto line = [out](const char* format, sim::Word accesses, sim::Word misses) {
    // Counters are printed as int.
    std::fprintf(out, format, static_cast<int>(accesses), static_cast<int>(misses));
    // With no accesses the ratio is 0.0.
    std::fprintf(out, texts::kStatisticsRatio, accesses != 0 ? hit_ratio(accesses, misses) : 0.0);
  };
  std::fputs(texts::kStatisticsTitle, out);
  line(texts::kStatisticsRead, c.read_accesses, c.read_misses);
  line(texts::kStatisticsWrite, c.write_accesses, c.write_misses);
  line(texts::kStatisticsTotal, c.accesses, c.misses);
}

}  // namespace console
