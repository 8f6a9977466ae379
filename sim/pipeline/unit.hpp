// The one protocol every functional unit, the branch unit and the end unit answer.
#pragma once

#include <cstdint>

#include "isa/fields.hpp"
#include "sim/pipeline/in_flight.hpp"

namespace sim {

struct Machine;
struct DecodedWord;
using isa::Address;
using isa::InstructionWord;

// Fixed numbers: a stage-list entry names the unit that holds its instruction by this code, so a
// squash can route its cancel there.
enum class UnitCode : std::uint8_t {
  bitfield = 0,
  floating = 1,
  multiply = 2,  // "UMUL"
  divide = 3,    // "UDIV"
  load_store = 4,
  integer1 = 5,  // "UE1"
  integer2 = 6,  // "UE2"
  branch = 7,    // "US"
  end = 8,       // carries the end marker
};
inline constexpr unsigned kUnitCodes = 9;
// A stage-list entry whose instruction no unit has accepted.
inline constexpr UnitCode kNoUnit = static_cast<UnitCode>(0xFF);

struct IssueRequest {
  Address address;
  InstructionWord word;  // a ".n" branch arrives with its ".n" bit already removed
  bool delayed;          // the branch was a ".n" form (only the branch unit looks at it)
  SeqNum seq = kNoSeq;
  // Decode's entry for the word, when decode made the request: admission need not look it up
  // again. It stays valid while the request is being handled (nothing decodes in between).
  const DecodedWord* decoded = nullptr;
  InFlight id() const { return {seq, address}; }
};

// The operations carry their fixed numbers (op 0 advance, 1 issue, 2 purge, 3 commit, 4 cancel,
// 5 busy query). A refusal is back-pressure, never an error: decode offers the same instruction
// next cycle.
struct Unit {
  Unit() = default;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  virtual ~Unit() = default;

  // Op 1. 0: refused, nothing changed. Otherwise accepted: the unit has added the history entry,
  // reserved its destinations and recorded its code in the stage lists (admit() does all three).
  // Execution units answer their status (1, or an exception number); the branch unit 1 for bb0
  // and 2 for every other branch.
  virtual int issue(Machine& m, const IssueRequest& request) = 0;
  // Op 0: one cycle of work. Nonzero while work is held (only the load/store unit's answer is
  // looked at).
  virtual int advance(Machine& m) = 0;
  // Op 2: drop everything held. Reservations stay: the engine clears the whole scoreboard.
  virtual void purge(Machine& m) = 0;
  // Op 4: 0 when the instruction was held and has been dropped (its reservations released), 1
  // when the unit does not hold it.
  virtual int cancel(Machine& m, SeqNum seq) = 0;
  // Op 3: the store or exchange is now the oldest instruction in flight.
  virtual void commit(Machine&, SeqNum) {}
  // Op 5: true while work is held (asked of the load/store unit at the end of a program).
  virtual bool busy() const { return false; }

  // For the invariants check: the unit holds that instruction, and the scoreboard bits of the
  // registers its instructions still have to write.
  virtual bool holds(SeqNum seq) const = 0;
  virtual std::uint32_t pending_destinations() const = 0;
};

}  // namespace sim
