// Texts of the simulator console: start-up, loader, commands, help and displays (ISO-8859-1).
#pragma once

namespace console::texts {

// Start-up, on standard error.
inline constexpr char kVersion[] = "1.9";
inline constexpr char kUsage[] = "Emulador 88110 V-%s\n%s -c fich_conf fich_instrucciones\n";
inline constexpr char kInvalidOption[] = "Opcion invalida";  // followed by the system error
inline constexpr char kMissingProgram[] = "Falta el nombre del fichero fuente\n";
inline constexpr char kFiles[] = "configuracion: %s Instrucciones: %s\n";
inline constexpr char kLoadFailed[] = "\n ERROR en lectura de datos\n";
inline constexpr char kTraceNotCreated[] = "No se puede abrir el fichero de traza\n";
inline constexpr char kTraceFile[] = "traza.log";

// Program loader, on standard output, no final newline.
inline constexpr char kCannotOpenProgram[] = "\n\n\tERROR al abrir el fichero de instrucciones %s";
inline constexpr char kCannotReadHeader[] =
    "\n\n\tERROR al leer la cabecera del fichero de instrucciones";
inline constexpr char kCannotSeekCode[] = "\n\n\tERROR al leer el fichero de instrucciones";
inline constexpr char kNoInstructions[] = "\n\n\tERROR el programa no contiene instrucciones";
inline constexpr char kShortCode[] =
    "\n\n\tERROR no se pudieron leer los %u bytes del fichero de instrucciones";

// Command interpreter.
inline constexpr char kPrompt[] = "88110> ";
inline constexpr char kSyntaxError[] = "\tError de sintaxis\n";
inline constexpr char kNoSuchLabel[] = "\tLa etiqueta %s no existe\n";
inline constexpr char kTraceOff[] = "\tFichero de traza desactivado\n";
inline constexpr char kTraceOn[] = "\tFichero de traza activado\n";

// Help (H): the pieces in order; the variants depend on the data cache and the execution mode.
inline constexpr char kHelpStart[] =
    " Q .- Termina la simulaci\363n."
    "\n H .- Ayuda de comandos."
    "\n R [numero valor] .- Presenta/Modifica los registros de maquina"
    "\n D <esp_direccion> [<n_i>].- Desemsambla n_i instrucciones a partir de direccion"
    "\n P [(+|-) esp_direccion] .- Puntos de ruptura, + a\361ade, - suprime."
    "\n E .- Ejecuta el programa.";
inline constexpr char kHelpViewWithCache[] =
    "\n V [C] <esp_direccion> [<n_pal>].- Presenta el contenido de n_pal palabras de\n"
    "                               memoria o de cache si se activa C."
    "\n S .- Presenta estadisticas detalladas de la cache de datos";
inline constexpr char kHelpViewWithoutCache[] =
    "\n V <esp_direccion> [<n_pal>].- Presenta el contenido de n_pal palabras de memoria.";
inline constexpr char kHelpStepSerial[] = "\n T [numero].- Ejecuta una o varias instrucciones";
inline constexpr char kHelpStepParallel[] =
    "\n T [numero] .- Ejecuta uno a varios ciclos de maquina"
    "\n B .- Presenta el contenido del almacen historico";
inline constexpr char kHelpEnd[] =
    "\n I [esp_direccion] valor .- Modifica el contenido de una palabra de memoria"
    "\n L.- Activa/Desactiva la salida al fichero de traza"
    "\n C.- Presenta los parametros de configuracion de la maquina"
    "\n     El parametro esp_direccion puede ser una etiqueta o una direccion\n"
    "     (decimal o hexadecimal)\n";

// State display.
inline constexpr char kStatePc[] = " PC=%-10u %s";
inline constexpr char kStateDelaySlot[] = "\n   %-10u %s";
inline constexpr char kStateCounters[] = "\t Tot. Inst: %d\t\241\241 Ciclo : %-10u";
inline constexpr char kStateFlags[] = "\n FL=%1.1u FE=%1.1u FC=%1.1u FV=%1.1u FR=%1.1u\n";
// "%2.2u" prints the register number in at least two digits, as "%02.2u" would.
inline constexpr char kRegisterHex[] = " R%2.2u = %08X h";
inline constexpr char kRegisterBinary[] = " R%2.2u = %35.35s b";
inline constexpr char kRegisterUnsigned[] = " R%2.2u = %10u du";
inline constexpr char kRegisterSigned[] = " R%2.2u =% 11d ds";
inline constexpr char kStateIcache[] = "\n  Cache de instrucciones : %u acceso(s), %u fallo(s)";
inline constexpr char kStateDcache[] = "\n  Cache de datos : %u acceso(s), %u fallo(s)";
inline constexpr char kStateHitRatio[] = ", Hit ratio %3.1f%%";

// Run control (E, T), on standard output: why a run stopped.
inline constexpr char kEndOfProgram[] = "\tFin ejecuci\363n\n";
inline constexpr char kBreakpointReached[] = "\tAlcanzado punto de ruptura, direccion %lu\n";
inline constexpr char kExceptionStop[] = "\tProducida excepci\363n en direcci\363n %lu\n";

// Breakpoints (P), on standard output.
inline constexpr char kTooManyBreakpoints[] = "\n\tDemsiados puntos de ruptura";
inline constexpr char kBreakpointExists[] = "\n\tPunto de ruptura existente";
inline constexpr char kBreakpointInDelaySlot[] = "\tDirecci\363n incorrecta\n";
inline constexpr char kNoBreakpoints[] = "\n\tNo hay puntos de ruptura";
inline constexpr char kNoSuchBreakpoint[] = "\n\tPunto de ruptura inexistente";
inline constexpr char kBreakpointLine[] = "\t%u\t%s\n";

// Memory views (V, V C).
inline constexpr char kViewRow[] = "\n%10u  ";
inline constexpr char kViewWord[] = "     %08X";
inline constexpr char kViewBlank[] = "             ";

// Data cache statistics (S).
inline constexpr char kStatisticsTitle[] = "ESTADISTICAS DE LA CACHE DE DATOS:\n";
inline constexpr char kStatisticsRead[] = "\tLECTURA:   Accesos:\t%d\tFallos:\t%d\t";
inline constexpr char kStatisticsWrite[] = "\tESCRITURA: Accesos:\t%d\tFallos:\t%d\t";
inline constexpr char kStatisticsTotal[] = "\tTOTAL:     Accesos:\t%d\tFallos:\t%d\t";
inline constexpr char kStatisticsRatio[] = "Hit ratio: %3.1f\n";

}  // namespace console::texts
