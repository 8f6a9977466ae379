// Texts of the instruction set's listings, as the user sees them (ISO-8859-1 bytes).
#pragma once

namespace isa::texts {

inline constexpr char kInvalidInstruction[] = "instrucci\363n incorrecta";
inline constexpr char kStop[] = "stop\t\t";
// One listing line: label field (20 characters), address, tab, instruction text.
inline constexpr char kListingAddress[] = "%7u\t";

}  // namespace isa::texts
