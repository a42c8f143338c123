/*
 * Prints model warnings to stderr with a fixed prefix. With a ModelWarnings record, a
 * mutex-guarded set drops keys already seen; without one, every call prints.
 */
#include "models/model_warnings.h"

#include <cstdio>

namespace velmo {

namespace {

void Print(const std::string& text) {
  std::fprintf(stderr, "Velmo: warning: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

bool ModelWarnings::Warn(const std::string& key, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!printed_.insert(key).second) return false;
  Print(text);
  return true;
}

bool Warn(ModelWarnings* warnings, const std::string& key, const std::string& text) {
  if (warnings) return warnings->Warn(key, text);
  Print(text);
  return true;
}

}  // namespace velmo
