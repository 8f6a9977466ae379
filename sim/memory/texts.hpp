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

// Data cache trace lines. A miss: address, PC, cycle.
inline constexpr char kDcacheReadMiss[] = "FalloDcache Lect(%d)\tPC = %d\tCiclo = %d\n";
inline constexpr char kDcacheWriteMiss[] = "FalloDcache Esc(%d)\tPC = %d\tCiclo = %d\n";
// A fill refused because another transfer is running (always 0), for a read and for a write.
inline constexpr char kReadFillRefused[] = "dcache_trae_bloque: %d LEC\n";
inline constexpr char kWriteFillRefused[] = "dcache_trae_bloque: %d\n";
// A write-allocate fill starting: the address written.
inline constexpr char kWriteFill[] = "dcache_trae_bloque ESC(%d)\n";
// Victim choice: the address, then by placement the block; the oldest reference and the block;
// the set, each valid block scanned with its reference, whether the chosen block is in use, and
// its position in the set with its tag.
inline constexpr char kVictimChoice[] = "Remplazamiento CD(%d) ";
inline constexpr char kVictimDirect[] = "Bloque Dcache: %d\n";
inline constexpr char kVictimOldest[] = "Ultima Ref.: %d. Bloque: %d.\n";
inline constexpr char kVictimSet[] = "Conjunto: %d\n";
inline constexpr char kVictimSetBlock[] = "Bloque = %d Referencia %d\n";
inline constexpr char kVictimTaken[] = "Ocupado\n";
inline constexpr char kVictimFree[] = "Libre\n";
inline constexpr char kVictimInSet[] = "Bloque = %d Tag = %d\n";

}  // namespace sim::texts
