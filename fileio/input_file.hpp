// Opening a file that must be a regular file for reading, without ever blocking on a FIFO.
#pragma once

namespace fileio {

// A blocking, close-on-exec descriptor for reading path, or -1 with errno set. Anything that is
// not a regular file (a FIFO, a device, a directory) is refused; a FIFO without a writer is
// refused at once rather than waited for.
int open_regular_for_reading(const char* path);

}  // namespace fileio
