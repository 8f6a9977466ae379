// The units of the machine and their profiles.
#include "sim/pipeline/units.hpp"

#include "sim/pipeline/texts.hpp"

namespace sim {
namespace {

// The two integer units share compute_integer and differ only in their code and in the three trace
// lines they pass: admission, exception and advance, each taking PC, destination and cycle.
constexpr SingleSlotProfile kIntegerUnit1{UnitCode::integer1, core::compute_integer,
                                          texts::kUe1Admitted, texts::kUe1Exception,
                                          texts::kUe1Advance};
constexpr SingleSlotProfile kIntegerUnit2{UnitCode::integer2, core::compute_integer,
                                          texts::kUe2Admitted, texts::kUe2Exception,
                                          texts::kUe2Advance};
// The bitfield unit passes nullptr for all three trace lines.
constexpr SingleSlotProfile kBitfieldUnit{UnitCode::bitfield, core::compute_bitfield, nullptr,
                                          nullptr, nullptr};
// Per the profile's fields, the floating-point unit writes no exception line and keeps its result
// on an integer exception, while the multiply unit writes the UMUL line and sends such a result to
// r0.
constexpr ThreeStageProfile kFloatingUnit{
    .code = UnitCode::floating, .exception_line = nullptr, .exception_discards_result = false};
constexpr ThreeStageProfile kMultiplyUnit{.code = UnitCode::multiply,
                                          .exception_line = texts::kUmulException,
                                          .exception_discards_result = true};

}  // namespace

// The divide unit gets only its compute function; branch, end and load_store are built by their
// default constructors.
Units::Units()
    : integer1(kIntegerUnit1),
      integer2(kIntegerUnit2),
      bitfield(kBitfieldUnit),
      floating(kFloatingUnit, core::compute_floating),
      multiply(kMultiplyUnit, core::compute_multiply),
      divide(core::compute_divide) {
  // by_code is indexed by the numeric UnitCode, so the code stored in a stage-list entry leads
  // straight to the unit that holds the instruction.
  by_code[static_cast<unsigned>(UnitCode::integer1)] = &integer1;
  by_code[static_cast<unsigned>(UnitCode::integer2)] = &integer2;
  by_code[static_cast<unsigned>(UnitCode::branch)] = &branch;
  by_code[static_cast<unsigned>(UnitCode::end)] = &end;
  by_code[static_cast<unsigned>(UnitCode::bitfield)] = &bitfield;
  by_code[static_cast<unsigned>(UnitCode::floating)] = &floating;
  by_code[static_cast<unsigned>(UnitCode::multiply)] = &multiply;
  by_code[static_cast<unsigned>(UnitCode::divide)] = &divide;
}

}  // namespace sim
