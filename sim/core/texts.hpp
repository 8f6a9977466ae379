// Texts of the processor state: trace lines and the exception announcement (ISO-8859-1 bytes).
#pragma once

namespace sim::texts {

// A register write: register number, cycle.
inline constexpr char kRegisterWrite[] = "REGTO.\t\t RGTO = %d\t\t\t\tCiclo = %d\n";
// Printed on standard output when the pipeline raises an exception: number, address.
inline constexpr char kExceptionRaised[] = "\n Se ha producido la excepcion %u en la direccion %u";

}  // namespace sim::texts
