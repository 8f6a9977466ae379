// The writeback buffer and the writeback stage.
#include "sim/pipeline/writeback.hpp"

#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/texts.hpp"

namespace sim {
namespace {

// Frees the scoreboard reservation of the destination and, for a two-word result, of the next
// register, wrapping at 32: reg 31 with count 2 also releases r0.
void release(Machine& m, const WritebackEntry& e) {
  m.cpu.release_register(e.reg);
  if (e.count == 2) m.cpu.release_register((e.reg + 1u) % 32);
}

}  // namespace

// Takes the first free entry, entry 0 before entry 1; with both valid it changes nothing and
// returns false. The second word is stored only for count 2, otherwise zeroed.
bool request_writeback(Machine& m, InFlight who, std::uint8_t status, unsigned reg,
                       const Word* value, unsigned count) {
  const Address address = who.address;
  auto& entries = m.writeback.entries;
  if (entries[0].valid && entries[1].valid) return false;
  WritebackEntry& e = entries[0].valid ? entries[1] : entries[0];
  m.trace.line(texts::kWritebackIn, static_cast<int>(address),
               static_cast<int>(m.cpu.completed_instructions()), static_cast<int>(m.cpu.cycle));
  e.valid = true;
  e.seq = who.seq;
  e.address = address;
  e.status = status;
  e.reg = static_cast<std::uint8_t>(reg);
  e.count = static_cast<std::uint8_t>(count);
  e.value[0] = value[0];
  e.value[1] = count == 2 ? value[1] : 0;
  // A mispredicted branch reaching the buffer is flagged in the control state as soon as it is
  // handed in.
  if (status == kMispredictedBranch) m.control.misprediction_handed_in = true;
  if (m.recorder) m.recorder->result_ready(m, who.seq);
  // Only parallel mode keeps stage lists; the move is given the alarms for an EXEC list without
  // the instruction and a full WBCK list.
  if (!m.serial()) {
    stage_move(m, kExecuteList, kWritebackList, who.seq, texts::kExecuteEmpty,
               texts::kWritebackFull);
  }
  return true;
}

bool writeback_stage(Machine& m) {
  // Most cycles have nothing to write.
  if (!m.writeback.entries[0].valid && !m.writeback.entries[1].valid) return false;
  // Entries are written in order, 0 then 1, so if both name the same register the value of entry 1
  // is the one left.
  bool completed = false;
  for (WritebackEntry& e : m.writeback.entries) {
    if (!e.valid) continue;
    e.valid = false;
    m.cpu.write_register(e.reg, e.count, e.value);
    if (!m.serial() && !m.stages.remove(kWritebackList, e.seq)) {
      std::fputs(texts::kWritebackEmpty, m.alarms);
    }
    release(m, e);
    if (m.recorder) m.recorder->written_back(m, e.seq);
    if (e.status == kCompleted) {
      history_mark_done(m, e.seq);
    } else if (e.status == kMispredictedBranch) {
      history_mark_mispredicted(m, e.seq);
    } else {
      history_mark_exception(m, e.seq, e.status);
    }
    // Statuses 0 and 1 count as completed instructions; an exception (2 and above) is marked in
    // the history but not counted.
    if (e.status <= kMispredictedBranch) m.cpu.count_completed_instruction();
    // In serial mode completion is reported once a write leaves the history empty.
    if (m.serial() && m.history.empty()) completed = true;
  }
  return completed;
}

// Only the first matching entry is dropped; a seq found in neither entry changes nothing.
void writeback_cancel(Machine& m, SeqNum seq) {
  for (WritebackEntry& e : m.writeback.entries) {
    if (e.valid && e.seq == seq) {
      release(m, e);
      e.valid = false;
      return;
    }
  }
}

}  // namespace sim
