// Every text the preprocessor prints, exactly as the user sees it.
#pragma once

namespace preproc::texts {

// The formats below that begin with "%s: " put a program name in that first field.
inline constexpr char kProgramName[] = "procpp";

// -v and -h.
inline constexpr char kVersionLine[] = "%s versi'on %s [%s] [EN %s]\n";
// kVersionLine takes four %s arguments and no numeric conversion, so the version, its date and its
// language are kept as strings.
inline constexpr char kVersion[] = "1.3p2";
inline constexpr char kVersionDate[] = "Oct  9 2018";
inline constexpr char kVersionLanguage[] = "CASTELLANO";
// Both the title and the usage line take one %s each.
inline constexpr char kHelpTitle[] = "%s: preprocesador de 88110\n";
inline constexpr char kHelpUsage[] = "uso: %s [-D def] [-I dir] [-f ifile] [-o ofile] [-v] [-h]\n";
// Holds no conversion and can be printed as it is. Its first "\n" leaves an empty line after the
// usage line, and the middle one separates the file options from -v and -h.
inline constexpr char kHelpOptions[] =
    "\n"
    "  -Ddef:     Define un s'imbolo\n"
    "  -Idir:     Especifica directorio para INCLUDE\n"
    "  -ffichero: Fichero ASM\n"
    "\n"
    "  -v:        Informa de la versi'on del programa\n"
    "  -h:        Muestra ayuda\n";

// Warnings: the run goes on.
inline constexpr char kUnknownArgument[] = "%s: AVISO - arg #%d no reconocido\n";
// Unlike kUnknownArgument, which reports the argument's position through %d, this warning takes
// only the program name.
inline constexpr char kExtraArguments[] = "%s: AVISO - args no reconocidos\n";
// Takes two %s: the program name first, then the macro's name.
inline constexpr char kMacroRedefined[] = "%s: AVISO - Nueva DEF de MACRO %s\n";

// A stop: the location line (while an input file is open), then the message line (when the
// message is not empty).
inline constexpr char kErrorLocation[] = "%s: error de an'alisis en la l'inea %d [%s]\n";
// None of the messages below holds a % conversion, so each passes through the second %s unchanged.
// For kBadLabel, "Etiqueta mal formada\n" followed by this format's own "\n" gives the empty line.
inline constexpr char kErrorMessage[] = "%s: %s\n";

// Messages of a stop. Those ending in a newline leave an empty line after the message.
inline constexpr char kTooManyDefines[] = "Demasiados DEFINES";
inline constexpr char kAlreadyDefined[] = "S'imbolo ya definido";
inline constexpr char kNotDefined[] = "S'imbolo no definido previamente";
inline constexpr char kTooManyDirectories[] = "Demasiados Directorios para INCLUDE";
inline constexpr char kInputAlreadyGiven[] = "El fichero de entrada ya fue especificado";
inline constexpr char kOutputAlreadyGiven[] = "El fichero de salida ya fue especificado";
inline constexpr char kCannotOpenOutput[] = "No pude abrir el fichero de salida";
inline constexpr char kCannotWriteOutput[] = "No pude escribir el fichero de salida";
// This is one of four messages that end in a newline, along with kBadLabel, kTrailingGarbage and
// kDuplicateParameter. The rest end their line with the format's newline alone.
inline constexpr char kTooManyFiles[] = "Demasiados ficheros incluidos\n";
inline constexpr char kCannotOpenFile[] = "No pude abrir el fichero";
inline constexpr char kCannotReadFile[] = "No pude leer el fichero";
inline constexpr char kBadLabel[] = "Etiqueta mal formada\n";
inline constexpr char kTrailingGarbage[] = "Basura al final de la l'inea\n";
inline constexpr char kTooManyConditions[] = "Demasiados IFDEF anidados";
inline constexpr char kEndifWithoutIf[] = "ENDIF sin IFDEF/IFNDEF";
inline constexpr char kUnterminatedIf[] = "IFDEF/IFNDEF sin terminar";
inline constexpr char kMissingIncludeName[] = "Fichero a INCLUIR no encontrado";
inline constexpr char kNotInMacro[] = "Operaci'on no permitida en una def de MACRO";
inline constexpr char kAlreadyDefining[] = "Ya se est'a en una definici'on de MACRO";
inline constexpr char kNotDefining[] = "No se est'a en una definici'on de MACRO";
inline constexpr char kUnterminatedMacro[] = "Definici'on de MACRO sin terminar";
inline constexpr char kMacroWithoutName[] = "Nombre de MACRO no definida";
inline constexpr char kTooManyMacros[] = "Demasiadas MACROS";
inline constexpr char kNoMacroMemory[] = "No se pudo reservar MEMORIA para MACRO";
inline constexpr char kBadParameters[] = "Args err'oneos en la MACRO";
inline constexpr char kTooManyParameters[] = "Demasiados args para la MACRO";
inline constexpr char kDuplicateParameter[] = "Nombre de arg duplicado en DEF MACRO\n";
inline constexpr char kTooManyBodyLines[] = "Demasiadas l'ineas para una MACRO";
inline constexpr char kBadCall[] = "Llamada incorrecta a MACRO";
inline constexpr char kExtraArgumentsInCall[] = "Se a'nadieron args EXTRA";
inline constexpr char kArgumentCountMismatch[] = "Desajuste en #args";
inline constexpr char kExpandedLineTooLong[] = "L'inea expandida demasiado larga";

}  // namespace preproc::texts
