// Reading and saving the configuration file the editor works on.
#pragma once

#include "config/config_record.hpp"

namespace confedit {

// The record in the file at `path`, or all zeros when the file is shorter than a record; the
// magic is not checked. False, with the record cleared, when the file cannot be opened.
bool read_config_file(const char* path, config::ConfigRecord& record);

enum class SaveResult { saved, not_created, not_written };

// Writes the record with the magic "3141" at `path`. The bytes go to a new file beside it that
// then replaces the old one, so a failure at any point leaves the old file as it was.
SaveResult save_config_file(const char* path, const config::ConfigRecord& record);

}  // namespace confedit
