// What the user sees of the machine: the state display, memory and data-cache views, the word
// write of I and the data-cache statistics.
#pragma once

#include <cstdint>
#include <cstdio>

#include "isa/disassembler.hpp"
#include "sim/console/label_table.hpp"
#include "sim/pipeline/machine.hpp"

namespace console {

// The words of a listing as the console reads them (the data cache's copy when it holds one),
// and the labels beside them; labels may be null.
class MachineListing : public isa::ListingSource {
 public:
  MachineListing(const sim::Machine& machine, const LabelTable* labels)
      : machine_(machine), labels_(labels) {}
  isa::InstructionWord peek_word(isa::Address address) const override;
  const char* label_at(isa::Address address) const override;

 private:
  const sim::Machine& machine_;
  const LabelTable* labels_;
};

// With all, r1..r31 in hexadecimal; otherwise each register in its configured format. In
// parallel mode the pipeline display follows, with labels (which may be null) in its listing.
void show_state(std::FILE* out, const sim::Machine& machine, bool all,
                const LabelTable* labels = nullptr);

// count words from address (two low bits cleared), in rows of four that start at multiples of
// 16; a count below 1 shows no word.
void show_memory(std::FILE* out, const sim::Machine& machine, sim::Address address,
                 std::int32_t count);
// As show_memory, showing only the words the data cache holds. Nothing without a data cache.
void show_data_cache(std::FILE* out, const sim::Machine& machine, sim::Address address,
                     std::int32_t count);

// The value as the processor would store it: byte-reversed in little-endian mode.
void write_memory_word(sim::Machine& machine, sim::Address address, sim::Word value);

void show_cache_statistics(std::FILE* out, const sim::Machine& machine);

// (a - m) * 1000 / a, cut towards zero, over 10: one decimal, never rounded up.
double hit_ratio(sim::Word accesses, sim::Word misses);

}  // namespace console
