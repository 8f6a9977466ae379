// The program's labels, sorted by name, for address arguments and listings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console {

struct Label {
  std::string name;  // any length
  std::uint32_t value;
};

class LabelTable {
 public:
  static constexpr std::size_t kCapacity = 1024;

  // False when the table already holds kCapacity labels.
  bool add(std::string name, std::uint32_t value);
  // Orders the labels by name, byte by byte as unsigned characters; equal names keep their order.
  void sort();

  // Exact, case-sensitive; nullptr when there is none.
  const Label* find_label_by_name(std::string_view name) const;
  // The first label in name order whose value is the address; nullptr when there is none.
  const Label* find_label_by_address(std::uint32_t address) const;

  std::size_t size() const { return labels_.size(); }
  const Label& operator[](std::size_t i) const { return labels_[i]; }

 private:
  std::vector<Label> labels_;
};

}  // namespace console
