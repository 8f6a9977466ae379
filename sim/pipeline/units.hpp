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

  // The order in which the engine advances the units, and each unit's place in it.
  static constexpr UnitCode kAdvanceOrder[kUnitCodes] = {
      UnitCode::branch,   UnitCode::integer1,   UnitCode::integer2,
      UnitCode::bitfield, UnitCode::load_store, UnitCode::floating,
      UnitCode::multiply, UnitCode::divide,     UnitCode::end,
  };
  static constexpr std::array<std::uint8_t, kUnitCodes> kAdvancePlace = [] {
    std::array<std::uint8_t, kUnitCodes> place{};
    for (unsigned i = 0; i < kUnitCodes; ++i) {
      place[static_cast<unsigned>(kAdvanceOrder[i])] = static_cast<std::uint8_t>(i);
    }
    return place;
  }();
  static std::uint16_t bit_of(UnitCode code) {
    return static_cast<std::uint16_t>(1u << kAdvancePlace[static_cast<unsigned>(code)]);
  }
  // A unit that takes an instruction sets its bit (bit i for the i-th unit of kAdvanceOrder); the
  // engine advances only the units whose bits are set, in that order, and clears the bit of a
  // unit it finds idle. A set bit may name an idle unit (one purged or cancelled), never the other
  // way round: a cycle costs nothing for the idle units.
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
