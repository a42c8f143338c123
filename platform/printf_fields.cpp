#include "platform/printf_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace platform {

namespace {

// The sign (a blank for zero and positive values) and the digits, padded on
// the left to `width`.
void AppendSigned(std::string& out, bool negative, const char* digits, const char* end,
                  int width) {
  const int length = static_cast<int>(end - digits) + 1;
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.push_back(negative ? '-' : ' ');
  out.append(digits, end);
}

// printf's own conversion of a value to_chars does not write as printf does.
void AppendByPrintf(std::string& out, double value, int width, int decimals, char conversion,
                    bool spaced = true) {
  const char spacedFormat[] = {'%', ' ', '*', '.', '*', conversion, '\0'};
  const char plainFormat[] = {'%', '*', '.', '*', conversion, '\0'};
  char text[64];
  const int length = std::snprintf(text, sizeof text, spaced ? spacedFormat : plainFormat, width,
                                   decimals, value);
  if (length > 0) out.append(text, static_cast<std::size_t>(length));
}

void AppendSpacedReal(std::string& out, double value, int width, int decimals,
                      std::chars_format form, char conversion) {
  char digits[400];  // a fixed-point double with a few decimals: at most 309 digits and the point
  const auto [end, error] =
      std::isfinite(value)
          ? std::to_chars(digits, digits + sizeof digits, std::fabs(value), form, decimals)
          : std::to_chars_result{digits, std::errc::value_too_large};
  if (error != std::errc()) {
    AppendByPrintf(out, value, width, decimals, conversion);
    return;
  }
  AppendSigned(out, std::signbit(value), digits, end, width);
}

}  // namespace

void AppendSpacedInteger(std::string& out, long long value, int width) {
  char digits[24];
  char* end = digits;
  if (value != 0) {
    const unsigned long long bits = static_cast<unsigned long long>(value);
    const unsigned long long magnitude = value < 0 ? 0ULL - bits : bits;
    end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  }
  AppendSigned(out, value < 0, digits, end, width);
}

void AppendSpacedScientific(std::string& out, double value, int width, int decimals) {
  AppendSpacedReal(out, value, width, decimals, std::chars_format::scientific, 'e');
}

void AppendSpacedFixed(std::string& out, double value, int width, int decimals) {
  AppendSpacedReal(out, value, width, decimals, std::chars_format::fixed, 'f');
}

void AppendGeneral(std::string& out, double value, int digits) {
  char text[32];  // at most a sign, the digits, a point and e-308
  if (std::isfinite(value) && digits <= 17) {
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    if (error == std::errc()) {
      out.append(text, end);
      return;
    }
  }
  AppendByPrintf(out, value, 0, digits, 'g', false);
}

}  // namespace platform
