// Removing a run's own files when SIGINT, SIGHUP or SIGTERM ends the process.
#pragma once

#include <signal.h>

namespace fileio {

// Installs the handler for SIGINT, SIGHUP and SIGTERM; a signal that was ignored when the
// process started stays ignored. The handler removes every registered file and then ends the
// process by the same signal, with the status the signal gives without a handler. Without this
// call, registering files is harmless and nothing is removed.
void remove_files_on_signals();
// Puts back the handlers that were in force before remove_files_on_signals.
void restore_signal_handlers();

// Registers a file to remove on those signals. The answer is the slot to unregister with, or -1
// when the path does not fit or every slot is taken: such a file is then not removed.
int register_file(const char* path);
void unregister_file(int slot);

// Holds the three signals back for its lifetime, so that creating a file and registering it,
// or renaming it and unregistering it, happen as one step for the handler.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace fileio
