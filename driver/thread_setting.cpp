#include "driver/thread_setting.h"

#include <cstdlib>
#include <string>

#include "platform/run_error.h"

namespace velmo {

std::optional<int> ParseThreadSetting(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string text = value;
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;  // set but empty: as unset
  const std::string digits = text.substr(first, last - first + 1);
  // Whole numbers only: no sign, no fraction, no exponent, no trailing text,
  // and not so many digits that the number could overflow.
  const bool whole = !digits.empty() && digits.size() <= 9 &&
                     digits.find_first_not_of("0123456789") == std::string::npos;
  const int threads = whole ? std::stoi(digits) : -1;
  if (threads < 0 || threads > kMaxThreadSetting) {
    // An environment variable, not a file: named in the text, not as a file.
    throw platform::RunError(platform::ErrorKind::InputRefused, "", 0,
                             std::string(kThreadVariable) + ": '" + text +
                                 "' is not a thread count: give a whole number from 0 "
                                 "(every core) to " + std::to_string(kMaxThreadSetting));
  }
  return threads;
}

std::optional<int> ThreadSettingFromEnvironment() {
  return ParseThreadSetting(std::getenv(kThreadVariable));
}

}  // namespace velmo
