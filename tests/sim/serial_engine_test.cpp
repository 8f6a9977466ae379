// The cycle engine in serial mode, cycle by cycle: the trace file is the golden record. Memory
// answers a read posted in cycle c in cycle c+1 (access time 2) unless a test says otherwise.
#include <gtest/gtest.h>

#include "pipeline_fixture.hpp"
#include "sim/pipeline/interrupt.hpp"

using isa::Form;
using sim::StopCode;
using test::exceptions_permitted;
using test::Rig;
using namespace words;

namespace {

constexpr sim::Address kStart = 256;

}  // namespace

// Cycle 1: fetch posts the read of 256 (entering memory in phase 1). Cycle 2: memory performs
// it in phase 0 and the word reaches the fetch buffer. Cycle 3: decode hands the end marker to
// the end unit and adds its history entry. Cycle 4: retirement finds the end entry at the head
// (run state 7) and the end unit hands it to writeback. Cycle 5: state 7, serial: purge, and
// with memory and fetch idle the program ends, the end marker counted once.
TEST(SerialEngine, AProgramWhoseFirstWordIsTheEndMarker) {
  Rig rig{test::engine_config(true)};
  rig.load(kStart, {kStop});
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.trace(),
            "FETCH(entrada)\tPC = 256\t\t\t\tCiclo = 1\n"
            "TRANSACCION(256) LECTURA\tCiclo  = 1\n"
            "MEMORIA(entrada) LECTURA\tDIR = 256\t\t\tCiclo = 1\n"
            "MEMORIA(salida) LECTURA\tDIR = 256\t\t\tCiclo = 2\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n");
  EXPECT_EQ(rig.m.cpu.cycle, 6u);
  EXPECT_EQ(rig.m.cpu.completed, 1u);
  EXPECT_EQ(rig.m.cpu.get_pc(), 260u);
  EXPECT_EQ(rig.m.control.run_state, sim::RunState::ended);
  // Nothing leaves state 7: every later cycle ends at once, counting the end marker again.
  EXPECT_EQ(sim::run_step(rig.m), StopCode::end);
  EXPECT_EQ(rig.m.cpu.completed, 2u);
}

// Each instruction: fetch in cycles c and c+1, admission to UE1 in c+2, the result handed to
// writeback in c+3, written in c+4, which ends with stop code 2 before anything else happens in
// that cycle. The next fetch starts in c+5 because the history buffer is empty only then.
TEST(SerialEngine, TwoIndependentInstructionsOneAfterTheOther) {
  Rig rig{test::engine_config(true)};
  rig.load(kStart, {rri(Form::or_imm, 1, 0, 5), rri(Form::or_imm, 2, 0, 7), kStop});
  EXPECT_EQ(rig.step(), StopCode::completed);
  EXPECT_EQ(rig.m.cpu.cycle, 6u);  // the step ended in cycle 5
  EXPECT_EQ(rig.reg(1), 5u);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.trace(),
            "FETCH(entrada)\tPC = 256\t\t\t\tCiclo = 1\n"
            "TRANSACCION(256) LECTURA\tCiclo  = 1\n"
            "MEMORIA(entrada) LECTURA\tDIR = 256\t\t\tCiclo = 1\n"
            "MEMORIA(salida) LECTURA\tDIR = 256\t\t\tCiclo = 2\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "UE1(admitida)\tPC = 256\tReg. Destino = 1\tCiclo = 3\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "UE1\t\tPC = 256\tReg. Destino = 1\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 1\t\t\t\tCiclo = 5\n"
            "FETCH(entrada)\tPC = 260\t\t\t\tCiclo = 6\n"
            "TRANSACCION(260) LECTURA\tCiclo  = 6\n"
            "MEMORIA(entrada) LECTURA\tDIR = 260\t\t\tCiclo = 6\n"
            "MEMORIA(salida) LECTURA\tDIR = 260\t\t\tCiclo = 7\n"
            "FETCH(salida)\tPC = 260\t\t\t\tCiclo = 7\n"
            "UE1(admitida)\tPC = 260\tReg. Destino = 2\tCiclo = 8\n"
            "WR_BCK(entrada)\tDIR = 260\t\tTot. Inst: 1\tCiclo = 9\n"
            "UE1\t\tPC = 260\tReg. Destino = 2\tCiclo = 9\n"
            "REGTO.\t\t RGTO = 2\t\t\t\tCiclo = 10\n"
            "FETCH(entrada)\tPC = 264\t\t\t\tCiclo = 11\n"
            "TRANSACCION(264) LECTURA\tCiclo  = 11\n"
            "MEMORIA(entrada) LECTURA\tDIR = 264\t\t\tCiclo = 11\n"
            "MEMORIA(salida) LECTURA\tDIR = 264\t\t\tCiclo = 12\n"
            "FETCH(salida)\tPC = 264\t\t\t\tCiclo = 12\n"
            "WR_BCK(entrada)\tDIR = 264\t\tTot. Inst: 2\tCiclo = 14\n");
  EXPECT_EQ(rig.reg(2), 7u);
  EXPECT_EQ(rig.m.cpu.completed, 3u);
  EXPECT_EQ(rig.m.cpu.cycle, 16u);
}

