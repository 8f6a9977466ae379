// Texts of procasm as the user sees them (ISO-8859-1 bytes). The leading "%s" is the program name.
#pragma once

namespace assembler::texts {

// Fills the leading %s of each message that has one.
inline constexpr char kProgramName[] = "procasm";
inline constexpr char kVersion[] = "1.9";

// Driver.
inline constexpr char kUsageLine[] = "%s-INFO: %s\n";
// The short syntax alone, without the program-name prefix or a newline that the texts around it
// carry.
inline constexpr char kUsage[] =
    "[-p] [-s] -e <punto de entrada> [-m{l|b}] -o <fichero de salida> <fichero fuente>";
// Two conversions: the program name, then a version text such as kVersion.
inline constexpr char kHelp[] = "%s-INFO: Ensamblador procasmx. Version %s\n";
// --version and --help, on standard output.
inline constexpr char kVersionLine[] = "%s %s\n";
// Holds no % sign, so it prints the same through fputs or printf. Each octal escape such as \363
// is one ISO-8859-1 byte and ends after three digits, so the letter after it is not absorbed as a
// hex escape would absorb it.
inline constexpr char kLongHelp[] =
    "Uso: procasm [-D nombre] [-I carpeta] [-e entrada] [-m l|b] [-p] [-s] -o fich_salida\n"
    "             fich_fuente\n"
    "Preprocesa y ensambla fich_fuente en el programa fich_salida.\n"
    "\n"
    "  -o fich_salida  el programa que se escribe (obligatorio)\n"
    "  -e entrada      el punto de entrada: una etiqueta o una direcci\363n decimal (0 si falta)\n"
    "  -m l|b          el orden de bytes de las palabras de data: l little-endian (si falta),\n"
    "                  b big-endian\n"
    "  -D nombre       define nombre para IFDEF\n"
    "  -I carpeta      a\361ade una carpeta donde INCLUDE busca los ficheros\n"
    "  -p              s\363lo preprocesa, en fich_salida\n"
    "  -s              no escribe nada tras el preprocesado\n"
    "  -h              muestra la versi\363n y la sintaxis en la salida de errores\n"
    "      --help      muestra esta ayuda y termina\n"
    "      --version   muestra la versi\363n y termina\n";
inline constexpr char kBadByteOrder[] = "%s-ERROR: Modo de alineamiento erroneo\n";
// Has neither the prefix nor a newline, unlike the other driver texts.
inline constexpr char kInvalidOption[] = "Opcion invalida";
inline constexpr char kNoOutputName[] = "%s-ERROR: Falta el nombre del fichero de salida\n";
inline constexpr char kNoSourceName[] = "%s-ERROR: Falta el nombre del fichero fuente\n";
inline constexpr char kCannotOpen[] = "%s-ERROR: Imposible abrir el fichero %s\n";
inline constexpr char kCompiling[] = "%s-INFO: Compilando %s ...\n";
// The %d takes an int: a count of a wider type must be converted before it is passed.
inline constexpr char kCompiledLines[] = "%s-INFO: Compiladas %d lineas\n";
inline constexpr char kEntryUndefined[] = "%s-ERROR: El punto de entrada %s no esta definido\n";
inline constexpr char kGenerating[] = "%s-INFO: Generando Codigo...\n";
inline constexpr char kCannotGenerate[] = "%s-ERROR: No pude generar programa\n";
inline constexpr char kGenerated[] = "%s-INFO: Programa generado correctamente\n";
inline constexpr char kNotGenerated[] = "%s-INFO: Programa no generado\n";
// Four conversions in order: the program name, a string, an int and a message.
inline constexpr char kFatalError[] = "%s-ERROR: %s(%d) - %s\n";
// Three strings: the program name, then the output and input file names.
inline constexpr char kOutputIsInput[] =
    "%s-ERROR: El fichero de salida %s es el fichero de entrada %s\n";

// Scanner.
inline constexpr char kTokenTooLarge[] = "token too large, exceeds YYLMAX\n";

// Grammar and operand checks (the messages of fatal errors).
inline constexpr char kSyntaxError[] = "syntax error";
// Range messages have neither prefix nor newline; each /D and /H pair differs only in its tag, so
// decimal and hexadecimal operands report distinct texts.
inline constexpr char kRangeUnsigned16[] = "Dato inmediato fuera de rango [unsigned_16]";
// The program name and an int.
inline constexpr char kDecimalValue[] = "%s-ERROR: [$1=%d]\n";
inline constexpr char kRangeSigned16Dec[] = "Dato inmediato fuera de rango [signed_16/D]";
inline constexpr char kRangeSigned16Hex[] = "Dato inmediato fuera de rango [signed_16/H]";
inline constexpr char kRangeUnsigned5[] = "Dato inmediato fuera de rango [unsigned_5]";
inline constexpr char kRangeSigned26Dec[] = "Dato inmediato fuera de rango [signed_26/D]";
inline constexpr char kRangeSigned26Hex[] = "Dato inmediato fuera de rango [signed_26/H]";
// Unlike the other messages it holds a %s itself, so it must be formatted with the condition's
// text before it serves as a message.
inline constexpr char kUnknownCondition[] = "(%s) Condici\363n desconocida";
inline constexpr char kReserveAlignment[] = "La reserva de espacio debe estar alineada a palabra";
// The program name and two ints, spread over two lines.
inline constexpr char kOrgAlignment[] =
    "%s-INFO: El operando de ORG debe estar alineado a palabra (%d).\nSe asume %d.\n";
// One text for both reasons Sections::start_section returns false, since its bool result does not
// tell them apart.
inline constexpr char kOrgFailed[] =
    "%s-ERROR: No pude abrir un fichero temporal o tiene demasiadas pseudoinstruciones ORG\n";
inline constexpr char kDestinationPrecision[] = "Precision del operando destino incorrecta";
inline constexpr char kSourcePrecision[] = "Precision del operando fuente incorrecta";
inline constexpr char kIncompatiblePrecisions[] =
    "Precisiones de fuente y destino incompatibles para la instruccion";

// Symbols and references.
inline constexpr char kWarning[] = "%s-WARNING: Linea %d (%d): %s (%s)\n";
// Reasons for warnings, with neither prefix nor newline.
inline constexpr char kTableFull[] = "La tabla de simbolos esta llena";
inline constexpr char kAlreadyDefined[] = "El simbolo ya esta definido";
inline constexpr char kNotDefined[] = "El simbolo no esta definido";
inline constexpr char kNotAligned[] = "La etiqueta no esta alineada a palabra";
// The program name and the line number as an int.
inline constexpr char kBranchInDelaySlot[] =
    "%s-WARNING: Linea %d: salto en la ranura de retardo de otro salto, de efecto indefinido\n";
// Given by fixup_value to fatal_error when a branch displacement leaves its field's range, which
// ends the run.
inline constexpr char kDisplacementRange[] = "Desplazamiento fuera de rango";

// Sections and the program file.
inline constexpr char kSectionFileFailed[] = "%s-ERROR: Fallo en (buffer.fd<0)\n";
// Printed by place_word and reserve when the implicit section at address 0 cannot be opened, just
// before the run ends with kStatusFailed.
inline constexpr char kNoTemporaryFile[] = "%s-ERROR: No pude abrir un fichero temporal\n";
inline constexpr char kSectionMissing[] = "%s-ERROR: No pude encontrar fichero %s\n";
inline constexpr char kCannotOpenOutput[] = "%s-ERROR: No puedo abrir el fichero %s\n";
inline constexpr char kHeaderWrite[] = "%s-ERROR: No pude escribir la cabecera\n";
inline constexpr char kOverlap[] =
    "%s-ERROR: Hay direcciones solapadas alrededor de la posicion %d\n";
inline constexpr char kSeekFailed[] = "%s-ERROR: Fall'o lseek()\n";
inline constexpr char kSectionOpenFailed[] = "%s-ERROR: Fall'o (fdin<0)\n";
inline constexpr char kSectionReadFailed[] = "%s-ERROR: Fall'o (leidos<0)\n";
// The 0x%x takes an unsigned int, printed in hexadecimal after the literal "0x".
inline constexpr char kUnaligned[] = "%s-ERROR: El codigo no esta alineado a palabra 0x%x\n";
inline constexpr char kHeaderRewrite[] = "%s-ERROR: Fall'o write cabecera()\n";

}  // namespace assembler::texts
