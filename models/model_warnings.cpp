#include "models/model_warnings.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace velmo {
namespace {

std::mutex& WarningMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<std::string>& PrintedKeys() {
  static std::set<std::string> keys;
  return keys;
}

}  // namespace

bool WarnOnce(const std::string& key, const std::string& text) {
  std::lock_guard<std::mutex> lock(WarningMutex());
  if (!PrintedKeys().insert(key).second) return false;
  std::fprintf(stderr, "Velmo: warning: %s\n", text.c_str());
  std::fflush(stderr);
  return true;
}

void ResetModelWarnings() {
  std::lock_guard<std::mutex> lock(WarningMutex());
  PrintedKeys().clear();
}

}  // namespace velmo
