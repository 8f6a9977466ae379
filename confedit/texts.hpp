// Texts of the configuration editors, as the user sees them (ISO-8859-1 bytes).
#pragma once

namespace confedit::texts {

// Has no conversion, so it can be printed as it stands; the octal escape is a single ISO-8859-1
// byte, not a sequence.
inline constexpr char kUsage[] = "\n\n\t Sintaxis: procconf <fichero configuraci\363n>\n";
inline constexpr char kNewline[] = "\n";
// --version (with the program's name) and --help, on standard output.
inline constexpr char kVersion[] = "1.9";
// Both conversions are %s, so each argument given with it must be a zero-terminated string, one of
// them kVersion.
inline constexpr char kVersionLine[] = "%s %s\n";
// Adjacent literals join into one array. It holds no %, so it prints the same through fputs or a
// printf-style call. Keep its option lines in step with kHelpLite, which differs only in the
// program name and the third line.
inline constexpr char kHelpFull[] =
    "Uso: procconf fich_conf\n"
    "Crea o cambia el fichero de configuraci\363n de la m\341quina fich_conf con un men\372 de\n"
    "teclas: memoria principal, caches, salida de estado y registro de control.\n"
    "\n"
    "      --help      muestra esta ayuda y termina\n"
    "      --version   muestra la versi\363n y termina\n";
inline constexpr char kHelpLite[] =
    "Uso: procconf-lite fich_conf\n"
    "Crea o cambia el fichero de configuraci\363n de la m\341quina fich_conf con un men\372 de\n"
    "teclas: s\363lo la cache de datos y la salida de estado.\n"
    "\n"
    "      --help      muestra esta ayuda y termina\n"
    "      --version   muestra la versi\363n y termina\n";

// Key input.
inline constexpr char kEraseKey[] = "\b \b";
// Printed one character at a time, kRegisterAnswerWidth times back, then blanks, then back again,
// to wipe the register prompt and its two digits; kEraseKey does the same for one digit.
inline constexpr char kBackspace[] = "\b";
// Must stay one column wide, or the wipe covers more or less than the erased answer.
inline constexpr char kBlank[] = " ";

// Main menu.
inline constexpr char kMenuTop[] = "\n\n\n***********************************************\n";
// The digits listed must match kFullEntries in the menu code, with 0 ending the loop. It ends
// without a newline so the echoed key lands beside the prompt.
inline constexpr char kFullMenu[] =
    "\n\t1.- Configurar memoria principal"
    "\n\t2.- Configurar cache de instrucciones"
    "\n\t3.- Configurar cache de datos"
    "\n\t4.- Configurar salida de estado en ejecucion"
    "\n\t5.- Configurar registro control"
    "\n\t0.- Grabar y salir"
    "\n\n\t\tOpcion ? ";
// Lists only 1 and 2, matching kLiteEntries; keys 3 to 5 are still read but only bring the menu
// back.
inline constexpr char kLiteMenu[] =
    "\n\t1.- Configurar cache de datos"
    "\n\t2.- Configurar salida de estado en ejecucion"
    "\n\t0.- Grabar y salir"
    "\n\n\t\tOpcion ? ";
// Starts with newlines to leave the line holding the echoed key.
inline constexpr char kMenuBottom[] = "\n\n***********************************************\n";

// Saving.
inline constexpr char kSaveQuestion[] = "\n\n  Grabar los cambios (S/N) ? ";
inline constexpr char kCreateError[] = "\n\nERROR en creacion de archivo de configuracion\n\n";
inline constexpr char kWriteError[] = "\n\nERROR al escribir en archivo de configuracion\n\n";

// Main memory.
inline constexpr char kMainMemoryHeader[] = "\n\n\nMemoria principal:";
// Shared by main memory and both caches; %u matches the unsigned{...} values passed.
inline constexpr char kAccessTimeLine[] = "\n\tTiempo de acceso : %u ciclos";
// Unlike the access-time line, it ends the block with a newline.
inline constexpr char kInterleaveLine[] = "\n\tNumero de bloques entrelazados : %u\n";
inline constexpr char kAccessTimeQuestion[] = "\nTiempo de acceso (en ciclos) ? ";
// %d pairs with the int limit of 10; after it, the question is asked again.
inline constexpr char kAccessTimeTooLarge[] =
    "\nTiempo de acceso demasiado grande. %d ciclos a lo sumo\n";
inline constexpr char kInterleaveQuestion[] = "\nNumero de bloques entrelazados ? ";

// Caches.
inline constexpr char kInstructionCacheHeader[] = "\n\n\nMemoria cache de instrucciones:";
inline constexpr char kDataCacheHeader[] = "\n\n\nMemoria cache de datos:";
// The %s gets kActive or kInactive.
inline constexpr char kCacheStateLine[] = "\n\t  %s";
inline constexpr char kActive[] = "ACTIVADA";
inline constexpr char kInactive[] = "DESACTIVADA";
inline constexpr char kBlocksLine[] = "\n\tNumero de bloques : %u";
// Given the bytes and bytes divided by 4; a 32-byte block shows 32 and 8 words.
inline constexpr char kBlockBytesLine[] = "\n\tNumero de bytes en cada bloque : %u, %u palabras";
// Shown only for a set-associative cache.
inline constexpr char kBlocksPerSetLine[] = "\n\tNumero de bloque en cada conjunto : %u";
inline constexpr char kPlacementLine[] = "\n\tPolitica de ubicacion : ";
inline constexpr char kWritePolicyLine[] = "\n\tPolitica de escritura : ";
// Slot 0 of both name tables: name_of returns it for code 0 and for any code past the table's end.
inline constexpr char kUnknown[] = "desconocida";
// Indexed by the placement code 1..3 and the write-policy code 1..2.
inline constexpr const char* kPlacementNames[] = {kUnknown, "DIRECTA", "ASOCIATIVA",
                                                  "ASOCIATIVA POR CONJUNTOS"};
// Code 2 gives COPY_BACK; code 7 is past the end and gives kUnknown.
inline constexpr const char* kWritePolicyNames[] = {kUnknown, "WRITE_THROUGH", "COPY_BACK"};

inline constexpr char kInstructionCacheQuestion[] =
    "\nCache de instrucciones Activada(a) o Desactivada(d) ? ";
inline constexpr char kDataCacheQuestion[] = "\nCache de datos Activada(a) o Desactivada(d) ? ";
inline constexpr char kBlocksQuestion[] = "\nNumero de bloques ? ";
inline constexpr char kBlockBytesQuestion[] = "\nNumero de bytes en cada bloque ? ";
// The typed digit minus '0' is the Placement code 1 to 3 directly.
inline constexpr char kPlacementQuestion[] =
    "\nPolitica de ubicacion (1-Directa/2-Asociativa/3-Asoc.Conjuntos) ? ";
inline constexpr char kBlocksPerSetQuestion[] = "\nNumero de bloque en cada conjunto ? ";
inline constexpr char kWritePolicyQuestion[] =
    "\nPolitica de escritura (1-Write-through/2-Copy-Back) ? ";

// Register display formats. "%02u" prints what "%02.2u" would for 0..31 without the
// compiler's complaint that the 0 flag is ignored beside a precision.
inline constexpr char kRegisterFormatLine[] = "\n\tR%02u en ";
// Code 0 means kNotShown, which the register list skips, so this slot is only shown for codes
// above 4.
inline constexpr char kUnknownFormat[] = "formato desconocido";
// Indexed by the format code 1..4; any other code is kUnknownFormat.
inline constexpr const char* kFormatNames[] = {kUnknownFormat, "hexadecimal", "binario",
                                               "decimal sin signo", "decimal con signo"};
inline constexpr char kRegisterListEnd[] = "\n\n";
// kRegisterAnswerWidth takes its length through sizeof, so changing this text keeps the wipe
// exact.
inline constexpr char kRegisterQuestion[] = "Registro (XX, Q-salir) ? ";
// Starts with a blank to part it from the echoed digits. The answer minus '0' is the
// RegisterFormat code, and 0 hides the register.
inline constexpr char kFormatQuestion[] = " Formato (0-no vis,1-hex,2-bin,3-dec,4-dec.signo)? ";

// Control register and execution mode.
inline constexpr char kControlHeader[] = "\n\nRegistro de control:";
// Followed by kRoundingNames[rounding_mode(...)], which needs no unknown slot: two mask bits give
// only 0 to 3.
inline constexpr char kRoundingLine[] = "\n\tModo de redondeo : ";
// Indexed by the rounding mode 0..3.
inline constexpr const char* kRoundingNames[] = {"MAS CERCANO", "A CERO", "A -INFINITO",
                                                 "A +INFINITO"};
// The %s gets kSerial or kParallel.
inline constexpr char kExecutionLine[] = "\n\tEjecucion %s";
inline constexpr char kSerial[] = "serie";
inline constexpr char kParallel[] = "paralela";
// The %s supplies the sentence's opening letters, so the prefix and this text read as one joined
// word.
inline constexpr char kExceptionsLine[] = "\n\t%se permiten excepciones";
inline constexpr char kExceptionsInhibited[] = "No s";
inline constexpr char kExceptionsAllowed[] = "S";
// The prefix is glued straight onto "endian", without a space.
inline constexpr char kEndianLine[] = "\n\t%sendian";
inline constexpr char kLittleEndian[] = "Little-";
inline constexpr char kBigEndian[] = "Big-";
// The digit, 0 to 3, is shifted into bits 14 and 15 of the control register.
inline constexpr char kRoundingQuestion[] =
    "\nModo de redondeo (0-mas cercano/1-a cero/2- -infinto/3- +infinito) ? ";
inline constexpr char kExecutionQuestion[] = "\nEjecucion serie(s) o paralela(p) ? ";
// n sets the inhibit bit; s leaves it cleared.
inline constexpr char kExceptionsQuestion[] = "\nPermitir excepciones (s/n) ? ";
// l sets kLittleEndianBit; b leaves it cleared.
inline constexpr char kEndianQuestion[] = "\nBig-endian(b) / Little-endian(l) ? ";
inline constexpr char kControlEnd[] = "\n\n";

}  // namespace confedit::texts
