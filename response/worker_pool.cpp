#include "response/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace velmo {

// One Run call. Workers that wake late keep it alive through their shared
// pointer and find no job left; the call returns once every job has
// finished, so a job never outlives it.
struct WorkerPool::Batch {
  const std::function<void(int, int)>* job = nullptr;
  int jobCount = 0;
  int helpers = 0;
  std::atomic<int> next{0};
  int finished = 0;  // guarded by the pool's mutex
};

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::Run(int jobCount, int participants, const std::function<void(int, int)>& job) {
  if (participants <= 1 || jobCount <= 1) {  // no worker needed (none is started)
    for (int i = 0; i < jobCount; ++i) job(i, 0);
    return;
  }
  std::lock_guard<std::mutex> oneAtATime(runMutex_);
  const int helpers = std::min({participants - 1, HardwareThreads() - 1, jobCount - 1});
  if (helpers <= 0) {
    for (int i = 0; i < jobCount; ++i) job(i, 0);
    return;
  }
  // Workers start when a call first asks for them, never more than asked.
  while (static_cast<int>(threads_.size()) < helpers) {
    const int w = static_cast<int>(threads_.size()) + 1;
    threads_.emplace_back([this, w] { Serve(w); });
  }
  auto batch = std::make_shared<Batch>();
  batch->job = &job;
  batch->jobCount = jobCount;
  batch->helpers = helpers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = batch;
    ++generation_;
  }
  wake_.notify_all();
  Work(*batch, 0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return batch->finished == jobCount; });
  current_.reset();
}

void WorkerPool::Work(Batch& batch, int participant) {
  for (int i = batch.next.fetch_add(1); i < batch.jobCount; i = batch.next.fetch_add(1)) {
    (*batch.job)(i, participant);
    std::lock_guard<std::mutex> lock(mutex_);
    if (++batch.finished == batch.jobCount) done_.notify_one();
  }
}

void WorkerPool::Serve(int participant) {
  std::uint64_t seen = 0;
  for (;;) {
    std::shared_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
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
