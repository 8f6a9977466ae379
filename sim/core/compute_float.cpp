// What the eight floating-point instructions compute: sources widened to double, one double
// operation rounded with FR, the result narrowed when the destination is single.
#include "isa/opcode_table.hpp"
#include "sim/core/compute.hpp"

namespace core {
namespace {

using isa::Form;

// A precision field of 1 means double; any other value single.
bool is_double(unsigned precision) { return precision == 1; }

// A single source is widened exactly; the status of the widening does not count.
std::uint64_t widened(std::uint64_t value, unsigned precision) {
  if (is_double(precision)) return value;
  return single_to_double(static_cast<std::uint32_t>(value)).value;
}

Computed computed(std::uint64_t value, bool double_result, Status status) {
  return {value, static_cast<std::uint8_t>(double_result ? 2 : 1),
          status == kFpOk ? kNormal : status};
}

// A single destination keeps the status of the double operation when it has one, and otherwise
// takes that of the narrowing.
Computed to_destination(DoubleResult r, unsigned td, RoundingMode mode) {
  if (is_double(td)) return computed(r.value, true, r.status);
  const WordResult narrowed = double_to_single(r.value, mode);
  return computed(narrowed.value, false, r.status != kFpOk ? r.status : narrowed.status);
}

}  // namespace

Computed compute_floating(isa::InstructionWord word, const SourceValues& in, std::uint32_t& control,
                          const isa::OpcodeRow* row) {
  if (row == nullptr) row = isa::find_row(word);
  if (row == nullptr) return {};
  const RoundingMode mode = rounding_mode_of(control);
  const unsigned td = isa::td(word);
  const std::uint64_t a = widened(in.first, isa::t1(word));
  const std::uint64_t b = widened(in.second, isa::t2(word));
  switch (row->form) {
    case Form::fadd:
      return to_destination(fp_add(a, b, mode), td, mode);
    case Form::fsub:
      return to_destination(fp_sub(a, b, mode), td, mode);
    case Form::fmul:
      return to_destination(fp_mul(a, b, mode), td, mode);
    case Form::fdiv:
      return to_destination(fp_div(a, b, mode), td, mode);
    case Form::fcmp: {
      const WordResult r = fp_compare(a, b, mode);
      return computed(r.value, false, r.status);
    }
    case Form::fcvt: {
      const bool from_double = is_double(isa::t2(word));
      if (from_double == is_double(td)) return computed(in.second, from_double, kFpOk);
      if (from_double) {
        const WordResult r = double_to_single(in.second, mode);
        return computed(r.value, false, r.status);
      }
      const DoubleResult r = single_to_double(static_cast<std::uint32_t>(in.second));
      return computed(r.value, true, r.status);
    }
    case Form::flt:
      return to_destination(int_to_double(static_cast<std::uint32_t>(in.second)), td, mode);
    case Form::int_: {
      const WordResult r = double_to_int(b, mode);
      return computed(r.value, false, r.status);
    }
    default:
      return {};
  }
}

}  // namespace core
