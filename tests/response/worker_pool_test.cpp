// The worker pool hands out every job of a call exactly once, to one
// participant at a time, and returns only when all of them have finished:
// back to back (the workers still looking for work), after pauses long
// enough for them to sleep, after a wake-up ahead of a call and after they
// were told to rest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "response/worker_pool.h"

namespace velmo {
namespace {

// Runs `calls` calls of `jobs` jobs each; before call c waits pause(c).
// Every job writes its own slot, and a participant that ran two jobs at
// once (its working data would be shared) is counted.
template <class Pause>
void CheckCalls(WorkerPool& pool, int participants, int calls, int jobs, Pause pause) {
  const int cores = HardwareThreads();
  std::vector<std::atomic<int>> busy(cores);
  for (int c = 0; c < calls; ++c) {
    pause(c);
    std::vector<int> runs(jobs, 0);
    std::vector<int> who(jobs, -1);
    std::atomic<int> overlaps{0};
    pool.Run(jobs, participants, [&](int job, int participant) {
      if (busy[participant].fetch_add(1) != 0) ++overlaps;
      ++runs[job];
      who[job] = participant;
      volatile double x = 0.0;  // a little work, so that calls overlap with waking workers
      for (int k = 0; k < 200 * (job % 7 + 1); ++k) x = x + k;
      busy[participant].fetch_sub(1);
    });
    // Read right after Run: every job's writes are there.
    for (int j = 0; j < jobs; ++j) {
      ASSERT_EQ(runs[j], 1) << "call " << c << ", job " << j;
      ASSERT_GE(who[j], 0);
      ASSERT_LT(who[j], std::min(participants, cores));
    }
    ASSERT_EQ(overlaps.load(), 0) << "call " << c;
  }
}

TEST(WorkerPool, BackToBackCallsRunEveryJobOnce) {
  WorkerPool pool;
  CheckCalls(pool, 8, 2000, 24, [](int) {});
}

TEST(WorkerPool, CallsAfterTheWorkersSleptRunEveryJobOnce) {
  WorkerPool pool;
  CheckCalls(pool, 8, 40, 13, [](int c) {
    std::this_thread::sleep_for(std::chrono::microseconds(c % 2 ? 3000 : 300));
  });
}

TEST(WorkerPool, WakingAheadOfACallChangesNothingButTheTiming) {
  WorkerPool pool;
  CheckCalls(pool, 8, 60, 30, [&pool](int c) {
    std::this_thread::sleep_for(std::chrono::microseconds(c % 3 ? 2000 : 50));
    pool.WakeAhead();
    if (c % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));  // woken for nothing
  });
  pool.WakeAhead();  // with no call to follow: the pool still ends cleanly
}

TEST(WorkerPool, RestingBetweenCallsChangesNothingButTheTiming) {
  // Workers told to rest sleep at once; a call right after, a call after a
  // wake-up ahead and a call after a long pause all find them.
  WorkerPool pool;
  CheckCalls(pool, 8, 60, 30, [&pool](int c) {
    pool.Rest();
    if (c % 3 == 1) pool.WakeAhead();
    if (c % 3 == 2) std::this_thread::sleep_for(std::chrono::microseconds(c % 2 ? 2000 : 20));
  });
  pool.Rest();  // with no call to follow: the pool still ends cleanly
}

TEST(WorkerPool, FewerParticipantsThanWorkersAndSingleJobs) {
  WorkerPool pool;
  CheckCalls(pool, 8, 50, 40, [](int) {});
  CheckCalls(pool, 3, 200, 40, [](int) {});  // the started workers beyond 2 stay out
  CheckCalls(pool, 8, 100, 1, [](int) {});   // one job: the caller alone
  CheckCalls(pool, 1, 100, 9, [](int) {});   // one participant: in order on the caller
}

TEST(WorkerPool, MemoryThatRunsOutInAJobReachesTheCallerAndThePoolGoesOn) {
  WorkerPool pool;
  for (int participants : {8, 1}) {
    SCOPED_TRACE(participants);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.Run(200, participants,
                          [&](int job, int) {
                            if (job == 37) throw std::bad_alloc();
                            ++ran;
                          }),
                 std::bad_alloc);
    EXPECT_LT(ran.load(), 200);
    CheckCalls(pool, participants, 20, 24, [](int) {});
  }
}

TEST(WorkerPool, ADeferredTaskRunsOnceInTheNextCallOrWhenItIsOverrun) {
  // The task of a step (writing its rows) rides on the next call; one that
  // no call took runs before the next task or when asked for, in order.
  WorkerPool pool;
  for (int participants : {8, 1}) {
    SCOPED_TRACE(participants);
    std::vector<int> order;
    std::atomic<int> jobs{0};
    auto run = [&](int count) { pool.Run(count, participants, [&](int, int) { ++jobs; }); };
    pool.Defer([&] { order.push_back(1); });
    run(30);
    EXPECT_EQ(order, std::vector<int>({1}));
    run(30);  // nothing deferred: nothing more
    pool.Defer([&] { order.push_back(2); });
    pool.Defer([&] { order.push_back(3); });  // overruns 2, which runs at once
    EXPECT_EQ(order, std::vector<int>({1, 2}));
    pool.RunDeferred();
    pool.RunDeferred();
    EXPECT_EQ(order, std::vector<int>({1, 2, 3}));
    pool.Defer([&] { order.push_back(4); });
    run(1);  // a single job still takes the task along
    EXPECT_EQ(order, std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(jobs.load(), 61);
    // A job that fails does not keep the task from running; a task that
    // fails reaches the caller as a job's failure does.
    pool.Defer([&] { order.push_back(5); });
    EXPECT_THROW(pool.Run(100, participants,
                          [&](int job, int) {
                            if (job == 0) throw std::bad_alloc();
                          }),
                 std::bad_alloc);
    EXPECT_EQ(order.back(), 5);
    pool.Defer([] { throw std::bad_alloc(); });
    EXPECT_THROW(run(10), std::bad_alloc);
    pool.RunDeferred();  // nothing left
  }
}

}  // namespace
}  // namespace velmo
