// The defined names and the stack of IFDEF/IFNDEF conditions that decides what is emitted.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace preproc {

inline constexpr std::size_t kMaxDefines = 64;
inline constexpr std::size_t kMaxConditions = 64;

class DefineTable {
 public:
  // Each operation stops the run with its message when it cannot be done.
  void define(std::string_view name);
  void undefine(std::string_view name);
  bool is_defined(std::string_view name) const;

  void push_condition(bool value);
  void invert_condition();  // ELSE
  void pop_condition();     // ENDIF

  // True when every open condition holds (and when none is open).
  bool emitting() const { return false_conditions_ == 0; }

 private:
  std::vector<std::string> names_;  // in order of definition
  std::array<bool, kMaxConditions> conditions_{};
  std::size_t depth_ = 0;
  std::size_t false_conditions_ = 0;  // how many of the open conditions are false
};

}  // namespace preproc
