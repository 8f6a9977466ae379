// Sorting and searching the label table.
#include "sim/console/label_table.hpp"

#include <algorithm>

namespace console {

// std::string compares through char_traits<char>, which orders bytes as unsigned characters.
bool LabelTable::add(std::string name, std::uint32_t value) {
  if (labels_.size() >= kCapacity) return false;
  labels_.push_back({std::move(name), value});
  return true;
}

void LabelTable::sort() {
  std::stable_sort(labels_.begin(), labels_.end(),
                   [](const Label& a, const Label& b) { return a.name < b.name; });
}

const Label* LabelTable::find_label_by_name(std::string_view name) const {
  for (const Label& label : labels_) {
    const int order = name.compare(label.name);
    if (order == 0) return &label;
    if (order < 0) return nullptr;  // the table is sorted: no later name can match
  }
  return nullptr;
}

const Label* LabelTable::find_label_by_address(std::uint32_t address) const {
  for (const Label& label : labels_) {
    if (label.value == address) return &label;
  }
  return nullptr;
}

}  // namespace console
