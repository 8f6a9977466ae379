// The branch unit "US": issue with static prediction, resolution, and the squash of the
// instructions fetched down the wrong path.
#include "sim/pipeline/branch_unit.hpp"

#include <bit>
#include <charconv>
#include <cstring>

#include "isa/opcode_table.hpp"
#include "sim/pipeline/admission.hpp"
#include "sim/pipeline/machine.hpp"
#include "sim/pipeline/texts.hpp"

namespace sim {
namespace {

constexpr unsigned kReturnRegister = 1;

BranchKind kind_of(InstructionWord word) {
  switch (isa::find_row(word)->form) {
    case isa::Form::bb0:
      return BranchKind::bb0;
    case isa::Form::bb1:
      return BranchKind::bb1;
    case isa::Form::jmp:
      return BranchKind::jmp;
    case isa::Form::bsr:
      return BranchKind::bsr;
    case isa::Form::jsr:
      return BranchKind::jsr;
    default:
      return BranchKind::br;
  }
}

bool is_subroutine_call(BranchKind kind) {
  return kind == BranchKind::bsr || kind == BranchKind::jsr;
}
bool is_jump(BranchKind kind) { return kind == BranchKind::jmp || kind == BranchKind::jsr; }

// Serial mode writes a target straight into the PC; parallel mode leaves it to the next-PC
// choice at the end of the cycle.
enum class When { at_issue, at_resolution };
void redirect(Machine& m, Address target, When when) {
  if (m.serial()) {
    m.cpu.set_pc(target);
  } else if (when == When::at_issue) {
    m.control.redirect_at_issue(target);
  } else {
    m.control.redirect_at_resolution(target);
  }
}

// Clears the conditional mark of the instructions at the address fetched after the branch, in
// the stage lists and in the history: they are on the right path after all.
void confirm(Machine& m, Address address, SeqNum branch) {
  m.stages.set_conditional(address, branch, false);
  HistoryBuffer& h = m.history;
  for (unsigned i = 0; i < h.size(); ++i) {
    if (h[i].address == address && h[i].seq > branch) h[i].conditional = false;
  }
}

// The branch resolved as predicted. Only one bb0 or bb1 is ever unresolved, so every
// conditional instruction in the stage lists was fetched under this one and is on the right
// path: an entry left marked would enter the history as conditional and never retire.
void confirm_all(Machine& m) {
  for (int id = kFetchList; id <= kWritebackList; ++id) {
    const StageList& list = m.stages.list(id);
    for (unsigned bits = m.stages.valid_bits(id); bits != 0; bits &= bits - 1) {
      const StageEntry& e = list.entries[std::countr_zero(bits)];
      if (e.conditional()) m.history.clear_conditional(e.seq);
    }
  }
  m.stages.clear_all_conditional();
}

int trace_cycle(const Machine& m) { return static_cast<int>(m.cpu.cycle); }

// Where "%d" stands in the text (a text without it does not compile).
constexpr std::size_t number_position(const char* text) {
  std::size_t i = 0;
  while (!(text[i] == '%' && text[i + 1] == 'd')) ++i;
  return i;
}
constexpr bool no_conversion_after(const char* text, std::size_t from) {
  for (std::size_t i = from; text[i] != '\0'; ++i) {
    if (text[i] == '%') return false;
  }
  return true;
}

// The abort line with its target, as fprintf would print it but without the format parser: a
// loop whose bb0 is taken prints it every few cycles, and the parser cost more than the rest of
// those cycles' work together.
void print_bb0_abort(std::FILE* out, int target) {
  constexpr const char* text = texts::kBb0Abort;
  constexpr std::size_t length = sizeof texts::kBb0Abort - 1;
  constexpr std::size_t number = number_position(text);
  static_assert(no_conversion_after(text, number + 2));
  char line[length + 16];
  std::memcpy(line, text, number);
  char* end = std::to_chars(line + number, line + number + 12, target).ptr;
  const std::size_t after = length - (number + 2);
  std::memcpy(end, text + number + 2, after);
  // Written with its length and without the stream's lock (one thread writes): fputs measured
  // the line and took the lock at every misprediction.
  fwrite_unlocked(line, 1, static_cast<std::size_t>(end + after - line), out);
}

}  // namespace

Address BranchUnit::target() const {
  const std::int32_t words =
      kind_ == BranchKind::bb0 || kind_ == BranchKind::bb1 ? isa::d16(word_) : isa::d26(word_);
  return address_ + static_cast<Address>(words) * 4;
}

int BranchUnit::issue(Machine& m, const IssueRequest& request) {
  const BranchKind kind = kind_of(request.word);
  if (busy_ || m.history.has_mispredicted()) return 0;
  // A queued store that still has to read r1 reads the value from before this call.
  if (is_subroutine_call(kind) &&
      (!m.cpu.register_is_free(kReturnRegister) || read_later(m, kReturnRegister))) {
    return 0;
  }
  // Every branch's entry records register 0, bsr and jsr included.
  if (!add_history_entry(m, HistoryKind::ordinary, request.id(), 0, 1,
                         instruction_is_speculative(m, request.id()))) {
    return 0;
  }
  if (is_subroutine_call(kind)) {
    HistoryEntry& entry = m.history[m.history.size() - 1];
    entry.return_address = true;
    entry.old[0] = m.cpu.reg(kReturnRegister);
  }
  busy_ = true;
  m.units.wake(UnitCode::branch);
  address_ = request.address;
  word_ = request.word;
  kind_ = kind;
  delayed_ = request.delayed;
  pending_ = 0;
  awaiting_target_ = false;
  issue_target_ = kNoAddress;
  delay_slot_seen_ = !delayed_ || m.serial();
  refetching_delay_slot_ = false;
  delay_slot_decoded_ = false;
  awaited_delay_slot_ = delayed_ && !m.serial() ? InFlight{request.seq, address_ + 4} : InFlight{};
  target_seq_ = kNoSeq;
  seq_ = request.seq;
  m.stages.record_execute_unit(UnitCode::branch);
  if (m.recorder) m.recorder->issued(m, seq_, UnitCode::branch);

  // The register a branch reads: the tested one of bb0 and bb1, the target of jmp and jsr. A jsr
  // reads (or starts waiting for) its target before it reserves r1 for the return address, so
  // jsr r1 jumps to the old r1 instead of waiting for its own reservation.
  if (kind == BranchKind::bb0 || kind == BranchKind::bb1 || is_jump(kind)) {
    const unsigned reg = is_jump(kind) ? isa::rs2(word_) : isa::rs1(word_);
    if (m.cpu.register_is_free(reg)) {
      value_ = m.cpu.reg(reg);
    } else {
      pending_ = static_cast<std::uint8_t>(reg);
    }
  }
  if (is_subroutine_call(kind)) m.cpu.reserve_register(kReturnRegister);

  switch (kind) {
    case BranchKind::bb0:
      m.control.start_speculating();
      return 1;  // predicted not taken: fetch goes on sequentially
    case BranchKind::bb1:
      m.control.start_speculating();
      redirect_at_issue(m, target());
      return 2;
    case BranchKind::br:
    case BranchKind::bsr:
      redirect_at_issue(m, target());
      return 2;
    case BranchKind::jmp:
    case BranchKind::jsr:
      if (pending_ != 0) {
        awaiting_target_ = true;
        if (!delay_slot_missing(m)) m.control.stop_fetch();
      } else {
        redirect_at_issue(m, value_ & ~3u);
      }
      return 2;
  }
  return 2;
}

void BranchUnit::redirect_at_issue(Machine& m, Address target) {
  redirect(m, target, When::at_issue);
  issue_target_ = target;
}

bool BranchUnit::wait_for_delay_slot(Machine& m) {
  if (delay_slot_seen_) return false;
  if (delay_slot_missing(m)) {
    // The fetch that brings the delay slot along with the redirect did not happen (fetch was
    // skipped, or the PC was elsewhere in the issue cycle): fetch it now, before the target.
    if (!refetching_delay_slot_) {
      refetching_delay_slot_ = true;
      m.control.redirect_at_issue(address_ + 4);
      m.control.skip_next_fetch();
    }
    return true;
  }
  delay_slot_seen_ = true;
  if (refetching_delay_slot_ && issue_target_ != kNoAddress) {
    m.control.redirect_at_resolution(issue_target_);
    m.control.skip_next_fetch();
  }
  refetching_delay_slot_ = false;
  return false;
}

int BranchUnit::advance(Machine& m) {
  if (!busy_) return 0;
  if (pending_ != 0 && m.cpu.register_is_free(pending_)) {
    value_ = m.cpu.reg(pending_);
    pending_ = 0;
  }
  if (wait_for_delay_slot(m)) return 1;
  if (kind_ == BranchKind::bb1 && target_seq_ == kNoSeq && !m.serial()) note_target_path(m);
  bool target_arrived = false;
  if (awaiting_target_) {
    if (pending_ == 0) {
      redirect(m, value_ & ~3u, When::at_resolution);
      awaiting_target_ = false;
      m.control.resume_fetch();
      target_arrived = !m.serial();
    } else if (!m.control.fetch_stopped && !delay_slot_missing(m)) {
      m.control.stop_fetch();
    }
  }
  bool done = false;
  switch (kind_) {
    case BranchKind::bb0:
      done = resolve_bb0(m);
      break;
    case BranchKind::bb1:
      done = resolve_bb1(m);
      break;
    case BranchKind::br:
    case BranchKind::jmp:
      done = resolve_jump(m);
      break;
    case BranchKind::bsr:
    case BranchKind::jsr:
      done = resolve_subroutine_call(m);
      break;
  }
  // The jump's target has just been read, and fetch, no longer stopped, runs later in this
  // cycle. With nothing left in flight after the squash of the resolution, it would start a group
  // at the old sequential PC, and those words would be issued although the jump leaves them
  // behind: that fetch is skipped, unless the target is that very PC.
  if (target_arrived && m.stages.empty(kFetchList) && m.cpu.get_pc() != (value_ & ~3u)) {
    m.control.skip_next_fetch();
    ++m.control.guards.fetches_skipped;
  }
  if (done) busy_ = false;
  return busy_ ? 1 : 0;
}

bool BranchUnit::take_delay_slot(InFlight who) {
  if (awaited_delay_slot_.seq == kNoSeq || who.seq <= awaited_delay_slot_.seq) return false;
  const bool slot = who.address == awaited_delay_slot_.address;
  // Whatever it is, nothing decoded later can be that delay slot.
  if (slot && busy_ && seq_ == awaited_delay_slot_.seq) delay_slot_decoded_ = true;
  awaited_delay_slot_ = InFlight{};
  return slot;
}

bool BranchUnit::delay_slot_missing(const Machine& m) const {
  if (!delayed_ || m.serial() || delay_slot_decoded_) return false;
  const Address slot = address_ + 4;
  if (m.stages.list_of(slot, seq_) >= 0) return false;
  for (const DecodeSlot& s : m.fetch.slots) {
    if (s.valid && s.address == slot && s.seq > seq_) return false;
  }
  return true;
}

Address BranchUnit::sequential_end() const {
  // Up to address+32, or up to the target when it lies strictly inside the range: from there on
  // the words are the predicted path.
  const Address to = target();
  return to > address_ + 8 && to < address_ + 32 ? to : address_ + 32;
}

bool BranchUnit::keeps_sequential_word(Address address) const {
  if (!busy_ || kind_ != BranchKind::bb1) return false;
  const Address end = sequential_end();
  return end == target() && address >= end && address < address_ + 32;
}

void BranchUnit::squash_sequential_words(Machine& m) const {
  // address+4 unless it is the delay slot, then address+8 up to the end. Words of the predicted
  // path that have already arrived are spared: fetch has moved on past them and would never bring
  // them again.
  if (!delayed_) squash(m, address_ + 4, seq_, target_seq_);
  squash_range(m, address_ + 8, sequential_end(), seq_, target_seq_);
}

void BranchUnit::squash_behind(Machine& m) const {
  if (!delayed_) squash(m, address_ + 4, seq_);
  squash_range(m, address_ + 8, address_ + 24, seq_);
}

BranchUnit::WalkWords BranchUnit::walk_words(const Machine& m) const {
  WalkWords w;
  w.from = address_ + 4;
  w.list.fill(-1);
  w.before.fill(~SeqNum{0});
  // A word with an instance fetched down the sequential path before the redirect, still in the
  // lists or the history, counts only that one: its limit is the target path's first.
  const auto sequential = [&](Address address, SeqNum seq) {
    const unsigned k = w.word_of(address);
    if (k < kWalkWords && target_seq_ != kNoSeq && seq > seq_ && seq < target_seq_) {
      w.before[k] = target_seq_;
    }
  };
  for (unsigned i = 0; i < m.history.size(); ++i) {
    sequential(m.history[i].address, m.history[i].seq);
  }
  for (int id = kFetchList; id <= kWritebackList; ++id) {
    const StageList& list = m.stages.list(id);
    for (unsigned bits = m.stages.valid_bits(id); bits != 0; bits &= bits - 1) {
      const StageEntry& e = list.entries[std::countr_zero(bits)];
      sequential(e.address, e.seq);
    }
  }
  // Lists in order, so the first one found for a word is the first of them that holds it.
  for (int id = kFetchList; id <= kExecuteList; ++id) {
    const StageList& list = m.stages.list(id);
    for (unsigned bits = m.stages.valid_bits(id); bits != 0; bits &= bits - 1) {
      const StageEntry& e = list.entries[std::countr_zero(bits)];
      const unsigned k = w.word_of(e.address);
      if (k < kWalkWords && w.list[k] < 0 && e.seq > seq_ && e.seq < w.before[k]) w.list[k] = id;
    }
  }
  return w;
}

void BranchUnit::confirm_words(Machine& m, const WalkWords& w, std::uint32_t words, SeqNum branch) {
  const auto confirmed = [&](Address address, SeqNum seq) {
    const unsigned k = w.word_of(address);
    return k < kWalkWords && (words >> k & 1u) != 0 && seq > branch && seq < w.before[k];
  };
  for (int id = kFetchList; id <= kExecuteList; ++id) {
    StageList& list = m.stages.list(id);
    for (unsigned bits = m.stages.valid_bits(id); bits != 0; bits &= bits - 1) {
      StageEntry& e = list.entries[std::countr_zero(bits)];
      if (confirmed(e.address, e.seq)) e.fetch_state = 0;
    }
  }
  HistoryBuffer& h = m.history;
  for (unsigned i = 0; i < h.size(); ++i) {
    if (confirmed(h[i].address, h[i].seq)) h[i].conditional = false;
  }
}

void BranchUnit::note_target_path(const Machine& m) {
  // The PC took the target at the end of the issue cycle. An access still on its way to the
  // target (or to the word before it) stands for the target's fetch: it arrives with the PC at
  // the target, and fetch goes on after it. Otherwise the target path starts with the next word
  // fetch numbers.
  const Address to = target();
  const Address group = m.fetch.fetch_group_pc;
  if (!m.stages.empty(kFetchList) && m.cpu.get_pc() == to && (group == to || group + 4 == to)) {
    target_seq_ = m.fetch.group_seq + (to - group) / 4;
  } else {
    target_seq_ = m.fetch.next_seq;
  }
}

bool BranchUnit::is_sequential_word(const HistoryEntry& e) const {
  if (e.seq <= seq_ || (target_seq_ != kNoSeq && e.seq >= target_seq_)) return false;
  const Address first = address_ + (delayed_ ? 8 : 4);
  return e.address >= first && e.address < sequential_end();
}

bool BranchUnit::holds_back(const Machine& m, InFlight who, std::uint32_t touches) const {
  if (!busy_ || kind_ != BranchKind::bb1 || target_seq_ == kNoSeq || who.seq < target_seq_ ||
      touches == 0 || m.serial()) {
    return false;
  }
  std::uint32_t written = 0;
  for (unsigned i = 0; i < m.history.size(); ++i) {
    if (is_sequential_word(m.history[i])) written |= written_mask(m.history[i]);
  }
  return (touches & written) != 0;
}

void BranchUnit::undo_finished_behind(Machine& m, Address from, Address to) const {
  bool any = false;
  for (unsigned i = 0; i < m.history.size(); ++i) {
    HistoryEntry& e = m.history[i];
    e.undo = e.seq > seq_ && e.address >= from && e.address < to;
    any |= e.undo;
  }
  if (any) history_undo_marked(m);
}

bool BranchUnit::resolve_bb0(Machine& m) {
  if (pending_ != 0) return false;
  const bool parallel = !m.serial();
  if (parallel && delayed_) confirm(m, address_ + 4, seq_);
  const bool taken = ((value_ >> isa::b5(word_)) & 1) == 0;
  if (!taken) {
    if (!request_writeback(m, {seq_, address_}, kCompleted, 0, Word{0})) return false;
    history_clear_conditional(m);
    m.control.stop_speculating();
    m.trace.line(texts::kBb0Right, static_cast<int>(address_), address_ + 4, trace_cycle(m));
    confirm_all(m);
    return true;
  }
  if (!request_writeback(m, {seq_, address_}, parallel ? kMispredictedBranch : kCompleted, 0,
                         Word{0})) {
    return false;
  }
  const Address to = target();
  m.trace.line(texts::kBb0Wrong, static_cast<int>(address_), m.cpu.get_pc(), trace_cycle(m));
  if (parallel) {
    m.control.redirect_at_resolution(to);
    print_bb0_abort(m.out, static_cast<int>(to));
    m.control.skip_next_fetch();
    squash_behind(m);
    // Fetch may have run further down the fall-through, even past the target: all of it goes,
    // and fetch starts again at the target.
    squash_conditional_fetches(m);
  } else {
    history_clear_conditional(m);
    m.cpu.set_pc(to);
  }
  m.control.stop_speculating();
  return true;
}

bool BranchUnit::resolve_bb1(Machine& m) {
  if (pending_ != 0) return false;
  const bool parallel = !m.serial();
  if (parallel && delayed_) confirm(m, address_ + 4, seq_);
  const bool taken = ((value_ >> isa::b5(word_)) & 1) != 0;
  const Address to = target();
  if (taken) {
    m.trace.line(texts::kBb1Right, static_cast<int>(address_), to, trace_cycle(m));
    if (parallel) {
      squash_sequential_words(m);
      // Those that had already finished are gone from the stage lists; they are undone.
      for (unsigned i = 0; i < m.history.size(); ++i) {
        HistoryEntry& e = m.history[i];
        e.undo = is_sequential_word(e);
      }
      history_undo_marked(m);
      confirm_all(m);
    }
    if (!request_writeback(m, {seq_, address_}, kCompleted, 0, Word{0})) return false;
    history_clear_conditional(m);
    m.control.stop_speculating();
    return true;
  }
  if (!request_writeback(m, {seq_, address_}, parallel ? kMispredictedBranch : kCompleted, 0,
                         Word{0})) {
    return false;
  }
  Address next = address_ + (delayed_ ? 8 : 4);
  if (parallel) {
    // The words fetch would have dropped as copies of the sequential ones are now the ones to run.
    m.fetch.duplicates_after = kNoSeq;
    // The sequential instructions already in the pipeline are on the right path after all; fetch
    // resumes at the oldest one still being fetched, or after the last one found.
    // When the predicted path has brought the same address as well (a target among the
    // sequential words), only the sequential instance counts: confirming the other too would run
    // that instruction twice. The sequential instance may have finished and left the lists; the
    // walk then stops there, as for a word not fetched, and it is undone and fetched again.
    // Confirming only clears conditional marks, so where each word is listed is known before
    // the walk: it is looked up once for all of them, and the words are confirmed together.
    const WalkWords words = walk_words(m);
    std::uint32_t confirmed = 0;
    Address in_fetch = kNoAddress;
    for (; next < address_ + 20; next += 4) {
      const int list = words.list[words.word_of(next)];
      if (list < 0) break;
      confirmed |= 1u << words.word_of(next);
      if (list == kFetchList && in_fetch == kNoAddress) in_fetch = next;
    }
    // Fetch resumes with the access in progress, which brings the word after that one along:
    // it is the next sequential word too, even past the walk (its target-path squash below would
    // drop it from the access, and fetch would go on after it).
    if (in_fetch != kNoAddress && words.list[words.word_of(in_fetch + 4)] == kFetchList) {
      confirmed |= 1u << words.word_of(in_fetch + 4);
    }
    confirm_words(m, words, confirmed, seq_);
    // The predicted path from the target, but not the branch itself when the target is behind it.
    // Any run state recorded at fetch counts here, not only the speculating one.
    const Address end = address_ > to && address_ < to + 24 ? address_ : to + 24;
    squash_fetched_conditional_range(m, to, end, seq_);
    // What is still conditional in fetch and decode came from further down the predicted path.
    squash_conditional_fetches(m);
    m.control.redirect_at_resolution(in_fetch != kNoAddress ? in_fetch : next);
    m.control.skip_next_fetch();
  }
  m.trace.line(texts::kBb1Wrong, static_cast<int>(address_), m.cpu.get_pc(), trace_cycle(m));
  if (!parallel) {
    history_clear_conditional(m);
    m.cpu.set_pc(next);
  }
  m.control.stop_speculating();
  return true;
}

bool BranchUnit::resolve_jump(Machine& m) {
  if (pending_ != 0) return false;
  if (!m.serial()) {
    squash_behind(m);
    undo_finished_behind(m, address_ + (delayed_ ? 8 : 4), address_ + 24);
  }
  return request_writeback(m, {seq_, address_}, kCompleted, 0, Word{0});
}

bool BranchUnit::resolve_subroutine_call(Machine& m) {
  if (pending_ != 0) return false;
  if (!m.serial()) {
    squash_behind(m);
    undo_finished_behind(m, address_ + (delayed_ ? 8 : 4), address_ + 24);
  }
  return request_writeback(m, {seq_, address_}, kCompleted, kReturnRegister, return_address());
}

void BranchUnit::purge(Machine&) {
  busy_ = false;
  awaiting_target_ = false;
  awaited_delay_slot_ = InFlight{};
}

int BranchUnit::cancel(Machine& m, SeqNum seq) {
  if (!busy_ || seq != seq_ || !is_subroutine_call(kind_)) return 1;
  m.cpu.release_register(kReturnRegister);
  return 0;
}

}  // namespace sim
