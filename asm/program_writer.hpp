// Writing the program file: header, label table and the code image built from the sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm/assembly.hpp"
#include "asm/sections.hpp"
#include "asm/symbols.hpp"

namespace assembler {

// Writes the program file from closed sections, with every fix-up ored into its word. Without
// any placed word it writes nothing and succeeds. The file is written by fileio::OutputFile's
// rule: a failure (message printed) leaves an existing file as it was and no partial program.
// Section files are removed on success; on failure the caller removes them.
bool write_program_file(Assembly& assembly, std::vector<Section>& sections,
                        const std::vector<Symbol>& symbols, std::vector<Fixup>& fixups,
                        const std::string& output_name, std::uint32_t entry_address);

}  // namespace assembler
