// Warnings of a run: a condition the program handles with a sound value and
// reports, one whole line each on the warning stream (stderr unless the
// owner names another), flushed at once:
//   "<program>: warning: <text>"          (Warn, WarnOnce)
//   "<program>: warning: <file>: <text>"  (WarnAbout: the file the case is in,
//                                          by its absolute path as the error
//                                          lines name files, made printable)
// A keyed warning is given once per Warnings object (once per run when the
// run owns one), however often its case recurs. Safe to share between the
// threads of a run: each line is written whole.
#pragma once

#include <iostream>
#include <mutex>
#include <set>
#include <string>

namespace platform {

class Warnings {
 public:
  explicit Warnings(std::ostream& out = std::cerr, std::string program = "Velmo");
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;

  void Warn(const std::string& text);
  void WarnAbout(const std::string& file, const std::string& text);
  // Gives the text the first time this object sees the key; true then.
  bool WarnOnce(const std::string& key, const std::string& text);

 private:
  void Write(const std::string& line);

  std::mutex mutex_;
  std::ostream& out_;
  std::string program_;
  std::set<std::string> given_;
};

// WarnOnce through `warnings`, or, for a caller that keeps none, at once on
// stderr.
bool WarnOnce(Warnings* warnings, const std::string& key, const std::string& text);

}  // namespace platform
