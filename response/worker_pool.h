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
// calling thread and starts no worker. A job reports the failures of its
// computation through its own data; an exception (memory that ran out) ends
// the call: the jobs not yet begun are skipped, and once those under way have
// finished the first exception is thrown again on the calling thread. A
// worker that the system cannot start is done without: the call runs on the
// threads there are. One Run call of a pool runs at a time.
//
// Between calls a worker looks for the next one for a few tens of
// microseconds before it sleeps, and the caller waits for the last jobs of
// its call the same way: about what a sleep and a wake-up cost the kernel,
// so that neither the cores nor the waits cost much more than the better of
// the two would have. While it looks, a thread gives its core to any other
// thread that wants it every few microseconds, so several runs at once on
// one machine lose little to the waiting. A single-threaded setting starts
// no worker and never waits.
#pragma once

#include <atomic>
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

  // A task for the next Run call: one more job, handed out after the call's
  // own so that it fills the wait for their last ones; without workers the
  // calling thread runs it first. A task that is still waiting when the
  // next one comes runs first, on the calling thread. What it throws
  // reaches Run's caller as a job's exception does.
  void Defer(std::function<void()> task);
  // Runs the waiting task, if any, on the calling thread.
  void RunDeferred();

  // Wakes the sleeping workers ahead of a Run the caller is about to make,
  // so that their wake-up overlaps the caller's preparation. Changes nothing
  // else; a worker that sees no Run soon sleeps again.
  void WakeAhead();
  // Tells the workers that look for the next call that none is coming soon
  // (the caller has a while of its own work ahead): they sleep at once
  // instead of looking for it. Changes nothing else.
  void Rest();

 private:
  struct Batch;
  void Work(Batch& batch, int participant);
  void Serve(int participant);

  // Changes signal_ and wakes the workers that sleep on it.
  void Signal();

  std::vector<std::thread> threads_;
  std::mutex runMutex_;
  std::mutex mutex_;
  std::shared_ptr<Batch> current_;            // guarded by mutex_
  std::atomic<std::uint64_t> generation_{0};  // changed under mutex_, read anywhere
  std::atomic<std::uint32_t> signal_{0};      // what sleeping workers wait on
  std::atomic<int> sleeping_{0};              // workers asleep (or about to be)
  std::atomic<std::uint32_t> rest_{0};        // changed by Rest
  bool stop_ = false;                         // guarded by mutex_
  std::function<void()> deferred_;            // calling thread only
};

}  // namespace velmo
