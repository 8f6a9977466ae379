// Loading a program file into main memory, its labels into the label table, and the PC.
#pragma once

#include <cstdio>

#include "sim/console/label_table.hpp"
#include "sim/pipeline/machine.hpp"

namespace console {

// True when the image is in memory and the PC holds the entry address; otherwise false after
// printing the reason on out. A faulty label table only shortens the table. Throws
// sim::MemoryExhausted when memory cannot take the image.
bool load_program(const char* path, sim::Machine& machine, LabelTable& labels,
                  std::FILE* out = stdout);

}  // namespace console
