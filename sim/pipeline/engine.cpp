// The cycle engine: the normal cycle, the recovery and end states, and the unit order.
#include "sim/pipeline/engine.hpp"

#include <algorithm>
#include <bit>

#include "sim/core/texts.hpp"
#include "sim/pipeline/interrupt.hpp"
#include "sim/pipeline/machine.hpp"

namespace sim {
namespace {

// An idle unit's advance does nothing, so the engine advances only the units whose bits are set
// (Units::active). Returns the unit's bit when it is idle afterwards (the load/store unit answers
// that a cycle later), so that the bit is cleared. The unit's own class makes both calls direct.
template <typename U>
unsigned advance_active(Machine& m, unsigned bits, UnitCode code, U& unit) {
  const unsigned bit = Units::bit_of(code);
  if ((bits & bit) == 0 || (unit.busy() && unit.advance(m) != 0)) return 0;
  return bit;
}

// advance_active for the unit of that code; with a constant code only its own call remains.
unsigned advance_unit(Machine& m, unsigned bits, UnitCode code) {
  Units& u = m.units;
  switch (code) {
    case UnitCode::branch:
      return advance_active(m, bits, code, u.branch);
    case UnitCode::integer1:
      return advance_active(m, bits, code, u.integer1);
    case UnitCode::integer2:
      return advance_active(m, bits, code, u.integer2);
    case UnitCode::bitfield:
      return advance_active(m, bits, code, u.bitfield);
    case UnitCode::load_store:
      return advance_active(m, bits, code, u.load_store);
    case UnitCode::floating:
      return advance_active(m, bits, code, u.floating);
    case UnitCode::multiply:
      return advance_active(m, bits, code, u.multiply);
    case UnitCode::divide:
      return advance_active(m, bits, code, u.divide);
    case UnitCode::end:
      return advance_active(m, bits, code, u.end);
  }
  return 0;
}

// The end unit last: an end marker issued behind an instruction that raises an exception is
// undone with the rest, and would otherwise still be handed in after the run resumes (the end
// unit, busy with it, would refuse the marker when it is issued again).
constexpr UnitCode kPurgeOrder[] = {
    UnitCode::integer1,   UnitCode::integer2, UnitCode::bitfield,
    UnitCode::load_store, UnitCode::branch,   UnitCode::floating,
    UnitCode::multiply,   UnitCode::divide,   UnitCode::end,
};

// The units whose work, once admitted, only counts down until its result is handed in.
constexpr unsigned kCountingUnits = Units::bit_of(UnitCode::divide) |
                                    Units::bit_of(UnitCode::multiply) |
                                    Units::bit_of(UnitCode::floating);

bool fetch_in_progress(Machine& m) {
  // Asking also moves an access in progress on by one cycle.
  return m.icache.icache_fetch_access(kQueryFetch, 0, m.fetch.buffer, 0) == 0;
}

// Advances the load/store unit once; true while it still has an access.
bool load_store_busy_after_advance(Machine& m) {
  Unit* unit = m.units.at(UnitCode::load_store);
  return unit != nullptr && unit->advance(m) != 0;
}

// Before a restore: nothing may still be on its way to memory or from the instruction cache.
bool drained(Machine& m) {
  purge_all(m);
  const bool load_store_busy = load_store_busy_after_advance(m);
  const bool fetching = fetch_in_progress(m);
  return !load_store_busy && !fetching;
}

void leave_recovery(Machine& m) {
  m.control.run_state = RunState::normal;
  // A jump still waiting for its target register (parallel recovery does not purge the branch
  // unit) keeps fetch stopped; fetching on would run down the sequential path unconditionally.
  m.control.fetch_stopped = m.units.branch.awaiting_target();
  m.control.delay_slot_fetch = false;
}

StopCode normal_cycle(Machine& m) {
  if (writeback_stage(m)) return StopCode::completed;
  advance_all(m);
  if (decode_issue(m)) return StopCode::completed;
  compact_slots(m);
  if (m.control.skip_fetch) {
    m.control.skip_fetch = false;
  } else if (fetch(m)) {
    return StopCode::breakpoint;
  }
  if (interrupt_flag != 0) {
    interrupt_flag = 0;
    return StopCode::breakpoint;
  }
  if (!m.serial()) select_next_pc(m);
  return StopCode::cycle;
}

StopCode report_exception(Machine& m) {
  std::fprintf(m.out, texts::kExceptionRaised, static_cast<unsigned>(m.control.exception_code),
               m.control.exception_address);
  m.cpu.set_pc(m.control.exception_address + 4);
  leave_recovery(m);
  return StopCode::exception;
}

// The states a run passes through now and then do their part of the cycle here; kNormalCycle:
// a normal cycle follows (pipeline_cycle runs it, so that its code exists once).
constexpr auto kNormalCycle = StopCode{0};

StopCode restore_after_misprediction(Machine& m) {
  if (history_restore_step(m) == 0) {
    stage_purge_conditional(m);
    if (!m.serial()) select_next_pc(m);
    leave_recovery(m);
  }
  // Parallel mode keeps running normal cycles while the history empties.
  return m.serial() ? StopCode::cycle : kNormalCycle;
}

StopCode end_of_program(Machine& m) {
  if (m.serial()) purge_all(m);
  // A store issued after the end marker never becomes the oldest instruction, and nothing
  // behind it in the queue can go: the unit is waited for only while it has something to do.
  const bool load_store_busy = m.units.load_store.can_proceed();
  m.control.skip_fetch = true;
  const bool fetching = fetch_in_progress(m);
  if (!load_store_busy && !fetching && !m.memory.memory_mailboxes_busy() &&
      !m.memory.memory_busy()) {
    history_take_back_after_end(m);
    m.cpu.set_pc(m.control.end_address);
    m.cpu.count_completed_instruction();
    return StopCode::end;
  }
  return kNormalCycle;
}

// Out of the run driver's loop: the states a run passes through now and then.
[[gnu::noinline]] StopCode recovery_or_end_cycle(Machine& m) {
  PipelineControl& c = m.control;
  switch (c.run_state) {
    case RunState::normal:
    case RunState::speculating:
      return kNormalCycle;
    case RunState::exception_draining:
      if (!drained(m)) return StopCode::cycle;
      c.run_state = RunState::exception_restoring;
      [[fallthrough]];
    case RunState::exception_restoring:
      // Newest first in parallel mode too: the oldest-first undo of a misprediction keeps the
      // instructions that are not conditional for the normal cycles to retire, but behind an
      // exception they were purged unfinished (the restore would never end) or have finished and
      // would run a second time when the run resumes after the faulting instruction.
      if (history_exception_restore_step(m) != 0) return StopCode::cycle;
      c.run_state = RunState::exception_reporting;
      [[fallthrough]];
    case RunState::exception_reporting:
      return report_exception(m);
    case RunState::mispredict_draining:
      if (m.serial() && !drained(m)) return StopCode::cycle;
      c.run_state = RunState::mispredict_restoring;
      [[fallthrough]];
    case RunState::mispredict_restoring:
      return restore_after_misprediction(m);
    case RunState::ended:
      return end_of_program(m);
  }
  return kNormalCycle;
}

// A reply reaches its receive buffer, then each cache takes its fill a step on.
void memory_system_cycle(Machine& m) {
  m.memory.deliver_memory_reply();
  m.icache.icache_cycle();
  m.dcache.dcache_cycle();
}

}  // namespace

StopCode run_step(Machine& m) {
  // Most cycles find the whole memory system at rest: phase 0, the delivery of a reply and the
  // caches' fill steps would do nothing, and one test stands for their four.
  if (!m.memory.system_at_rest()) {
    m.memory.memory_phase(0);
    memory_system_cycle(m);
  }
  const StopCode code = pipeline_cycle(m);
  m.memory.memory_phase(1);
  ++m.cpu.cycle;
  return code;
}

StopCode pipeline_cycle(Machine& m) {
  const RunState state = m.control.run_state;
  if (state != RunState::normal && state != RunState::speculating) {
    const StopCode code = recovery_or_end_cycle(m);
    if (code != kNormalCycle) return code;
  }
  return normal_cycle(m);
}

// Both stay out of the run driver's loop, which calls them only after a cycle that waited.
[[gnu::noinline]] Word quiet_cycles(const Machine& m, Word limit) {
  const PipelineControl& c = m.control;
  if (!m.serial() || !m.skip_quiet || m.trace.active() || interrupt_flag != 0 ||
      c.run_state != RunState::normal || c.skip_fetch || c.delay_slot_fetch) {
    return 0;
  }
  const auto& wb = m.writeback.entries;
  const auto& slots = m.fetch.slots;
  if (wb[0].valid || wb[1].valid || slots[0].valid || slots[1].valid) return 0;
  if (m.icache.icache_busy() || m.dcache.dcache_busy()) return 0;
  const Units& u = m.units;
  unsigned quiet = MainMemory::kAlwaysQuiet;
  if (u.active == 0) {
    // Fetch waits for main memory with nothing in flight.
    if (!m.history.empty() || !m.icache.waits_for_memory()) return 0;
    const Address pc = m.cpu.get_pc();
    if (pc != m.fetch.fetch_group_pc ||
        (!m.fetch.breakpoint_reported && m.breakpoints.has_breakpoint(pc))) {
      return 0;
    }
  } else {
    // Work in flight, and the history waits for it.
    if (m.history.empty() || !history_head_waits(m.history)) return 0;
    if ((u.active & ~kCountingUnits) == 0) {
      // The units that count down. A bit left set for a unit that went idle is cleared by the
      // next advance: until then the cycle is not taken for quiet (an idle unit counts no cycles
      // down).
      const auto count_down = [&](UnitCode code, const auto& unit) {
        if ((u.active & Units::bit_of(code)) != 0) quiet = std::min(quiet, unit.countdown_cycles());
      };
      count_down(UnitCode::divide, u.divide);
      count_down(UnitCode::multiply, u.multiply);
      count_down(UnitCode::floating, u.floating);
      if (quiet == 0) return 0;
    } else if (u.active != Units::bit_of(UnitCode::load_store) || m.recorder != nullptr ||
               !u.load_store.waits_for_memory(m)) {
      // Otherwise only the load/store unit, waiting for main memory's reply. The recorder notes
      // a data access's wait at every cycle of it, so a recorded run waits cycle by cycle.
      return 0;
    }
  }
  const unsigned memory = m.memory.quiet_cycles();
  if (memory < quiet) quiet = memory;
  // Something must end the wait: a machine that waits for nothing runs cycle by cycle.
  if (quiet == MainMemory::kAlwaysQuiet) return 0;
  return quiet < limit ? quiet : limit;
}

[[gnu::noinline]] void skip_quiet_cycles(Machine& m, Word k) {
  if (k == 0) return;
  m.memory.skip_quiet_cycles(k);
  Units& u = m.units;
  if (u.divide.busy()) u.divide.skip_countdown(k);
  if (u.multiply.busy()) u.multiply.skip_countdown(k);
  if (u.floating.busy()) u.floating.skip_countdown(k);
  m.cpu.cycle += k;
}

void advance_all(Machine& m) {
  if (!history_head_waits(m.history)) history_retire(m);
  Units& u = m.units;
  // An advance never makes another unit busy (only issue does), so the bits read here are all
  // there is to do.
  const unsigned bits = u.active;
  if (bits == 0) return;
  unsigned idle = 0;
  if ((bits & (bits - 1)) == 0) {
    // One unit, as in most cycles of serial mode: there is no order to keep.
    idle = advance_unit(m, bits, static_cast<UnitCode>(std::countr_zero(bits)));
  } else {
    // In this order, one statement each: the units' advances must not be reordered.
    idle = advance_unit(m, bits, UnitCode::branch);
    idle |= advance_unit(m, bits, UnitCode::integer1);
    idle |= advance_unit(m, bits, UnitCode::integer2);
    idle |= advance_unit(m, bits, UnitCode::bitfield);
    idle |= advance_unit(m, bits, UnitCode::load_store);
    idle |= advance_unit(m, bits, UnitCode::floating);
    idle |= advance_unit(m, bits, UnitCode::multiply);
    idle |= advance_unit(m, bits, UnitCode::divide);
    idle |= advance_unit(m, bits, UnitCode::end);
  }
  u.active = static_cast<std::uint16_t>(u.active & ~idle);
}

void purge_all(Machine& m) {
  m.writeback.clear();
  clear_slots(m);
  m.cpu.clear_reservations();
  for (const UnitCode code : kPurgeOrder) {
    if (Unit* unit = m.units.at(code)) unit->purge(m);
  }
  // The stage lists only mirror what was just emptied. Entries left behind would make fetch
  // resume a drained access at its old address and execute those words, and would fill the
  // lists for good.
  m.stages.clear();
}

void select_next_pc(Machine& m) {
  PipelineControl& c = m.control;
  if (c.redirect_a != kNoAddress) {
    m.cpu.set_pc(c.redirect_a);
    c.redirect_a = kNoAddress;
    c.redirect_b = kNoAddress;
  } else if (c.redirect_b != kNoAddress) {
    m.cpu.set_pc(c.redirect_b);
    c.redirect_b = kNoAddress;
  } else if (c.sequential_next != kNoAddress) {
    m.cpu.set_pc(c.sequential_next);
    c.sequential_next = kNoAddress;
  }
}

}  // namespace sim