// add r2,r1,1 with r1 = 0x7FFFFFFF overflows. Cycle 3: admitted, FV set now. Cycle 4: UE1 writes
// its exception line, releases r2 and hands the result to writeback aimed at r0. Cycle 5: the
// write of r0, then the exception verdict at the head: run state 2. Cycle 6: drained at once,
// restored at once (the entry is simply dropped), reported: stop code 3, PC = 260.
TEST(SerialEngine, OverflowWithExceptionsPermittedStopsPreciselyAndResumesAfterIt) {
  Rig rig{exceptions_permitted(test::engine_config(true))};
  rig.load(kStart, {rri(Form::add_imm, 2, 1, 1), rri(Form::or_imm, 3, 0, 9), kStop});
  rig.set(1, 0x7FFFFFFF);
  rig.set(2, 0x55);
  EXPECT_EQ(rig.run(), StopCode::exception);
  EXPECT_EQ(rig.trace(),
            "REGTO.\t\t RGTO = 1\t\t\t\tCiclo = 1\n"
            "REGTO.\t\t RGTO = 2\t\t\t\tCiclo = 1\n"
            "FETCH(entrada)\tPC = 256\t\t\t\tCiclo = 1\n"
            "TRANSACCION(256) LECTURA\tCiclo  = 1\n"
            "MEMORIA(entrada) LECTURA\tDIR = 256\t\t\tCiclo = 1\n"
            "MEMORIA(salida) LECTURA\tDIR = 256\t\t\tCiclo = 2\n"
            "FETCH(salida)\tPC = 256\t\t\t\tCiclo = 2\n"
            "UE1(admitida)\tPC = 256\tReg. Destino = 2\tCiclo = 3\n"
            "UE1 EXCEPCION!!!    PC = 256 Reg. Destino = 2\tCiclo = 4\n"
            "WR_BCK(entrada)\tDIR = 256\t\tTot. Inst: 0\tCiclo = 4\n"
            "UE1\t\tPC = 256\tReg. Destino = 0\tCiclo = 4\n"
            "REGTO.\t\t RGTO = 0\t\t\t\tCiclo = 5\n");
  EXPECT_EQ(rig.out(), "\n Se ha producido la excepcion 16 en la direccion 256");
  EXPECT_EQ(rig.m.cpu.cycle, 7u);
  EXPECT_EQ(rig.m.cpu.get_pc(), 260u);
  EXPECT_EQ(rig.reg(2), 0x55u);
  EXPECT_TRUE(rig.m.cpu.overflow_flag());
  EXPECT_EQ(rig.m.control.run_state, sim::RunState::normal);
  EXPECT_EQ(rig.m.cpu.reservations, 0u);
  EXPECT_EQ(rig.m.cpu.completed, 0u);
  // The next run continues after the faulting instruction.
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.reg(3), 9u);
  EXPECT_EQ(rig.m.cpu.completed, 2u);
}

// With exceptions inhibited the faulting entry is dropped at the head in cycle 5 (writeback
// then finds the history empty: stop code 2) and the run goes on; rd keeps its old value.
TEST(SerialEngine, OverflowWithExceptionsInhibitedNeitherStopsNorWrites) {
  Rig rig{test::engine_config(true)};
  rig.load(kStart, {rri(Form::add_imm, 2, 1, 1), rri(Form::or_imm, 3, 0, 9), kStop});
  rig.set(1, 0x7FFFFFFF);
  rig.set(2, 0x55);
  EXPECT_EQ(rig.step(), StopCode::completed);
  EXPECT_EQ(rig.m.cpu.cycle, 6u);
  EXPECT_EQ(rig.m.control.run_state, sim::RunState::normal);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.out(), "");
  EXPECT_EQ(rig.reg(2), 0x55u);
  EXPECT_EQ(rig.reg(3), 9u);
  EXPECT_TRUE(rig.m.cpu.overflow_flag());
  EXPECT_EQ(rig.m.cpu.completed, 2u);  // the overflowing add is not counted
}

// The flag is looked at only at the end of a normal cycle: the draining and reporting of an
// exception run to their end, and the flag stops the next run after its first cycle.
TEST(SerialEngine, TheInterruptFlagWaitsForANormalCycle) {
  Rig rig{exceptions_permitted(test::engine_config(true))};
  rig.load(kStart, {rri(Form::add_imm, 2, 1, 1), rri(Form::or_imm, 3, 0, 9), kStop});
  rig.set(1, 0x7FFFFFFF);
  while (rig.m.control.run_state != sim::RunState::exception_draining) sim::run_step(rig.m);
  sim::interrupt_flag = 1;
  EXPECT_EQ(rig.run(), StopCode::exception);
  EXPECT_EQ(sim::interrupt_flag, 1);
  const sim::Word cycle = rig.m.cpu.cycle;
  EXPECT_EQ(rig.run(), StopCode::breakpoint);
  EXPECT_EQ(rig.m.cpu.cycle, cycle + 1);
  EXPECT_EQ(sim::interrupt_flag, 0);
}

// The end waits for main memory: a write still on its way keeps the machine running, cycle by
// cycle without fetching, until memory has performed it. With access time 5 the write posted
// after cycle 7 enters the first stage in cycle 8 and is performed in cycle 12.
TEST(SerialEngine, TheEndWaitsForAnOutstandingMemoryWrite) {
  Rig rig{test::engine_config(true, 5)};
  rig.load(kStart, {kStop});
  while (rig.m.control.run_state != sim::RunState::ended) sim::run_step(rig.m);
  EXPECT_EQ(rig.m.cpu.cycle, 8u);
  const sim::Word value = 0x12345678;
  ASSERT_EQ(rig.m.memory.memory_transaction(sim::kDataClient, sim::kWrite, 1, 0x1000, &value), 1);
  EXPECT_EQ(rig.run(), StopCode::end);
  EXPECT_EQ(rig.m.cpu.cycle, 13u);
  EXPECT_EQ(rig.m.memory.read_word(0x1000), value);
  const std::string trace = rig.trace();
  EXPECT_NE(trace.find("MEMORIA(salida) ESCRITURA\tDIR = 4096\t\t\tCiclo = 12\n"),
            std::string::npos);
  EXPECT_EQ(trace.find("FETCH(entrada)\tPC = 260"), std::string::npos);
}
