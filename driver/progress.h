// Progress report of the analysis loop: after every step the remaining time
// is estimated from the mean time per finished step, printed on the console
// and written (without a line end) to <base>progress.tmp for any program that
// watches the run (the file only when the estimate changes); then the Esc
// key is polled and, when it was pressed, the user is asked whether to quit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace velmo {

// "%02dh %02dmin %02dsec" of a whole number of seconds.
std::string RemainingTimeText(std::int64_t seconds);

// Remaining seconds after `finished` of `total` steps took `elapsed` seconds:
// (total - finished) * elapsed / finished, product first, remainder dropped.
std::int64_t RemainingSeconds(std::int64_t total, std::int64_t finished, std::int64_t elapsed);

class ProgressReport {
 public:
  // startTime: wall-clock seconds read before the loop.
  ProgressReport(std::string progressPath, std::int64_t total, std::int64_t startTime);

  // Called after each step. Returns true when the user confirmed the cancel
  // (the caller then ends the process at once with exit code 0, writing no
  // end-of-run files).
  bool StepFinished(platform::Console& console, std::int64_t now);

  std::int64_t finishedSteps() const { return finished_; }

 private:
  std::string progressPath_;
  std::int64_t total_;
  std::int64_t startTime_;
  std::int64_t finished_ = 0;
  std::string written_;  // what the progress file holds
};

// Wall-clock time in whole seconds.
std::int64_t WallClockSeconds();

}  // namespace velmo
