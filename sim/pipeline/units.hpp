// Every unit of the machine, and each one by its code.
#pragma once

#include <array>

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

  // nullptr for kNoUnit.
  Unit* at(UnitCode code) const {
    const auto i = static_cast<unsigned>(code);
    return i < kUnitCodes ? by_code[i] : nullptr;
  }
  std::array<Unit*, kUnitCodes> by_code{};
};

}  // namespace sim
