// How many threads one run of Velmo uses: the environment variable
// VELMO_THREADS. Unset, empty or 0, every core the process may use; n, at most n
// threads (one: everything on the calling thread). The results do not depend
// on it, to the last bit. Anything but a whole number 0 .. kMaxThreadSetting
// (surrounding blanks allowed) is refused with RunError (InputRefused) naming
// the variable, before any file of the run is written.
#pragma once

#include <optional>

namespace velmo {

inline constexpr const char* kThreadVariable = "VELMO_THREADS";
inline constexpr int kMaxThreadSetting = 1024;

// The setting a value of the variable gives (none for nullptr, unset, and
// for an empty or blank value).
std::optional<int> ParseThreadSetting(const char* value);

// The setting of this process's environment.
std::optional<int> ThreadSettingFromEnvironment();

}  // namespace velmo
