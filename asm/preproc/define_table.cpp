// The defined names and the stack of IFDEF/IFNDEF conditions.
#include "asm/preproc/define_table.hpp"

#include <algorithm>

#include "asm/preproc/failure.hpp"
#include "asm/preproc/texts.hpp"

namespace preproc {

void DefineTable::define(std::string_view name) {
  // The limit is checked before the duplicate, so a full table reports kTooManyDefines even for a
  // name already defined.
  if (names_.size() == kMaxDefines) pp_fail(texts::kTooManyDefines);
  if (is_defined(name)) pp_fail(texts::kAlreadyDefined);
  names_.emplace_back(name);
}

void DefineTable::undefine(std::string_view name) {
  auto found = std::find(names_.begin(), names_.end(), name);
  if (found == names_.end()) pp_fail(texts::kNotDefined);
  names_.erase(found);
}

bool DefineTable::is_defined(std::string_view name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

void DefineTable::push_condition(bool value) {
  if (depth_ == kMaxConditions) pp_fail(texts::kTooManyConditions);
  conditions_[depth_++] = value;
  // false_conditions_ counts the false entries on the stack, so emitting stays a single comparison
  // however deep the nesting.
  if (!value) ++false_conditions_;
}

void DefineTable::invert_condition() {
  if (depth_ == 0) pp_fail(texts::kTrailingGarbage);
  bool& value = conditions_[depth_ - 1];
  value = !value;
  // ELSE flips the innermost condition and moves the false count with it.
  if (value) {
    --false_conditions_;
  } else {
    ++false_conditions_;
  }
}

void DefineTable::pop_condition() {
  if (depth_ == 0) pp_fail(texts::kEndifWithoutIf);
  // Popping a false condition lowers the count, so the outer conditions decide again.
  if (!conditions_[--depth_]) --false_conditions_;
}

}  // namespace preproc
