#include "response/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace velmo {

namespace {

// How long a worker keeps looking for the next call before it sleeps, and
// the caller for the last jobs of its call: about what putting a thread to
// sleep and waking it again costs, so that waiting never costs much more
// than twice what the better choice would have. Looking costs the core all
// the while; sleeping costs the kernel's wake-up, and the wait for it.
constexpr auto kWorkerSpin = std::chrono::microseconds(30);
constexpr auto kCallerSpin = std::chrono::microseconds(30);

inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until done() or for about `limit`; true when done.
template <class Done>
bool SpinUntil(Done done, std::chrono::microseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int k = 0; k < 64; ++k) {
      if (done()) return true;
      CpuPause();
    }
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::yield();  // a thread of another process waiting for this core goes first
  }
}

}  // namespace

// One Run call. Workers that wake late keep it alive through their shared
// pointer and find no job left; the call returns once every job has
// finished, so a job never outlives it.
struct WorkerPool::Batch {
  const std::function<void(int, int)>* job = nullptr;
  int ownJobs = 0;                              // the call's jobs: 0 .. ownJobs-1
  const std::function<void()>* deferred = nullptr;  // job ownJobs, where there is one
  int jobCount = 0;
  int helpers = 0;
  std::atomic<int> next{0};
  std::atomic<int> finished{0};
  // The first exception of a job; written once, before that job counts as
  // finished, and read by the caller after every job has.
  std::atomic<bool> failed{false};
  std::exception_ptr error;
};

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    generation_.fetch_add(1);
  }
  Signal();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::Signal() {
  signal_.fetch_add(1);
  if (sleeping_.load() > 0) signal_.notify_all();
}

void WorkerPool::Defer(std::function<void()> task) {
  RunDeferred();
  deferred_ = std::move(task);
}

void WorkerPool::RunDeferred() {
  if (!deferred_) return;
  const std::function<void()> task = std::move(deferred_);
  deferred_ = nullptr;
  task();
}

void WorkerPool::Run(int ownJobs, int participants, const std::function<void(int, int)>& job) {
  const std::function<void()> deferred = std::move(deferred_);
  deferred_ = nullptr;
  const int jobCount = ownJobs + (deferred ? 1 : 0);
  int helpers = std::min({participants - 1, HardwareThreads() - 1, jobCount - 1});
  std::unique_lock<std::mutex> oneAtATime(runMutex_, std::defer_lock);
  if (helpers > 0) {
    oneAtATime.lock();
    // Workers start when a call first asks for them, never more than asked.
    // One that cannot start (no memory left for its stack) is done without.
    while (static_cast<int>(threads_.size()) < helpers) {
      const int w = static_cast<int>(threads_.size()) + 1;
      try {
        threads_.emplace_back([this, w] { Serve(w); });
      } catch (const std::system_error&) {
        break;
      }
    }
    helpers = std::min(helpers, static_cast<int>(threads_.size()));
  }
  if (helpers <= 0) {  // no worker needed (none is started)
    if (deferred) deferred();
    for (int i = 0; i < ownJobs; ++i) job(i, 0);
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->job = &job;
  batch->ownJobs = ownJobs;
  batch->deferred = deferred ? &deferred : nullptr;
  batch->jobCount = jobCount;
  batch->helpers = helpers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = batch;
    generation_.fetch_add(1);
  }
  Signal();
  Work(*batch, 0);
  if (!SpinUntil([&] { return batch->finished.load() == jobCount; }, kCallerSpin)) {
    for (int f = batch->finished.load(); f != jobCount; f = batch->finished.load())
      batch->finished.wait(f);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_.reset();
  }
  if (batch->error) std::rethrow_exception(batch->error);
}

void WorkerPool::Work(Batch& batch, int participant) {
  for (int i = batch.next.fetch_add(1); i < batch.jobCount; i = batch.next.fetch_add(1)) {
    // The deferred task runs whatever became of the call's jobs.
    if (i == batch.ownJobs || !batch.failed.load(std::memory_order_relaxed)) {
      try {
        if (i < batch.ownJobs)
          (*batch.job)(i, participant);
        else
          (*batch.deferred)();
      } catch (...) {
        if (!batch.failed.exchange(true)) batch.error = std::current_exception();
      }
    }
    if (batch.finished.fetch_add(1) + 1 == batch.jobCount) batch.finished.notify_one();
  }
}

void WorkerPool::WakeAhead() {
  if (sleeping_.load() > 0) Signal();
}

void WorkerPool::Rest() { rest_.fetch_add(1); }

void WorkerPool::Serve(int participant) {
  std::uint64_t seen = 0;
  for (;;) {
    const std::uint32_t signal = signal_.load();
    const std::uint32_t rest = rest_.load();
    if (!SpinUntil([&] { return generation_.load() != seen || rest_.load() != rest; },
                   kWorkerSpin) ||
        generation_.load() == seen) {
      // Counted asleep before the last look: a call that comes after the
      // look finds it counted and signals (all in one total order).
      sleeping_.fetch_add(1);
      if (generation_.load() == seen) signal_.wait(signal);
      sleeping_.fetch_sub(1);
      continue;  // a call, the end, or a wake-up ahead of a call: look again
    }
    std::shared_ptr<Batch> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      seen = generation_.load();
      if (!current_ || participant > current_->helpers) continue;
      batch = current_;
    }
    Work(*batch, participant);
  }
}

namespace {

// The processors this process may run on: its affinity mask where the system
// has one (a batch system or taskset may grant fewer than the machine has),
// else the machine's count.
int AvailableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int HardwareThreads() {
  static const int threads = AvailableProcessors();
  return threads;
}

int ThreadsToUse(int setting) {
  return setting > 0 ? std::min(setting, HardwareThreads()) : HardwareThreads();
}

}  // namespace velmo
