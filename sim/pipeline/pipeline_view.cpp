// The history listing and the pipeline display.
#include "sim/pipeline/pipeline_view.hpp"

#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/texts.hpp"

namespace sim {

void show_history(std::FILE* out, const Machine& m) {
  char text[isa::kDisassemblyBuffer];
  for (unsigned i = 0; i < m.history.size(); ++i) {
    const HistoryEntry& e = m.history[i];
    // The word is read from memory at the entry's address when the listing is shown, so the
    // disassembly follows what memory holds now.
    isa::disassemble(text, m.memory.read_word(e.address));
    std::fprintf(out, texts::kHistoryAddress, e.address);
    std::fputs(text, out);
    std::fputc('\t', out);
    const std::uint8_t state = history_state(e);
    // Every state at or above kFirstException prints the one exception text; only states below it
    // index kHistoryStates.
    std::fputs(state < kFirstException ? texts::kHistoryStates[state] : texts::kHistoryException,
               out);
    // A register of 0 marks an entry with no saved register; the old value is printed only when
    // exactly one word was saved.
    if (e.reg != 0) {
      std::fprintf(out, texts::kHistoryRegister, static_cast<int>(e.reg));
      if (e.count == 1) std::fprintf(out, texts::kHistoryOldValue, e.old[0]);
    }
    std::fputc('\n', out);
  }
}

void show_pipeline(std::FILE* out, const Machine& m, const isa::ListingSource& source) {
  // This relies on the list ids from kFetchList to kWritebackList being consecutive integers.
  for (int id = kFetchList; id <= kWritebackList; ++id) {
    const StageList& list = m.stages.list(id);
    std::fprintf(out, texts::kPipelineList, list.name);
    // Every slot up to capacity is scanned and invalid ones are skipped, so entries print in slot
    // order.
    for (unsigned i = 0; i < list.capacity; ++i) {
      const StageEntry& e = list.entries[i];
      if (!e.valid) continue;
      if (e.conditional()) std::fputs(texts::kPipelineConditional, out);
      std::fprintf(out, texts::kPipelineCycle, static_cast<int>(e.fetch_cycle));
      isa::list_instructions(out, source, e.address, 1);
    }
    std::fputc('\n', out);
  }
}

}  // namespace sim
