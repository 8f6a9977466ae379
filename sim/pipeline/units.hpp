// Every unit of the machine, and each one by its code.
#pragma once

#include <array>
#include <cstdint>

#include "sim/pipeline/branch_unit.hpp"
#include "sim/pipeline/divide_unit.hpp"
#include "sim/pipeline/end_unit.hpp"
#include "sim/pipeline/load_store_unit.hpp"
#include "sim/pipeline/single_slot_unit.hpp"
#include "sim/pipeline/three_stage_unit.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

struct Units {
  Units();
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;

  BranchUnit branch;
  SingleSlotUnit integer1;
  SingleSlotUnit integer2;
  EndUnit end;
  SingleSlotUnit bitfield;
  ThreeStageUnit floating;
  ThreeStageUnit multiply;
  DivideUnit divide;
  LoadStoreUnit load_store;

  static constexpr std::uint16_t bit_of(UnitCode code) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(code));
  }
  // A unit that takes an instruction sets its bit (1 << its code); the engine advances only the
  // units whose bits are set, in its fixed order, and clears the bit of a unit it finds idle. A
  // set bit may name an idle unit (one purged or cancelled), never the other way round: a cycle
  // costs nothing for the idle units.
  void wake(UnitCode code) { active = static_cast<std::uint16_t>(active | bit_of(code)); }
  std::uint16_t active = 0;

  // nullptr for kNoUnit.
  Unit* at(UnitCode code) const {
    const auto i = static_cast<unsigned>(code);
    return i < kUnitCodes ? by_code[i] : nullptr;
  }
  std::array<Unit*, kUnitCodes> by_code{};
};

}  // namespace sim
