// Fetch (one word at a time in serial mode, two-word groups in parallel mode) and the in-order
// issue of the decode slots.
#include "sim/pipeline/fetch_decode.hpp"

#include "isa/opcode_table.hpp"
#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/texts.hpp"

namespace sim {
namespace {

int cycle_of(const Machine& m) { return static_cast<int>(m.cpu.cycle); }

bool stops_at_breakpoint(Machine& m, Address pc) {
  if (m.fetch.breakpoint_reported || !m.breakpoints.has_breakpoint(pc)) return false;
  m.fetch.breakpoint_reported = true;
  return true;
}

// A word the bb1 kept from the sequential path, arriving once more with its target's fetch.
bool duplicate(Machine& m, Address address, SeqNum seq) {
  const FetchState& f = m.fetch;
  const bool copy = f.duplicates_after != kNoSeq && seq >= f.duplicates_after &&
                    address - f.duplicates_from < 4 * f.duplicate_words;
  if (copy) ++m.control.guards.duplicates_dropped;
  return copy;
}

void fill_slot(DecodeSlot& slot, Address address, InstructionWord word, SeqNum seq) {
  slot = DecodeSlot{.valid = true, .address = address, .word = word, .delayed = false, .seq = seq};
}

// Serial mode: one word, and only when everything issued has completed; the delay slot of a
// ".n" branch is the one exception.
bool fetch_serial(Machine& m) {
  FetchState& f = m.fetch;
  const Address pc = m.cpu.get_pc();
  const bool delay_slot = m.control.delay_slot_fetch;
  if (!delay_slot) {
    if (!m.history.empty() || f.slots[0].valid) return false;
    if (stops_at_breakpoint(m, pc)) return true;
  }
  if (pc != f.fetch_group_pc) {
    m.trace.line(delay_slot ? texts::kFetchDelaySlotIn : texts::kFetchIn, static_cast<int>(pc),
                 cycle_of(m));
    f.fetch_group_pc = pc;
  }
  if (m.icache.icache_fetch_access(kFetchWords, pc, f.buffer, 1) == 0) {
    m.control.may_be_quiet = !m.icache.present;
    if (m.recorder) m.recorder->fetch_started(m, f.next_seq, pc);
    return false;
  }
  m.control.delay_slot_fetch = false;
  m.trace.line(texts::kFetchOut, static_cast<int>(pc), cycle_of(m));
  if (m.recorder) m.recorder->fetched(m, f.next_seq, pc, f.buffer[0]);
  fill_slot(f.slots[delay_slot ? 1 : 0], pc, f.buffer[0], f.next_seq++);
  m.cpu.set_pc(pc + 4);
  f.breakpoint_reported = false;
  return false;
}

// Parallel mode: two consecutive words per access, recorded in the FETCH stage list while the
// access runs. The PC itself moves only at the next-PC selection at the end of the cycle.
bool fetch_parallel(Machine& m) {
  FetchState& f = m.fetch;
  PipelineControl& c = m.control;
  const Address pc = m.cpu.get_pc();
  c.sequential_next = pc;
  if (c.fetch_stopped) return false;
  if (f.slots[0].valid) {
    compact_slots(m);
    return false;
  }
  if (stops_at_breakpoint(m, pc)) return true;
  // A new group's FETCH entries. When its access completes in the cycle that starts it, they go
  // straight to DEC: nothing looks at the FETCH list during the access, so listing them there
  // and moving them on at once would change nothing but cost the searches.
  const bool starts_now = m.stages.empty(kFetchList);
  const auto starting = [&](unsigned k) {
    return StageEntry{.valid = true,
                      .fetch_state = static_cast<std::uint8_t>(c.run_state),
                      .unit = kNoUnit,
                      .address = pc + 4 * k,
                      .fetch_cycle = m.cpu.cycle,
                      .seq = f.group_seq + k};
  };
  if (starts_now) {
    const auto state = static_cast<std::uint8_t>(c.run_state);
    f.group_seq = f.next_seq;
    f.next_seq += 2;
    m.trace.line(texts::kFetchGroupIn, static_cast<int>(state), static_cast<int>(pc), cycle_of(m));
    f.fetch_group_pc = pc;
    if (m.recorder) m.recorder->group_started(m, f.group_seq, pc);
  }
  // An access in progress finishes at its own address even when the PC has moved since.
  const Address group = f.fetch_group_pc;
  if (m.icache.icache_fetch_access(kFetchWords, group, f.buffer, 2) == 0) {
    for (unsigned k = 0; starts_now && k < 2; ++k) {
      if (!m.stages.add(kFetchList, starting(k))) std::fputs(texts::kFetchFull, m.alarms);
    }
    compact_slots(m);
    return false;
  }
  // A word whose FETCH entry a squash has removed while the access ran is on a wrong path: it
  // is dropped, not decoded.
  for (unsigned k = 0; k < 2; ++k) {
    const SeqNum seq = f.group_seq + k;
    const int i = starts_now ? -1 : m.stages.find(kFetchList, seq);
    if (!starts_now && i < 0) continue;
    if (duplicate(m, group + 4 * k, seq)) {
      if (!starts_now) m.stages.remove_at(kFetchList, i);
      continue;
    }
    fill_slot(f.slots[k], group + 4 * k, f.buffer[k], seq);
    const bool listed = starts_now ? m.stages.add(kDecodeList, starting(k))
                                   : m.stages.move_at(kFetchList, i, kDecodeList) == 0;
    if (!listed) std::fputs(k == 0 ? texts::kDecode1Full : texts::kDecode2Full, m.alarms);
  }
  if (m.recorder) m.recorder->group_arrived(m, f.group_seq, group, f.slots.data());
  if (f.duplicates_after != kNoSeq && f.group_seq >= f.duplicates_after) {
    f.duplicates_from = kNoAddress;  // the target's fetch has arrived: nothing more to drop
    f.duplicates_after = kNoSeq;
  }
  m.trace.line(texts::kFetchOut, static_cast<int>(group), cycle_of(m));
  if (m.breakpoints.has_breakpoint(group + 4)) {
    // The second word drops out, so that it is fetched again first in its group and stops the
    // run. Its DEC entry goes with it: the list mirrors the slots.
    if (f.slots[1].valid) m.stages.remove(kDecodeList, f.slots[1].seq);
    if (m.recorder && f.slots[1].valid) m.recorder->squashed(m, f.slots[1].seq);
    f.slots[1] = DecodeSlot{};
    c.sequential_next = group + 4;
  } else {
    c.sequential_next = group + 8;
  }
  // A bb1 issued in this cycle redirects fetch to a word of this group, which has just arrived
  // and which the branch keeps (its squash stops at the target). Fetch goes to the target all the
  // same, and the words it brings again are dropped: issued twice, they would run twice.
  if (c.redirect_a != kNoAddress && m.units.branch.keeps_sequential_word(c.redirect_a)) {
    unsigned kept = 0;
    for (const DecodeSlot& slot : f.slots) {
      if (slot.valid && slot.address == c.redirect_a + 4 * kept) ++kept;
    }
    if (kept != 0) {
      f.duplicates_from = c.redirect_a;
      f.duplicate_words = kept;
      f.duplicates_after = f.next_seq;
    }
  }
  // A jump resolved in this cycle to the PC this fetch started at (its target was the old
  // sequential PC), and with the instruction cache the group has arrived at once: fetching the
  // target once more would issue its words twice.
  if (c.redirect_b == group && group == pc && f.slots[0].valid && f.slots[0].address == group &&
      f.slots[0].seq == f.group_seq) {
    c.redirect_b = kNoAddress;
    ++c.guards.target_refetches_dropped;
  }
  if (group != pc) {
    // The PC was redirected while the access ran. When the new PC is the group's second word
    // and that word has just arrived (a branch to the word right after it), fetching the PC
    // again would issue that instruction twice.
    const bool arrived = f.slots[1].valid && f.slots[1].address == pc;
    c.sequential_next = arrived ? pc + 4 : pc;
  }
  f.breakpoint_reported = false;
  compact_slots(m);
  return false;
}

enum class Dispatch { refused, accepted, no_unit };

// Offers a word that is not a branch to the unit of its class.
Dispatch dispatch_by_class(Machine& m, const DecodedWord& decoded, const IssueRequest& request) {
  Units& units = m.units;
  const isa::OpcodeRow* row = decoded.row;
  if (isa::is_end_marker(request.word)) {
    // The end unit takes the marker only with its history entry. Taken while the buffer is
    // full, the marker would stay in decode and the unit would still hand it in: a writeback of
    // an instruction that no list holds, ending nothing, and the unit busy with it when the
    // marker is issued for real.
    if (units.end.busy() ||
        !add_history_entry(m, HistoryKind::end, request.id(), 0, 1,
                           instruction_is_speculative(m, request.id()))) {
      return Dispatch::refused;
    }
    units.end.issue(m, request);
    return Dispatch::accepted;
  }
  if (row == nullptr) return Dispatch::no_unit;
  Unit* unit = nullptr;
  switch (row->unit_class) {
    case isa::UnitClass::integer:
      // Both integer units admit only with these registers free, and refuse without a trace:
      // an instruction waiting for one of them costs this one test per cycle.
      if ((m.cpu.reservations & decoded.must_be_free) != 0) return Dispatch::refused;
      if (units.integer1.issue(m, request) != 0) return Dispatch::accepted;
      return units.integer2.issue(m, request) != 0 ? Dispatch::accepted : Dispatch::refused;
    case isa::UnitClass::bitfield:
      unit = units.at(UnitCode::bitfield);
      break;
    case isa::UnitClass::floating:
      unit = units.at(UnitCode::floating);
      break;
    case isa::UnitClass::multiply:
      unit = units.at(UnitCode::multiply);
      break;
    case isa::UnitClass::divide:
      unit = units.at(UnitCode::divide);
      break;
    case isa::UnitClass::load_store:
      unit = units.at(UnitCode::load_store);
      break;
    default:
      break;
  }
  // Until its unit is built, a word of that class goes nowhere, like a word of no class.
  if (unit == nullptr) return Dispatch::no_unit;
  // Every unit refuses, with no trace and nothing changed, while a register it checks at
  // admission is reserved: as for the integer units, waiting for one costs one test per cycle.
  if ((m.cpu.reservations & decoded.unit_must_be_free) != 0) return Dispatch::refused;
  return unit->issue(m, request) != 0 ? Dispatch::accepted : Dispatch::refused;
}

bool misprediction_in_writeback(const Machine& m) {
  for (const WritebackEntry& e : m.writeback.entries) {
    if (e.valid && e.status == kMispredictedBranch) return true;
  }
  return false;
}

// Parallel mode: a mispredicted branch has been resolved, and its wrong path (the entries still
// conditional) is yet to be undone.
bool wrong_path_known(Machine& m) {
  const RunState state = m.control.run_state;
  if (state == RunState::mispredict_draining || state == RunState::mispredict_restoring) return true;
  if (!m.control.misprediction_handed_in) return false;
  if (misprediction_in_writeback(m) || m.history.has_mispredicted()) return true;
  m.control.misprediction_handed_in = false;  // every one handed in has gone
  return false;
}

// Parallel mode: an instruction that would read or write what a wrong path still to be undone
// has written waits in decode until it is undone. Undone later, the wrong path would overwrite
// its result, or it would have computed with a wrong-path value. A bb0 or bb1 waits until all of
// that wrong path is undone: issued earlier, it would end the recovery with the rest left behind,
// taken for its own conditional instructions. It also waits out the cycle in which a
// misprediction is resolved (the branch unit takes no branch once the history has the
// mispredicted one, a cycle later): the recovery would take its speculation over.
bool waits_for_undo(Machine& m, InFlight who, const DecodedWord& d) {
  if (wrong_path_known(m)) {
    const std::uint32_t written = m.history.conditional_written();
    if ((d.touches & written) != 0 ||
        (d.conditional_branch &&
         (m.history.has_conditional() || misprediction_in_writeback(m)))) {
      ++m.control.guards.waits_for_undo;
      return true;
    }
  }
  if (m.units.branch.holds_back(m, who, d.touches)) {
    ++m.control.guards.target_path_waits;
    return true;
  }
  return false;
}

unsigned slot_index(const Machine& m, const DecodeSlot& slot) {
  return static_cast<unsigned>(&slot - m.fetch.slots.data());
}

// A word of no unit leaves decode: in serial mode it counts as a completed instruction.
[[gnu::noinline]] void record_no_unit(Machine& m, SeqNum seq) {
  if (m.serial()) {
    m.recorder->retired(m, seq);
  } else {
    m.recorder->squashed(m, seq);
  }
}

}  // namespace

bool fetch(Machine& m) { return m.serial() ? fetch_serial(m) : fetch_parallel(m); }

bool decode_issue(Machine& m) {
  auto& slots = m.fetch.slots;
  if (!slots[0].valid && !slots[1].valid) return false;
  const bool serial = m.serial();
  // A ".n" branch waits for its delay slot; the two then issue in the same cycle. The lone word's
  // entry, looked up for that, serves the loop below too: it is the only slot it visits.
  const DecodedWord* lone = nullptr;
  if (serial && slots[0].valid && !slots[1].valid) {
    lone = &m.decoded.decode(slots[0].word);
    if (lone->delayed_branch) {
      m.control.delay_slot_fetch = true;
      if (m.recorder) m.recorder->decode_waits(m, 0, Mark::wait_delay_slot);
      return false;
    }
  }
  bool consumed = false;
  for (DecodeSlot& slot : slots) {
    if (!slot.valid) continue;
    // While the branch unit holds a branch, every instruction a unit accepts must stay listed in
    // EXEC until its writeback, so that the branch's squash can find it: unlisted, a wrong-path
    // instruction would run to its end. The list holds 8, the units more (the load/store queue
    // alone 7): when it is full then, the instruction waits here as it would for a busy unit.
    // With no branch held nothing can be squashed, and the instruction goes in unlisted, with
    // the alarm.
    if (!serial && m.units.branch.busy() &&
        m.stages.count(kExecuteList) == m.stages.list(kExecuteList).capacity) {
      ++m.control.guards.exec_list_full_waits;
      if (m.recorder) m.recorder->decode_waits(m, slot_index(m, slot), Mark::wait_exec);
      return consumed;
    }
    const DecodedWord& decoded = lone != nullptr ? *lone : m.decoded.decode(slot.word);
    if (!serial && waits_for_undo(m, {slot.seq, slot.address}, decoded)) {
      if (m.recorder) m.recorder->decode_waits(m, slot_index(m, slot), Mark::wait_undo);
      return consumed;
    }
    const isa::OpcodeRow* row = decoded.row;
    const bool is_branch = decoded.branch;
    if (!serial && m.units.branch.take_delay_slot({slot.seq, slot.address}) && is_branch) {
      // A branch in the delay slot of a ".n" branch (procasm warns: the processor leaves it
      // undefined) is dropped here, like a word of no class: the branch unit, which holds one
      // branch at a time, would otherwise wait for that branch's own delay slot while decode
      // waits for the unit, for ever.
      m.stages.remove(kDecodeList, slot.seq);
      if (m.recorder) m.recorder->squashed(m, slot.seq);
      slot = DecodeSlot{};
      ++m.control.guards.delay_slot_branches_dropped;
      continue;
    }
    Dispatch outcome;
    if (is_branch) {
      const std::uint32_t delayed_bit = isa::delayed_bit(row->form);
      if ((slot.word & delayed_bit) != 0) {
        slot.word &= ~delayed_bit;
        slot.delayed = true;
      }
      const IssueRequest request{slot.address, slot.word, slot.delayed, slot.seq};
      outcome = m.units.branch.issue(m, request) != 0 ? Dispatch::accepted : Dispatch::refused;
    } else {
      outcome = dispatch_by_class(
          m, decoded, IssueRequest{slot.address, slot.word, false, slot.seq, &decoded});
    }
    if (outcome == Dispatch::refused) {
      if (m.recorder) m.recorder->decode_waits(m, slot_index(m, slot), Mark::wait_unit);
      return consumed;
    }
    if (outcome == Dispatch::no_unit && serial) consumed = true;
    if (outcome == Dispatch::no_unit && m.recorder) record_no_unit(m, slot.seq);
    if (!serial) {
      if (outcome == Dispatch::no_unit) {
        m.stages.remove(kDecodeList, slot.seq);
      } else {
        stage_issue_move(m, slot.seq);
      }
    }
    slot.valid = false;  // nothing reads the other fields of an empty slot
  }
  return consumed;
}

void compact_slots(Machine& m) {
  auto& slots = m.fetch.slots;
  if (!slots[0].valid && slots[1].valid) {
    slots[0] = slots[1];
    slots[1] = DecodeSlot{};
  }
}

void clear_slots(Machine& m) {
  if (m.recorder) m.recorder->purged(m);
  m.fetch.slots = {};
  m.fetch.duplicates_after = kNoSeq;
}

}  // namespace sim
