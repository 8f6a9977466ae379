// Every unit of the machine, and each one by its code.
#pragma once

#include <array>

#include "sim/pipeline/branch_unit.hpp"
#include "sim/pipeline/divide_unit.hpp"
#include "sim/pipeline/end_unit.hpp"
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
  // The load/store unit plugs into its slot of by_code when it is built; until then decode has
  // nowhere to send its instructions.

  // nullptr for kNoUnit and for a unit that does not exist yet.
  Unit* at(UnitCode code) const {
    const auto i = static_cast<unsigned>(code);
    return i < kUnitCodes ? by_code[i] : nullptr;
  }
  std::array<Unit*, kUnitCodes> by_code{};
};

}  // namespace sim
