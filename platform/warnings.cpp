/*
 * Writes a run's warning lines, each built whole and written under one mutex so threads never
 * interleave them; keyed warnings are remembered in a set and given once per object.
 */
#include "platform/warnings.h"

#include <utility>

#include "platform/paths.h"
#include "platform/run_error.h"

namespace platform {

Warnings::Warnings(std::ostream& out, std::string program)
    : out_(out), program_(std::move(program)) {}

void Warnings::Write(const std::string& line) {
  out_ << line;
  out_.flush();
}

void Warnings::Warn(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Write(program_ + ": warning: " + text + "\n");
}

void Warnings::WarnAbout(const std::string& file, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Write(program_ + ": warning: " + PrintableText(AbsolutePathName(file)) + ": " + text + "\n");
}

bool Warnings::WarnOnce(const std::string& key, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The insert fails for a key already given, so a repeat writes nothing and returns false.
  if (!given_.insert(key).second) return false;
  Write(program_ + ": warning: " + text + "\n");
  return true;
}

bool WarnOnce(Warnings* warnings, const std::string& key, const std::string& text) {
  if (warnings) return warnings->WarnOnce(key, text);
  // A fresh object has no keys yet, so without a shared one every call writes, on stderr.
  Warnings now;
  return now.WarnOnce(key, text);
}

}  // namespace platform
