// Number fields formatted exactly as the C printf conversions write them
// ("% 8.i", "% 6.3e", "% 6.1f", "%.6g"), appended to a
// string without printf's cost per call: a line of a result table is built
// in one string and written at once. The digits come from std::to_chars,
// which the C++ standard defines as printf's conversion in the C locale
// (correctly rounded, ties to even on the exact binary value); infinity and
// NaN go through snprintf itself.
#pragma once

#include <string>

namespace platform {

// "% <width>.i": a blank or '-', the digits (none for 0), right-justified.
void AppendSpacedInteger(std::string& out, long long value, int width);
// "% <width>.<decimals>e": a blank or '-', d.ddde+xx, right-justified.
void AppendSpacedScientific(std::string& out, double value, int width, int decimals);
// "% <width>.<decimals>f": a blank or '-', fixed point, right-justified.
void AppendSpacedFixed(std::string& out, double value, int width, int decimals);
// "%.<digits>g", as a C++ stream writes a double by default (6 digits).
void AppendGeneral(std::string& out, double value, int digits);

}  // namespace platform
