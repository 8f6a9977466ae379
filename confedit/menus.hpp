// The main menu, which differs between the full and the reduced editor.
#pragma once

#include "confedit/editor.hpp"
#include "confedit/read_number.hpp"
#include "config/config_record.hpp"

namespace confedit {

// Runs the chosen field editors until the user picks 0.
void editor_main_menu(KeyConsole& console, config::ConfigRecord& record, Edition edition);

}  // namespace confedit
