// The invariants check.
#include "sim/pipeline/invariants.hpp"

#include "sim/pipeline/machine.hpp"

namespace sim {
namespace {

// Writes the instruction's fetch number followed by its address, so seq 7 at address 4096 shows as
// "#7 (4096)" and two instances of one address in a loop stay apart.
std::string seq_text(SeqNum seq, Address address) {
  return "#" + std::to_string(seq) + " (" + std::to_string(address) + ")";
}

// Gathers the scoreboard bits that valid writeback entries will still write. Register r takes bit
// r-1, and r0 adds nothing because it takes no bit.
std::uint32_t writeback_destinations(const Machine& m) {
  std::uint32_t mask = 0;
  for (const WritebackEntry& e : m.writeback.entries) {
    if (!e.valid) continue;
    const auto add = [&mask](unsigned r) {
      if (r != 0) mask |= 1u << (r - 1);
    };
    add(e.reg);
    // A pair also covers reg+1 mod 32, so a pair starting at 31 adds r0 and therefore nothing
    // more. The control register never gets a partner.
    if (e.count == 2 && e.reg != kControlRegister) add((e.reg + 1u) % 32);
  }
  return mask;
}

// A misprediction counts as being recovered from once writeback holds a mispredicted branch, even
// before the run state changes. It also counts while either of the two mispredict run states is
// set, or while the history still holds a mispredicted entry.
bool recovering(const Machine& m) {
  for (const WritebackEntry& e : m.writeback.entries) {
    if (e.valid && e.status == kMispredictedBranch) return true;
  }
  const RunState state = m.control.run_state;
  return state == RunState::mispredict_draining || state == RunState::mispredict_restoring ||
         m.history.has_mispredicted();
}

}  // namespace

// Each failed check adds one line of text, so a test sees every problem at once and not just the
// first one.
std::string check_invariants(const Machine& m, std::uint32_t also_reserved) {
  std::string problems;
  const auto fail = [&problems](const std::string& what) { problems += what + "\n"; };

  // The cycle skips the memory system's steps while it is at rest: nothing of it may have work.
  if (m.memory.system_at_rest() && (m.memory.memory_busy() || m.memory.memory_mailboxes_busy() ||
                                    m.icache.icache_busy() || m.dcache.dcache_busy())) {
    fail("the memory system is taken for at rest while it has work");
  }

  // The stage lists are compared with the decode slots, units and writeback buffer only when the
  // machine is not serial.
  if (!m.serial()) {
    // DEC mirrors the decode slots.
    const StageList& dec = m.stages.list(kDecodeList);
    for (unsigned i = 0; i < dec.capacity; ++i) {
      const StageEntry& e = dec.entries[i];
      if (!e.valid) continue;
      bool found = false;
      for (const DecodeSlot& slot : m.fetch.slots) found |= slot.valid && slot.seq == e.seq;
      if (!found) fail("DEC lists " + seq_text(e.seq, e.address) + ", no decode slot holds it");
    }
    for (const DecodeSlot& slot : m.fetch.slots) {
      if (slot.valid && m.stages.find(kDecodeList, slot.seq) < 0) {
        fail("decode slot holds " + seq_text(slot.seq, slot.address) + ", DEC does not list it");
      }
    }
    // EXEC entries are held by their units, WBCK entries by the writeback buffer.
    const StageList& exec = m.stages.list(kExecuteList);
    for (unsigned i = 0; i < exec.capacity; ++i) {
      const StageEntry& e = exec.entries[i];
      if (!e.valid) continue;
      const Unit* unit = m.units.at(e.unit);
      // A unit code with no unit behind it fails the same way as a unit that no longer holds the
      // instruction.
      if (unit == nullptr || !unit->holds(e.seq)) {
        fail("EXEC lists " + seq_text(e.seq, e.address) + ", its unit does not hold it");
      }
    }
    const StageList& wbck = m.stages.list(kWritebackList);
    for (unsigned i = 0; i < wbck.capacity; ++i) {
      const StageEntry& e = wbck.entries[i];
      if (!e.valid) continue;
      bool found = false;
      for (const WritebackEntry& w : m.writeback.entries) found |= w.valid && w.seq == e.seq;
      if (!found) fail("WBCK lists " + seq_text(e.seq, e.address) + ", writeback does not hold it");
    }
  }

  // A busy unit has its bit set: the engine advances no other.
  for (unsigned code = 0; code < kUnitCodes; ++code) {
    const Unit* unit = m.units.by_code[code];
    if (unit != nullptr && unit->busy() &&
        (m.units.active & Units::bit_of(static_cast<UnitCode>(code))) == 0) {
      fail("unit " + std::to_string(code) + " is busy but not marked active");
    }
  }

  // Every reservation has an instruction in flight behind it.
  std::uint32_t pending = also_reserved | writeback_destinations(m);
  for (unsigned code = 0; code < kUnitCodes; ++code) {
    if (const Unit* unit = m.units.by_code[code]) pending |= unit->pending_destinations();
  }
  const std::uint32_t stray = m.cpu.reservations & ~pending;
  if (stray != 0) {
    // Bit r-1 stands for register r, so each stray bit is reported as its own register, r1 to r32.
    for (unsigned r = 1; r <= 32; ++r) {
      if ((stray & (1u << (r - 1))) != 0) {
        fail("r" + std::to_string(r) + " is reserved with nothing in flight to write it");
      }
    }
  }

  // Conditional marks only while a bb0 or bb1 is unresolved, or a misprediction is undone (or an
  // exception is about to purge everything).
  if (m.control.run_state == RunState::normal && !recovering(m)) {
    // This walks every stage list whose id lies between the fetch list and the writeback list,
    // taking those ids as consecutive.
    for (int id = kFetchList; id <= kWritebackList; ++id) {
      const StageList& list = m.stages.list(id);
      for (unsigned i = 0; i < list.capacity; ++i) {
        const StageEntry& e = list.entries[i];
        if (e.valid && e.conditional()) {
          fail(std::string(list.name) + " marks " + seq_text(e.seq, e.address) +
               " conditional with no branch unresolved");
        }
      }
    }
    for (unsigned i = 0; i < m.history.size(); ++i) {
      const HistoryEntry& e = m.history[i];
      if (e.conditional) {
        fail("the history marks " + seq_text(e.seq, e.address) +
             " conditional with no branch unresolved");
      }
    }
  }
  // An empty string means every check held.
  return problems;
}

}  // namespace sim
