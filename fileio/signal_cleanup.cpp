// The files to remove when a signal ends the process, and the handler that removes them.
#include "fileio/signal_cleanup.hpp"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace fileio {
namespace {

constexpr int kSlots = 64;  // the assembler's 30 sections, its preprocessed text and its output
constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

struct Slot {
  volatile std::sig_atomic_t used;
  char path[PATH_MAX];
};

// A signal handler can reach nothing but statics: the registry is one fixed table, filled and
// emptied with plain stores, so that the handler only reads it and calls unlink.
Slot slots[kSlots];
struct sigaction previous_actions[std::size(kSignals)];
bool installed = false;

extern "C" void on_fatal_signal(int signal_number) {
  const int saved_errno = errno;
  for (Slot& slot : slots) {
    if (slot.used != 0) ::unlink(slot.path);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  // The signal is blocked while its handler runs: raised again, it ends the process as soon as
  // the handler returns.
  ::raise(signal_number);
  errno = saved_errno;
}

sigset_t held_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void remove_files_on_signals() {
  if (installed) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], nullptr, &previous_actions[i]);
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_mask = held_signals();
    ::sigaction(kSignals[i], &action, nullptr);
  }
  installed = true;
}

void restore_signal_handlers() {
  if (!installed) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], &previous_actions[i], nullptr);
  }
  installed = false;
}

int register_file(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used != 0) continue;
    std::memcpy(slots[i].path, path, length + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the path is whole before it counts
    slots[i].used = 1;
    return i;
  }
  return -1;
}

void unregister_file(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].used = 0;
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = held_signals();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace fileio
