// A set of worker threads for the solver and the damage evaluations: at most
// one per available core besides the calling thread, each started when a
// call first asks for it and kept for the rest of the process. The cores
// are those the process may run on (its affinity mask on Linux, so a batch
// system's grant counts); how many a call uses is the caller's setting.
//
// RunJobs hands out jobs 0..jobCount-1 in index order to up to
// `participants` threads (the caller is participant 0 and works too) and
// returns when every job has finished; with one participant it runs them in
// order on the calling thread and starts no worker. A job must not throw; it
// reports a failure through its own data. One RunJobs call runs at a time.
#pragma once

#include <functional>

namespace velmo {

// Cores the process may use (at least 1).
int HardwareThreads();

// The threads a setting asks for: 0 every core, otherwise that many, at most
// HardwareThreads().
int ThreadsToUse(int setting);

void RunJobs(int jobCount, int participants, const std::function<void(int job, int participant)>& job);

}  // namespace velmo
