// Warnings of the material and damage models. A model that replaces a value it
// cannot use (a non-positive aged viscosity, a modulus iteration that does not
// settle) keeps the run going with a sound value and says so once on stderr,
// as "Velmo: warning: <text>", however often the case recurs in the run.
#pragma once

#include <string>

namespace velmo {

// Prints the text the first time it is called with this key; later calls
// with the same key print nothing. Returns true when it printed.
bool WarnOnce(const std::string& key, const std::string& text);

// Forgets which warnings were printed (for tests that check the output).
void ResetModelWarnings();

}  // namespace velmo
