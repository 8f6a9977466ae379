// Texts of the pipeline diagram: its letters, legend, headings and summary (ISO-8859-1).
#pragma once

#include "sim/pipeline/recorder.hpp"

namespace timeline::texts {

// One letter per mark, in the order of sim::Mark: where the instruction is (upper case, and "."
// "-" "x"), then why it waits (lower case).
inline constexpr char kLetters[sim::kMarks + 1] = ".FDBPMVLIJSZW-Rxruhseaonfcp";
static_assert(sizeof kLetters == sim::kMarks + 1);

// What each mark means, in the same order: the legend and the page's hover texts.
inline constexpr const char* kMeanings[sim::kMarks] = {
    "fuera del cauce",
    "b\372squeda",
    "decodificaci\363n",
    "unidad de campo de bits",
    "unidad de coma flotante",
    "UMUL (multiplicaci\363n)",
    "UDIV (divisi\363n)",
    "unidad de carga/almacenamiento",
    "UE1 (entera 1)",
    "UE2 (entera 2)",
    "US (saltos)",
    "fin del programa (stop)",
    "resultado en el buffer de escritura",
    "escrita, espera a retirarse",
    "retirada del hist\363rico",
    "anulada o deshecha",
    "registro reservado",
    "unidad ocupada",
    "hist\363rico lleno",
    "la unidad de salto no la admite",
    "lista EXEC llena",
    "camino err\363neo a\372n por deshacer",
    "en orden, tras otra que espera",
    "espera su ranura de retardo",
    "la b\372squeda espera a la memoria",
    "fallo en la cache de datos",
    "espera a la memoria o a su puerto",
};

// The text chart (G and --timeline FICH.txt).
// First instance, last instance, instances fetched, first cycle, last cycle.
inline constexpr char kChartHeading[] =
    "Diagrama del cauce: instrucciones %llu a %llu de %llu, ciclos %u a %u\n";
inline constexpr char kChartEmpty[] = "Diagrama del cauce: ninguna instrucci\363n todav\355a\n";
// The run had more instances than the diagram keeps: how many older ones it left out.
inline constexpr char kChartCut[] =
    "(cortado: faltan las %llu instrucciones anteriores, que no caben en el diagrama)\n";
inline constexpr char kChartCycleLabel[] = "ciclo";
// The legend, each line within 80 columns.
inline constexpr char kLegendStages[] =
    "F b\372squeda  D decodificaci\363n  W buffer de escritura  R retirada\n"
    "- escrita, espera a retirarse  x anulada o deshecha  . fuera del cauce\n";
inline constexpr char kLegendUnits[] =
    "I UE1  J UE2  B campo de bits  P coma flotante  M UMUL  V UDIV  L carga/almac.\n"
    "S US (saltos)  Z stop\n";
inline constexpr char kLegendWaits[] =
    "Esperas: r registro reservado  u unidad ocupada  h hist\363rico lleno\n"
    "  s unidad de salto  e lista EXEC llena  a camino err\363neo por deshacer\n"
    "  o en orden, tras otra  n ranura de retardo  f b\372squeda espera a la memoria\n"
    "  c fallo en la cache de datos  p memoria o su puerto\n";
// The stall totals: the line's start, then " %c=%llu" per cause.
inline constexpr char kStallTotals[] = "Ciclos de espera:";
inline constexpr char kStallTotal[] = " %c=%llu";

// G's count out of range, with the most it takes.
// The console records nothing until the first G: from the cycle shown on.
inline constexpr char kRecordingStarts[] =
    "Diagrama del cauce: se registra desde el ciclo %u; ejecute y pida G de nuevo\n";
inline constexpr char kCountOutOfRange[] = "\tEl diagrama muestra de 1 a %u instrucciones\n";

}  // namespace timeline::texts
