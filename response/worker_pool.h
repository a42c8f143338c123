// A fixed set of worker threads for the layered elastic solver: one per
// hardware core besides the calling thread, started on first use and kept
// for the rest of the process. The number of cores comes from the machine
// (std::thread::hardware_concurrency); nothing else chooses it.
//
// RunJobs hands out jobs 0..jobCount-1 in index order to up to
// `participants` threads (the caller is participant 0 and works too) and
// returns when every job has finished. A job must not throw; it reports a
// failure through its own data. One RunJobs call runs at a time.
#pragma once

#include <functional>

namespace velmo {

// Threads the machine offers (at least 1).
int HardwareThreads();

// The threads a setting asks for: 0 every core, otherwise that many, at most
// HardwareThreads().
int ThreadsToUse(int setting);

void RunJobs(int jobCount, int participants, const std::function<void(int job, int participant)>& job);

}  // namespace velmo
