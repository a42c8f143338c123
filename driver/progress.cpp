#include "driver/progress.h"

#include <cstdio>
#include <ctime>

#include "platform/result_file.h"

namespace velmo {

std::string RemainingTimeText(std::int64_t seconds) {
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 - 60 * hours;
  const std::int64_t secs = seconds - 60 * (60 * hours + minutes);
  char text[96];
  std::snprintf(text, sizeof text, "%02lldh %02lldmin %02lldsec", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(secs));
  return text;
}

std::int64_t RemainingSeconds(std::int64_t total, std::int64_t finished, std::int64_t elapsed) {
  if (finished <= 0) return 0;
  return (total - finished) * elapsed / finished;
}

ProgressReport::ProgressReport(std::string progressPath, std::int64_t total, std::int64_t startTime)
    : progressPath_(std::move(progressPath)), total_(total), startTime_(startTime) {}

bool ProgressReport::StepFinished(platform::Console& console, std::int64_t now) {
  ++finished_;
  const std::string text = RemainingTimeText(RemainingSeconds(total_, finished_, now - startTime_));
  if (text != written_) {
    // Rewritten when the estimate changes (creating a file costs as much as
    // a whole step of a short run), as a new file that replaces the name:
    // a watcher reads a whole estimate, and a link or a pipe under the name
    // is replaced, not written through. A file that cannot be written is
    // skipped and tried again at the next step.
    if (!platform::WriteResultText(progressPath_, text, platform::Sync::CacheOnly)) written_ = text;
  }
  console.WriteLine(text);
  if (!console.EscapePressed()) return false;
  std::fflush(nullptr);  // the strain rows written so far reach the disk
  return console.AskYesNo("WARNING", "Are you sure you want to quit ?");
}

std::int64_t WallClockSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace velmo
