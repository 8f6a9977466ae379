// The main menu: which field editors each edition offers, and under which key.
#include "confedit/menus.hpp"

#include <span>

#include "confedit/field_editors.hpp"
#include "confedit/texts.hpp"

namespace confedit {
namespace {

struct MenuEntry {
  char key;
  void (*edit)(KeyConsole&, config::ConfigRecord&);
};

constexpr MenuEntry kFullEntries[] = {
    {'1', edit_main_memory      },
    {'2', edit_instruction_cache},
    {'3', edit_data_cache       },
    {'4', edit_state_output     },
    {'5', edit_control_register },
};
constexpr MenuEntry kLiteEntries[] = {
    {'1', edit_data_cache  },
    {'2', edit_state_output}
};

// Both editions take the keys of the full menu; a key the reduced menu does not list only
// brings the menu back.
constexpr char kMenuKeys[] = "012345";

}  // namespace

void editor_main_menu(KeyConsole& console, config::ConfigRecord& record, Edition edition) {
  const bool full = edition == Edition::full;
  const char* menu = full ? texts::kFullMenu : texts::kLiteMenu;
  const std::span<const MenuEntry> entries =
      full ? std::span<const MenuEntry>(kFullEntries) : std::span<const MenuEntry>(kLiteEntries);
  for (;;) {
    console.print(texts::kMenuTop);
    console.print(menu);
    const char key = console.answer(kMenuKeys);
    console.print(texts::kMenuBottom);
    if (key == '0') return;
    for (const MenuEntry& entry : entries) {
      if (entry.key == key) entry.edit(console, record);
    }
  }
}

}  // namespace confedit
