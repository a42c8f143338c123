// Warnings of the material and damage models. A model that replaces a value it
// cannot use (a non-positive aged viscosity, a modulus iteration that does not
// settle) keeps the run going with a sound value and says so on stderr, as
// "Velmo: warning: <text>": once per run, however often the case recurs,
// when the caller hands the model the run's ModelWarnings; at every
// occurrence when it hands none.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace velmo {

// The warnings one run has given. Safe to share between the threads of a run.
class ModelWarnings {
 public:
  // Prints the text the first time this record sees the key; later calls
  // with the same key print nothing. Returns true when it printed.
  bool Warn(const std::string& key, const std::string& text);

 private:
  std::mutex mutex_;
  std::set<std::string> printed_;
};

// Warn through `warnings`, or print at once when there is none.
bool Warn(ModelWarnings* warnings, const std::string& key, const std::string& text);

}  // namespace velmo
