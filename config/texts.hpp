// Texts of configuration loading, checking and display (ISO-8859-1 bytes).
#pragma once

namespace config::texts {

// Loading, on standard error.
inline constexpr char kCannotOpen[] = "\n\n\tERROR al abrir fichero de configuraci\363n %s";
// Unlike kCannotOpen, this takes no argument. Both start with two newlines and a tab, and neither
// ends in a newline.
inline constexpr char kCannotRead[] =
    "\n\n\tERROR no se pudo leer los datos del archivo de configuraci\363n";
// Ends in a newline and has no leading tab, unlike the two messages above it.
inline constexpr char kNotValid[] = "El fichero de configuracion no es valido\n";

// Data cache checks, on standard error, in the order they are made.
inline constexpr char kBlockNotWordMultiple[] =
    "\tEl numero de bytes por bloque debe ser multiplo de tamano de la palabra\n";
// Every cache check message starts with a tab and ends with a newline, so several failed checks
// print as an indented list.
inline constexpr char kBlockBelow8[] =
    "\tEl numero de bytes por bloque debe ser mayor o igual que 8\n";
// The %d is filled with the largest block size allowed, so it needs an int argument.
inline constexpr char kBlockTooLarge[] = "\tEl numero de bytes por bloque debe ser menor que %d\n";
// The %d is the cache size limit, in bytes.
inline constexpr char kCacheTooLarge[] = "\tEl tama\361o de la cache debe ser menor que %d bytes\n";
inline constexpr char kBlockNotPowerOfTwo[] =
    "\tEl numero de bytes por bloque debe ser potencia de dos\n";
inline constexpr char kBlocksNotPowerOfTwo[] = "\tEl numero de bloques debe ser potencia de dos\n";
// The %d is the access time limit, in cycles.
inline constexpr char kAccessTimeTooLarge[] =
    "\tEl tiempo de acceso de la cache debe ser menor que %d ciclos\n";
// The %d is the limit on blocks per set.
inline constexpr char kSetTooLarge[] =
    "\tEl numero de bloques por conjunto debe ser menor que %d bloques\n";
inline constexpr char kSetNotPowerOfTwo[] =
    "\tEl numero de bloques por conjunto debe ser potencia de dos\n";
// This message and kNoWritePolicy take no argument.
inline constexpr char kNoPlacement[] =
    "\tNo se ha establecido la politica de ubicaci'on de la cache de datos\n";
inline constexpr char kNoWritePolicy[] =
    "\tNo se ha establecido la politica de escritura de la cache de datos\n";

// The configuration display.
inline constexpr char kSerial[] = "Ejecuci\363n Serie, ";
// Both execution modes end with ", ", so the endianness word goes on the same line.
inline constexpr char kParallel[] = "Ejecuci\363n Paralela, ";
// kLittle or kBig is followed by kEndianRounding, which ends the line and starts the rounding
// entry.
inline constexpr char kLittle[] = "Little";
inline constexpr char kBig[] = "Big";
inline constexpr char kEndianRounding[] = " Endian,\nRedondeo ";
// Four entries, indexed 0 to 3 by rounding mode. Each ends in ", " so that kExceptions continues
// the same line.
inline constexpr const char* kRoundingModes[4] = {"al mas proximo, ", "a cero, ", "a -inf., ",
                                                  "a +inf., "};
// Followed by kPermitted or kInhibited, each of which ends the line.
inline constexpr char kExceptions[] = "Excepciones ";
inline constexpr char kPermitted[] = "Permitidas\n";
inline constexpr char kInhibited[] = "Inhibidas\n";
// Two %d values in this order: access time in cycles, then number of blocks.
inline constexpr char kMemory[] = "\nMemoria:\n\tT. Acceso: %d ciclos\n\tN. Bloques: %d\n";
inline constexpr char kInstructionCache[] = "Cache de instrucciones: ";
inline constexpr char kDataCache[] = "Cache de datos: ";
// Three %d values in this order: access time, number of blocks, bytes per block.
inline constexpr char kCacheOn[] =
    "ACTIVADA\n\tT. Acceso: %d ciclos\n\tN. Bloques: %d\n\tBytes/Bloque: %d\n";
// kCacheOn or kCacheOff follows kInstructionCache or kDataCache.
inline constexpr char kCacheOff[] = "INHIBIDA\n";
inline constexpr char kIcachePlacement[] = "\tPolitica de ubicacion: ";
inline constexpr char kDcacheWritePolicy[] = "\tPol\355tica de escritura: ";
inline constexpr char kDcachePlacement[] = "\tPol\355tica de ubicaci\363n: ";
inline constexpr char kDirect[] = "Directa\n";
inline constexpr char kAssociative[] = "Asociativa\n";
// The %d is blocks per set; this is one choice after a placement label.
inline constexpr char kSetAssociative[] = "Asociativa por conjuntos (%d bloq/conjunto)\n";
// kWriteThrough and kCopyBack are the values shown after kDcacheWritePolicy.
inline constexpr char kWriteThrough[] = "Write-Through\n";
inline constexpr char kCopyBack[] = "Copy-Back\n";

}  // namespace config::texts
