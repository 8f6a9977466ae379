// Texts of the simulator console: start-up, loader, commands, help and displays (ISO-8859-1).
#pragma once

namespace console::texts {

// Start-up, on standard error.
inline constexpr char kVersion[] = "1.9";
// Printed with the version and then the program's name, in that order; the usage error path
// returns after printing it.
inline constexpr char kUsage[] = "Emulador 88110 V-%s\n%s -c fich_conf fich_instrucciones\n";
// Passed to perror, which adds a colon and the text of the current errno; the start-up code clears
// errno before scanning options so this text reflects only what the option scan set.
inline constexpr char kInvalidOption[] = "Opcion invalida";  // followed by the system error
// Printed when the options leave no argument for the program file.
inline constexpr char kMissingProgram[] = "Falta el nombre del fichero fuente\n";
// Takes the configuration path and then the program path, echoed before either file is read.
inline constexpr char kFiles[] = "configuracion: %s Instrucciones: %s\n";
// The leading newline ends the loader's own message, which has no final newline and goes to
// standard output; the start-up code flushes standard output before printing this so the two
// appear in order.
inline constexpr char kLoadFailed[] = "\n ERROR en lectura de datos\n";
// Only a warning: the console still runs when the trace file of kTraceFile cannot be opened.
inline constexpr char kTraceNotCreated[] = "No se puede abrir el fichero de traza\n";
// Opened in the working directory when the console starts and flushed before every prompt.
inline constexpr char kTraceFile[] = "traza.log";

// Long options. Their errors go to standard error, each on one line that begins with the
// program's name and names the option.
inline constexpr char kOptionValue[] = "%s: valor incorrecto para --%s: %s\n";
// Takes the program's name and the option name without its dashes, as report or dump.
inline constexpr char kOptionNeedsBatch[] = "%s: --%s s\363lo vale con --batch\n";
// Besides the program's name, takes the option name and then the label.
inline constexpr char kOptionNoSuchLabel[] = "%s: --%s: la etiqueta %s no existe\n";
inline constexpr char kPresetUnreadable[] = "%s: --load: no se puede leer %s: %s\n";
inline constexpr char kPresetNotRegular[] = "%s: --load: %s no es un fichero normal\n";
inline constexpr char kPresetNotWords[] =
    "%s: --load: %s no tiene un n\372mero entero de palabras\n";
inline constexpr char kPresetTooLarge[] = "%s: --load: %s no cabe en la memoria\n";
// The last %s is meant for a system error text, as strerror gives.
inline constexpr char kReportNotWritten[] = "%s: no se puede escribir el informe %s: %s\n";
// Takes the program's name, the diagram path and strerror of the error; both the failed open and
// the failed write use it.
inline constexpr char kTimelineNotWritten[] = "%s: no se puede escribir el diagrama %s: %s\n";
// --version and --help, on standard output.
inline constexpr char kVersionLine[] = "procsim %s\n";
// Printed with fputs, not printf, so it holds no conversions and a percent sign would appear
// literally.
inline constexpr char kHelp[] =
    "Uso: procsim -c fich_conf [-t] [opciones] fich_instrucciones\n"
    "Simula el procesador 88110 ciclo a ciclo con el programa de fich_instrucciones en la\n"
    "m\341quina que describe fich_conf.\n"
    "\n"
    "  -c fich_conf         la configuraci\363n de la m\341quina\n"
    "  -t                   muestra la configuraci\363n al empezar y todos los registros en\n"
    "                       hexadecimal tras cada ejecuci\363n\n"
    "      --batch          ejecuta sin consola hasta el final del programa, el l\355mite de\n"
    "                       ciclos o una interrupci\363n\n"
    "      --max-cycles N   detiene la ejecuci\363n tras N ciclos, tambi\351n en la consola\n"
    "      --report FICH    con --batch, escribe el informe JSON en FICH (-: salida est\341ndar)\n"
    "      --dump DIR[:N]   con --batch, a\361ade al informe N palabras (20 si falta) desde DIR\n"
    "      --set rN=VALOR   carga VALOR en el registro rN (1 a 31) antes de ejecutar\n"
    "      --load DIR=FICH  carga en la memoria desde DIR las palabras big-endian de FICH\n"
    "      --timeline FICH  al terminar, escribe en FICH el diagrama del cauce: p\341gina\n"
    "                       (.html), texto (.txt) o registro Kanata (.kanata)\n"
    "      --help           muestra esta ayuda y termina\n"
    "      --version        muestra la versi\363n y termina\n"
    "\n"
    "DIR es una etiqueta del programa o un n\372mero, decimal o hexadecimal con 0x.\n"
    "Estado de salida con --batch: 0 fin del programa, 3 l\355mite de ciclos alcanzado,\n"
    "4 ejecuci\363n interrumpida, 1 error al leer o escribir un fichero, 255 error en las\n"
    "opciones.\n";

// Program loader, on standard output, no final newline.
inline constexpr char kCannotOpenProgram[] = "\n\n\tERROR al abrir el fichero de instrucciones %s";
// Like every loader text, it starts with two newlines and a tab and ends without a newline.
inline constexpr char kCannotReadHeader[] =
    "\n\n\tERROR al leer la cabecera del fichero de instrucciones";
inline constexpr char kCannotSeekCode[] = "\n\n\tERROR al leer el fichero de instrucciones";
inline constexpr char kNoInstructions[] = "\n\n\tERROR el programa no contiene instrucciones";
// Takes the byte count the loader expected, as an unsigned int.
inline constexpr char kShortCode[] =
    "\n\n\tERROR no se pudieron leer los %u bytes del fichero de instrucciones";

// Command interpreter.
inline constexpr char kPrompt[] = "88110> ";
// Console replies start with a tab and end with a newline.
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
// Chosen when the machine has a data cache; it also lists S.
inline constexpr char kHelpViewWithCache[] =
    "\n V [C] <esp_direccion> [<n_pal>].- Presenta el contenido de n_pal palabras de\n"
    "                               memoria o de cache si se activa C."
    "\n S .- Presenta estadisticas detalladas de la cache de datos";
inline constexpr char kHelpViewWithoutCache[] =
    "\n V <esp_direccion> [<n_pal>].- Presenta el contenido de n_pal palabras de memoria.";
// Used in serial mode, where T counts instructions; kHelpStepParallel counts cycles and lists B,
// which the console offers only in parallel mode.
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
// Takes an unsigned number and a string, like kStatePc.
inline constexpr char kStateDelaySlot[] = "\n   %-10u %s";
// The instruction total is read as a signed int, the cycle as unsigned and left-justified in 10
// columns.
inline constexpr char kStateCounters[] = "\t Tot. Inst: %d\t\241\241 Ciclo : %-10u";
// Each flag is printed as at least one digit.
inline constexpr char kStateFlags[] = "\n FL=%1.1u FE=%1.1u FC=%1.1u FV=%1.1u FR=%1.1u\n";
// "%2.2u" prints the register number in at least two digits, as "%02.2u" would.
inline constexpr char kRegisterHex[] = " R%2.2u = %08X h";
// Width and precision 35 pad a shorter string to 35 columns and cut a longer one at 35.
inline constexpr char kRegisterBinary[] = " R%2.2u = %35.35s b";
// Ten columns fit the largest 32-bit value, 4294967295.
inline constexpr char kRegisterUnsigned[] = " R%2.2u = %10u du";
// The space flag puts a blank before non-negative values; 11 columns fit -2147483648.
inline constexpr char kRegisterSigned[] = " R%2.2u =% 11d ds";
inline constexpr char kStateIcache[] = "\n  Cache de instrucciones : %u acceso(s), %u fallo(s)";
inline constexpr char kStateDcache[] = "\n  Cache de datos : %u acceso(s), %u fallo(s)";
// %% prints a literal percent sign, so 87.5 prints as 87.5%.
inline constexpr char kStateHitRatio[] = ", Hit ratio %3.1f%%";

// Run control (E, T), on standard output: why a run stopped.
inline constexpr char kEndOfProgram[] = "\tFin ejecuci\363n\n";
// %lu reads an unsigned long, so the address must be passed as one.
inline constexpr char kBreakpointReached[] = "\tAlcanzado punto de ruptura, direccion %lu\n";
inline constexpr char kExceptionStop[] = "\tProducida excepci\363n en direcci\363n %lu\n";
// The cap of --max-cycles, with the cap.
inline constexpr char kCycleCapReached[] = "\tAlcanzado el l\355mite de %llu ciclos\n";

// Breakpoints (P), on standard output.
inline constexpr char kTooManyBreakpoints[] = "\n\tDemsiados puntos de ruptura";
inline constexpr char kBreakpointExists[] = "\n\tPunto de ruptura existente";
inline constexpr char kBreakpointInDelaySlot[] = "\tDirecci\363n incorrecta\n";
inline constexpr char kNoBreakpoints[] = "\n\tNo hay puntos de ruptura";
inline constexpr char kNoSuchBreakpoint[] = "\n\tPunto de ruptura inexistente";
inline constexpr char kBreakpointLine[] = "\t%u\t%s\n";

// Memory views (V, V C).
inline constexpr char kViewRow[] = "\n%10u  ";
// Five spaces and eight hex digits, 13 columns per word.
inline constexpr char kViewWord[] = "     %08X";
// As wide as one kViewWord, so a row with fewer words keeps its columns.
inline constexpr char kViewBlank[] = "             ";

// Data cache statistics (S).
inline constexpr char kStatisticsTitle[] = "ESTADISTICAS DE LA CACHE DE DATOS:\n";
// Counts are read as signed ints.
inline constexpr char kStatisticsRead[] = "\tLECTURA:   Accesos:\t%d\tFallos:\t%d\t";
inline constexpr char kStatisticsWrite[] = "\tESCRITURA: Accesos:\t%d\tFallos:\t%d\t";
inline constexpr char kStatisticsTotal[] = "\tTOTAL:     Accesos:\t%d\tFallos:\t%d\t";
// Unlike kStateHitRatio, no percent sign follows the value.
inline constexpr char kStatisticsRatio[] = "Hit ratio: %3.1f\n";

}  // namespace console::texts
