#include "platform/interrupt_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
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
// Threads inside an InterruptsHeld section (creating and registering a
// file), and whether a clean-up has begun: the clean-up waits for the
// sections under way, and a section that would begin after it never does.
std::atomic<int> sectionsUnderWay{0};
std::atomic<bool> cleaningUp{false};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slots");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// A section is a create and a registration: short against the wait between
// two looks. The wait is bounded: a section could need a lock (of the memory
// allocator) that the interrupted thread holds, and the process must end
// all the same.
constexpr struct timespec kLookAgainAfter {0, 100000};  // 0.1 ms
constexpr int kMostLooks = 10000;                       // 1 s

void WaitForSections() {
  for (int look = 0; look < kMostLooks && sectionsUnderWay.load() > 0; ++look) {
    nanosleep(&kLookAgainAfter, nullptr);
  }
}

void CleanUpAndReraise(int sig) {
  cleaningUp.store(true);
  WaitForSections();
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
  sectionsUnderWay.fetch_add(1);
  if (cleaningUp.load()) {
    // Another thread is cleaning up and the process is about to end: a file
    // created now could be missed, so this thread creates none.
    sectionsUnderWay.fetch_sub(1);
    for (;;) pause();
  }
}

InterruptsHeld::~InterruptsHeld() {
  const int saved = errno;
  sectionsUnderWay.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved;
}

void SetTerminalRestore(void (*restore)()) { terminalRestore.store(restore); }

}  // namespace platform
