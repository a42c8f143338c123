// What a program leaves behind when it is interrupted (SIGINT, SIGTERM,
// SIGHUP or SIGQUIT): the terminal in the mode it found it, and none of the
// temporary files of results that were still being written, so that an
// interrupted run never leaves a partial file under a final name or beside
// it. After the clean-up the process ends as the signal would have ended it
// (the parent sees the signal). A signal that was ignored when the program
// started (a run under nohup) stays ignored.
//
// The clean-up runs inside the signal handler, on whichever thread the
// signal reaches: it waits for the threads that are creating and
// registering a file (InterruptsHeld) to finish that, keeps any thread from
// beginning another, and then only unlinks registered paths and calls the
// registered terminal restore, all safe there. So any thread may write
// results, and two runs in two threads of one process are cleaned up alike.
// SIGKILL cannot be caught: a killed run may leave "<name>.partial-XXXXXX"
// temporaries, never a partial file under a final name.
#pragma once

#include <signal.h>

#include <string>

namespace platform {

// Installs the handlers; further calls do nothing. Both programs call it
// first thing in main, before any thread is started.
void InstallInterruptCleanup();

// Registers a temporary file to be removed when the process is interrupted.
// Returns the slot to release once the file is renamed or removed; -1 when
// every slot is taken or the path is too long (the file is then not removed
// on an interrupt).
int RegisterTemporaryFile(const std::string& path);
void ReleaseTemporaryFile(int slot);

// Holds the interrupt signals back for its lifetime (they are delivered
// when it ends), so that a short sequence such as create-and-register runs
// whole; a clean-up that begins meanwhile on another thread waits for it to
// end, and a section that would begin during a clean-up waits for the
// process to end instead. Keeps errno as the held code left it.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The terminal restore that the clean-up calls (one, async-signal-safe);
// nullptr for none.
void SetTerminalRestore(void (*restore)());

}  // namespace platform
