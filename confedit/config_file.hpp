// Reading and saving the configuration file the editor works on.
#pragma once

#include "config/config_record.hpp"

namespace confedit {

// The record in the file at `path`, or all zeros when the file is shorter than a record; the
// magic is not checked. False, with the record cleared, when the file cannot be opened or is not
// a regular file (a FIFO is refused without waiting for a writer).
bool read_config_file(const char* path, config::ConfigRecord& record);

enum class SaveResult { saved, not_created, not_written };

// Writes the record with the magic "3141" and its terminating zero at `path`, by
// fileio::OutputFile's rule: through a symbolic link to its file; refused (not_created) when
// the file exists and the user may not write it, or cannot be created; by a new file renamed
// over the old one when that is safe, so that any failure leaves the old file as it was; in
// place otherwise (a file with other hard links, in a read-only folder, of another owner), with
// every write checked (not_written).
SaveResult save_config_file(const char* path, const config::ConfigRecord& record);

}  // namespace confedit
