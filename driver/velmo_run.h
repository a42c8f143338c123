// The whole analysis run of one project, as the program's main drives it:
// start-up, inputs, set-up, the monthly loop and the end of the run. Returns
// the process exit code; errors are printed here, one line on stderr each
// (a result that could not be written: its file and the system's reason).
// A command line of anything but one project path is a usage error. A run
// that runs out of memory, on any thread, ends with kExitOutOfMemory; its
// results not yet complete are left unwritten.
#pragma once

#include "platform/console.h"
#include "response/solver_cache.h"

namespace velmo {

inline constexpr int kExitOk = 0;
inline constexpr int kExitInputRefused = 2;
inline constexpr int kExitNumericalLimit = 3;
inline constexpr int kExitResultNotWritten = 4;
inline constexpr int kExitOutOfMemory = 5;
inline constexpr int kExitVersionFile = 7;

int RunVelmo(int argc, char** argv, platform::Console& console);

// The same run with the layered elastic solvers switched as `solver` says
// (benchmarks compare the forms); VELMO_THREADS still sets the thread count.
int RunVelmo(int argc, char** argv, platform::Console& console, const SolverOptions& solver);

}  // namespace velmo
