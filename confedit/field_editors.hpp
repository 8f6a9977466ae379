// The editors of each group of configuration fields, one per main-menu entry.
#pragma once

#include "confedit/read_number.hpp"
#include "config/config_record.hpp"

namespace confedit {

void edit_main_memory(KeyConsole& console, config::ConfigRecord& record);
void edit_instruction_cache(KeyConsole& console, config::ConfigRecord& record);
void edit_data_cache(KeyConsole& console, config::ConfigRecord& record);
// The display format of each general register.
void edit_state_output(KeyConsole& console, config::ConfigRecord& record);
// Rounding mode, exceptions and byte order (the control register) and the execution mode.
void edit_control_register(KeyConsole& console, config::ConfigRecord& record);

}  // namespace confedit
