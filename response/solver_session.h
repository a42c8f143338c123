// What the layered elastic solvers keep from one call to the next within one
// run: the options, the result records REHABSTRX and REHABSTRY that every
// call writes and the response readers read, the run caches
// (solver_cache.h), the worker threads (worker_pool.h), and the working
// data each solver keeps between its calls (the multi-depth solver's call
// plan and workspaces, the single-depth solver's recent solutions).
//
// A run owns one session and makes its solver calls through it, one call at
// a time (a call uses the session's workers itself). Two sessions share
// nothing, so two runs can solve at once in one process; the results of a
// call do not depend on what the session held before it, to the last bit.
// A session is large (the result records alone hold about 170 KB): keep it
// on the heap.
#pragma once

#include <memory>

#include "response/response_blocks.h"
#include "response/solver_cache.h"
#include "response/worker_pool.h"

namespace velmo {

// The working data one solver keeps in the session; each solver defines its
// own (layered_solver.cpp, point_solver.cpp).
struct SolverState {
  virtual ~SolverState() = default;
};

struct SolverSession {
  explicit SolverSession(const SolverOptions& options = SolverOptions{}) : options(options) {}
  SolverSession(const SolverSession&) = delete;
  SolverSession& operator=(const SolverSession&) = delete;

  // The threads a call or a step uses under the options.
  int Threads() const { return ThreadsToUse(options.threads); }

  SolverOptions options;  // the program sets the thread count; tests and benchmarks the rest
  RehabStrX REHABSTRX;    // the result records of the session's calls
  RehabStrY REHABSTRY;
  RunCaches caches;
  WorkerPool workers;
  std::unique_ptr<SolverState> multiDepth;   // created by the first RESPMULTI call
  std::unique_ptr<SolverState> singleDepth;  // created by the first RESPPOINT call
};

}  // namespace velmo
