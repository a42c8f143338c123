// A set of worker threads for the solver and the damage evaluations: at most
// one per available core besides the calling thread, each started when a
// call first asks for it and kept until the pool ends (a pool belongs to one
// run's solver session, solver_session.h). The cores are those the process
// may run on (its affinity mask on Linux, so a batch system's grant counts);
// how many a call uses is the caller's setting.
//
// Run hands out jobs 0..jobCount-1 in index order to up to `participants`
// threads (the caller is participant 0 and works too) and returns when every
// job has finished; with one participant it runs them in order on the
// calling thread and starts no worker. A job must not throw; it reports a
// failure through its own data. One Run call of a pool runs at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmo {

// Cores the process may use (at least 1).
int HardwareThreads();

// The threads a setting asks for: 0 every core, otherwise that many, at most
// HardwareThreads().
int ThreadsToUse(int setting);

class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  void Run(int jobCount, int participants, const std::function<void(int job, int participant)>& job);

 private:
  struct Batch;
  void Work(Batch& batch, int participant);
  void Serve(int participant);

  std::vector<std::thread> threads_;
  std::mutex runMutex_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::shared_ptr<Batch> current_;
  std::uint64_t generation_ = 0;
  bool stop_ = false;
};

}  // namespace velmo
