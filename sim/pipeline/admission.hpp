// The unit record and the admission sequence that every execution unit uses to accept an
// instruction.
#pragma once

#include <cstdint>

#include "sim/core/compute.hpp"
#include "sim/pipeline/history_buffer.hpp"
#include "sim/pipeline/unit.hpp"

namespace sim {

// One instruction held by a unit; the result was computed at admission.
struct UnitRecord {
  bool busy = false;
  core::Status status = core::kNormal;  // 1 normal, or an exception number
  SeqNum seq = kNoSeq;
  Address address = 0;
  std::uint8_t destination = 0;  // 0..32
  std::uint8_t width = 1;        // 2: destination and destination+1 mod 32
  std::uint64_t result = 0;      // width 2: the high word goes to the destination
};

// A branch or a queued store still waiting for that register: it reads the register when it next
// finds it free, and must read the value of the instructions before it, so a younger instruction
// may not write the register first. A discarded result (an integer exception) frees its register
// without writing it, in its unit's advance, which may come after the reader's in the cycle: a
// younger writer admitted then would otherwise write the register before the reader saw it.
bool read_later(const Machine& m, unsigned reg);

// Decode's entry for the request's word: the one decode handed over, else looked up.
const DecodedWord& decoded_word(Machine& m, const IssueRequest& request);

// Checks that every register the instruction reads or writes is free, adds its history entry
// (conditional when fetched under an unresolved branch) and reserves its destination(s). false:
// refused with no side effect.
bool admit(Machine& m, InFlight who, const core::RegisterUse& use,
           HistoryKind kind = HistoryKind::ordinary);
// The same with the scoreboard bits of the registers that must be free already worked out.
bool admit(Machine& m, InFlight who, const core::RegisterUse& use, std::uint32_t must_be_free,
           HistoryKind kind);

// The sources of an admitted instruction, read as the compute functions expect them.
core::SourceValues read_sources(const Machine& m, const core::RegisterUse& use);

// Runs the computation with the live control register: the flags it changes (FC, FV) change now.
// row: the word's opcode-table row, as decode found it.
core::Computed compute_at_admission(Machine& m, core::ComputeFunction compute, InstructionWord word,
                                    const isa::OpcodeRow* row, const core::SourceValues& in);

// Releases the destination reservation(s) of a record that will not be written.
void release_destination(Machine& m, const UnitRecord& record);

// Hands the record's result to writeback: status 0 for a normal result, else the exception code.
bool offer_result(Machine& m, const UnitRecord& record);

// The record after an integer exception (a status from 2 to 19): the result is discarded, so the
// destination is released and the result is aimed at r0, which stays zero.
void discard_result(Machine& m, UnitRecord& record);

// Statuses from 2 to 19 are integer exceptions, whose result is never written; from 20 on the
// result travels with its floating-point status.
constexpr bool is_integer_exception(core::Status status) {
  return status != core::kNormal && status < core::kFpInvalid;
}

// The scoreboard bits of the register(s) a busy record will write (none once its result has been
// discarded).
std::uint32_t pending_destinations(const UnitRecord& record);

// A squash: when the record holds the instruction, releases its destination reservation(s) and
// frees it. true: it was held.
bool cancel_record(Machine& m, UnitRecord& record, SeqNum seq);

// For a unit that computes at admission: runs the admission sequence, computes with the live
// control register and records the unit's code for the instruction. false: refused, nothing
// changed. Otherwise the record holds the busy instruction.
bool admit_and_compute(Machine& m, const IssueRequest& request, core::ComputeFunction compute,
                       UnitCode code, UnitRecord& record);

// One of a unit's trace lines, which all take the PC, the destination and the cycle. nullptr: the
// unit writes no such line.
void trace_record(Machine& m, const char* line, const UnitRecord& record);

// The end of a unit's work on a record: an integer exception first writes the exception line and,
// when discards is set, discards the result; then the result is offered to writeback, and the
// record becomes free when it is accepted. A refused record is handed in again, exception line
// included, at the unit's next attempt. true: accepted.
bool hand_in(Machine& m, UnitRecord& record, const char* exception_line, bool discards = true);

}  // namespace sim
