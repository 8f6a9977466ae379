// Texts of main memory and the caches: error messages and trace lines (ISO-8859-1 bytes).
#pragma once

namespace sim::texts {

// Standard error, then the simulator ends with status 255.
inline constexpr char kHostMemoryExhausted[] = "ERROR en asignacion de memoria principal\n";
inline constexpr char kHostErrorNumber[] = "Error encontrado %d.\n";
// Standard error, then the state display, then the simulator ends with status 255.
inline constexpr char kPageTableFull[] = "\nERROR en asignaci\363n de memoria principal";
// Standard error: a queued request of no known type.
inline constexpr char kBadMemoryOperation[] = "\n Operaci\363n en memoria incorrecta\n";

// Trace lines of the controller: kind (kWriteKind or kReadKind), address, cycle.
inline constexpr char kMemoryIn[] = "MEMORIA(entrada) %s\tDIR = %d\t\t\tCiclo = %d\n";
inline constexpr char kMemoryOut[] = "MEMORIA(salida) %s\tDIR = %d\t\t\tCiclo = %d\n";
// Every transaction offered at the memory port, accepted or not: address, kind, cycle.
inline constexpr char kTransaction[] = "TRANSACCION(%d) %s\tCiclo  = %d\n";
inline constexpr char kWriteKind[] = "ESCRITURA";
inline constexpr char kReadKind[] = "LECTURA";

}  // namespace sim::texts
