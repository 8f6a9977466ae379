// Texts of the pipeline: trace lines, messages, alarms and the history listing (ISO-8859-1).
#pragma once

namespace sim::texts {

// Fetch trace lines: PC, cycle; the parallel entry line also the run state first.
inline constexpr char kFetchIn[] = "FETCH(entrada)\tPC = %d\t\t\t\tCiclo = %d\n";
inline constexpr char kFetchDelaySlotIn[] = "FETCH_ES(entrada)\tPC = %d\t\t\t\tCiclo = %d\n";
inline constexpr char kFetchGroupIn[] = "FETCH(entrada_p)\tST = %d PC = %d\t\t\t\tCiclo = %d\n";
inline constexpr char kFetchOut[] = "FETCH(salida)\tPC = %d\t\t\t\tCiclo = %d\n";

// Writeback: address, completed instructions, cycle.
inline constexpr char kWritebackIn[] = "WR_BCK(entrada)\tDIR = %d\t\tTot. Inst: %d\tCiclo = %d\n";

// The load/store unit. Trace: a store starting (address, first data word); an access handed to
// writeback (address, register, first data word; register 0 for a store). Standard error: a
// misaligned access (address, fetch PC).
inline constexpr char kStoreAccess[] = "DIR: 0x%x ST VALOR=%d\n";
inline constexpr char kAccessDone[] = "DIR: 0x%x LD REG=%d VALOR=%d\n";
inline constexpr char kMisalignedHalfword[] =
    "\a\aERROR: alineamiento a media palabra erroneo. Direccion: 0x%x. PC: 0x%x\n";
inline constexpr char kMisalignedWord[] =
    "\a\aERROR: alineamiento a palabra erroneo. Direccion: 0x%x. PC: 0x%x\n";

// Integer units: PC, destination, cycle.
inline constexpr char kUe1Admitted[] = "UE1(admitida)\tPC = %d\tReg. Destino = %d\tCiclo = %d\n";
inline constexpr char kUe2Admitted[] = "UE2(admitida)\tPC = %d\tReg. Destino = %d\tCiclo = %d\n";
inline constexpr char kUe1Exception[] =
    "UE1 EXCEPCION!!!    PC = %d Reg. Destino = %d\tCiclo = %d\n";
inline constexpr char kUe2Exception[] =
    "UE2 EXCEPCION!!!    PC = %d Reg. Destino = %d\tCiclo = %d\n";
inline constexpr char kUe1Advance[] = "UE1\t\tPC = %d\tReg. Destino = %d\tCiclo = %d\n";
inline constexpr char kUe2Advance[] = "UE2\t\tPC = %d\tReg. Destino = %d\tCiclo = %d\n";

// Multiply and divide units, when an integer exception discards a result: PC, destination, cycle.
inline constexpr char kUmulException[] =
    "UMUL EXCEPCION!!!   PC = %d Reg. Destino = %d\tCiclo = %d\n";
inline constexpr char kUdivException[] =
    "UDIV EXCEPCION!!!   PC = %d Reg. Destino = %d\tCiclo = %d\n";

// Branch resolution: branch address, destination, cycle.
inline constexpr char kBb0Right[] = "US(BB0.Acierto)\tPC = %d\tDir. Destino = %u\tCiclo = %d\n";
inline constexpr char kBb0Wrong[] = "US(BB0.Fallo)\tPC = %d\tDir. Destino = %u\tCiclo = %d\n";
inline constexpr char kBb1Right[] = "US(BB1.Acierto)\tPC = %d\tDir. Destino = %u\tCiclo = %d\n";
inline constexpr char kBb1Wrong[] = "US(BB1.Fallo)\tPC = %d Dir. Destino = %u\tCiclo = %d\n";
// Standard output, parallel mode, tracing or not: the right target of a taken bb0.
inline constexpr char kBb0Abort[] = "Abortando BB0: Dir correcta %d\n";
// Standard output: the end of a misprediction recovery.
inline constexpr char kPurgeConditional[] = "PIPE(PURGE)\n";

// Alarms of the stage lists, on standard error.
inline constexpr char kFetchFull[] = "\aPipeline(FETCH): lleno\n";
inline constexpr char kDecode1Full[] = "\aPipeline(DECODE_1): lleno\n";
inline constexpr char kDecode2Full[] = "\aPipeline(DECODE_2): lleno\n";
inline constexpr char kDecodeEmpty[] = "\aPipeline(DECODE): vacio\n";
inline constexpr char kExecuteFull[] = "\aPipeline(EXECUTE): lleno\n";
inline constexpr char kExecuteEmpty[] = "\aPipeline(EXECUTE): vacio\n";
inline constexpr char kWritebackFull[] = "\aPipeline(WRT_BACK): lleno\n";
inline constexpr char kWritebackEmpty[] = "\aPipeline(WRT_BACK): vacio\n";

// Stage list names, as the pipeline display shows them.
inline constexpr char kFetchName[] = "FETCH";
inline constexpr char kDecodeName[] = "DEC";
inline constexpr char kExecuteName[] = "EXEC";
inline constexpr char kWritebackName[] = "WBCK";

// The history listing (B): address and disassembly, then the state, then the register.
inline constexpr char kHistoryAddress[] = "%10u  ";
inline constexpr char kHistoryStates[][25] = {"No ejecutada", "Ejecutada",
                                              "No ejecutada condicional", "Ejecutada condicional",
                                              "Salto mal efectuado"};
inline constexpr char kHistoryException[] = "Excepci\363n";
inline constexpr char kHistoryRegister[] = "\tR%02d";
inline constexpr char kHistoryOldValue[] = ": %08X";

// The pipeline display: list name, then per entry the conditional mark and the fetch cycle.
inline constexpr char kPipelineList[] = "%s: ";
inline constexpr char kPipelineConditional[] = "C ";
inline constexpr char kPipelineCycle[] = "%d ";

}  // namespace sim::texts
