#include "platform/interrupt_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// A run holds at most a handful of results open at once (the cracking report
// writes five side by side).
constexpr int kSlots = 32;
constexpr std::size_t kPathLength = 4096;

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

// The handler reads these while the program may be changing them: a slot's
// path is complete before its state turns live, and the state is an atomic
// that needs no lock.
std::atomic<int> slotState[kSlots];
char slotPath[kSlots][kPathLength];
std::atomic<void (*)()> terminalRestore{nullptr};
std::atomic<bool> installed{false};
// The thread that installed the handlers: the only one that creates result
// files, and so the one that must run the clean-up (while it runs there,
// nothing can create a file that it would miss).
pthread_t mainThread;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slots");

void CleanUpAndReraise(int sig) {
  if (!pthread_equal(pthread_self(), mainThread)) {
    // Delivered to a worker thread (of the solver): hand it to the main
    // thread, which may hold it back while it registers a new file.
    pthread_kill(mainThread, sig);
    return;
  }
  for (int i = 0; i < kSlots; ++i) {
    if (slotState[i].load() == kLive) unlink(slotPath[i]);
  }
  if (void (*restore)() = terminalRestore.load()) restore();
  // The signal is blocked inside its handler: raised again with the default
  // action, it ends the process once the handler returns.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(sig, &defaultAction, nullptr);
  raise(sig);
}

}  // namespace

void InstallInterruptCleanup() {
  if (installed.exchange(true)) return;
  mainThread = pthread_self();
  for (int sig : kInterrupts) {
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = CleanUpAndReraise;
    sigemptyset(&action.sa_mask);
    // Each of the four waits while another's clean-up runs.
    for (int other : kInterrupts) sigaddset(&action.sa_mask, other);
    sigaction(sig, &action, nullptr);
  }
}

int RegisterTemporaryFile(const std::string& path) {
  if (path.size() >= kPathLength) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slotState[i].compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slotPath[i], path.c_str(), path.size() + 1);
    slotState[i].store(kLive);
    return i;
  }
  return -1;
}

void ReleaseTemporaryFile(int slot) {
  if (slot >= 0 && slot < kSlots) slotState[slot].store(kFree);
}

InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kInterrupts) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() {
  const int saved = errno;
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved;
}

void SetTerminalRestore(void (*restore)()) { terminalRestore.store(restore); }

}  // namespace platform
