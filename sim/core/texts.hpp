// Texts of the processor state: trace lines and the exception announcement (ISO-8859-1 bytes).
#pragma once

namespace sim::texts {

// A register write: register number, cycle.
inline constexpr char kRegisterWrite[] = "REGTO.\t\t RGTO = %d\t\t\t\tCiclo = %d\n";
// Printed on standard output when the pipeline raises an exception: number, address.
inline constexpr char kExceptionRaised[] = "\n Se ha producido la excepcion %u en la direccion %u";

// Printed on standard error, once, when a write to the trace file fails: the file's name and the
// system's description of the error. Tracing stops there; the run goes on.
inline constexpr char kTraceWriteFailed[] = "ERROR al escribir el fichero de traza %s: %s\n";

}  // namespace sim::texts
