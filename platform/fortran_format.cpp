/*
 * Renders numbers as the Fortran run-time library does. Each descriptor formats the value with
 * snprintf and reshapes the text to Fortran's form, then Fit pads it on the left or turns an
 * oversized result into asterisks. Infinity and NaN go to NonFinite instead. ListReal chooses
 * fixed or exponent form from the exponent that Scientific reports, and ListRecord places the
 * blanks between list-directed items.
 */
#include "platform/fortran_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::string Stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

std::string RightJustify(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Fits `text` into `width` (0: as it is), or gives asterisks.
std::string Fit(const std::string& text, int width) {
  if (width == 0) return text;
  if (static_cast<int>(text.size()) > width) return Stars(width);
  return RightJustify(text, width);
}

std::string Printf(const char* format, int precision, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, precision, value);
  return buffer;
}

// Infinity or NaN in a field of `width`.
std::string NonFinite(double value, int width) {
  if (std::isnan(value)) return width >= 3 ? RightJustify("NaN", width) : Stars(width);
  const bool negative = value < 0;
  // A negative infinity needs one more column for its sign: "-Infinity" needs 9 and "-Inf" needs
  // 4, and narrower fields get asterisks.
  if (width >= (negative ? 9 : 8)) return RightJustify(negative ? "-Infinity" : "Infinity", width);
  if (width >= (negative ? 4 : 3)) return RightJustify(negative ? "-Inf" : "Inf", width);
  return Stars(width);
}

// Scientific digits of |value| rounded to `digits` significant digits:
// mantissa "d.ddd" and the decimal exponent of its first digit.
void Scientific(double magnitude, int digits, std::string& mantissa, int& exponent) {
  // The exponent is read after rounding, so 9.9999999996 at 9 digits becomes 1.00000000e+01 and
  // reports exponent 1, not 0.
  const std::string text = Printf("%.*e", digits - 1, magnitude);
  const auto e = text.find('e');
  mantissa = text.substr(0, e);
  exponent = std::atoi(text.c_str() + e + 1);
}

std::string ExponentText(int exponent, int minDigits, bool letter) {
  std::string digits = std::to_string(std::abs(exponent));
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
  return std::string(letter ? "E" : "") + (exponent < 0 ? "-" : "+") + digits;
}

// List-directed real: G editing with `digits` significant digits in a field
// of `width`, exponent of at least `expDigits` digits.
std::string ListReal(double value, int width, int digits, int expDigits) {
  if (!std::isfinite(value)) return NonFinite(value, width);
  const std::string sign = std::signbit(value) ? "-" : "";
  // Fixed-point output keeps expDigits + 2 blank columns where the exponent would stand, so both
  // forms fill `width`: 4 blanks for float, 5 for double.
  const std::string trailing(static_cast<std::size_t>(expDigits) + 2, ' ');
  const int fixedWidth = width - static_cast<int>(trailing.size());
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    return RightJustify(sign + Printf("%.*f", digits - 1, 0.0), fixedWidth) + trailing;
  }
  std::string mantissa;
  int exponent = 0;
  Scientific(magnitude, digits, mantissa, exponent);
  const int integerDigits = exponent + 1;
  // Fixed point is used when the value lies in [0.1, 10^digits): 1.5 at 9 digits has exponent 0,
  // so 8 decimals give "1.50000000", while 0.05 has exponent -2 and goes to E form.
  if (integerDigits >= 0 && integerDigits <= digits) {
    std::string fixed = Printf("%.*f", digits - integerDigits, magnitude);
    // With no decimals left, %.0f omits the point, which Fortran always prints: 123456789.0 as a
    // float becomes "123456789.".
    if (digits == integerDigits) fixed += '.';
    return RightJustify(sign + fixed, fixedWidth) + trailing;
  }
  return RightJustify(sign + mantissa + ExponentText(exponent, expDigits, true), width);
}

}  // namespace

std::string FormatF(double value, int width, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value, width);
  const std::string sign = std::signbit(value) ? "-" : "";
  std::string digits = Printf("%.*f", decimals, std::fabs(value));
  if (decimals == 0) digits += '.';
  std::string text = sign + digits;
  // The zero before the point is optional when decimals follow it.
  if (width > 0 && static_cast<int>(text.size()) > width && decimals > 0 && digits[0] == '0') {
    text = sign + digits.substr(1);
  }
  return Fit(text, width);
}

std::string FormatE(double value, int width, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value, width);
  const std::string sign = std::signbit(value) ? "-" : "";
  std::string fraction(static_cast<std::size_t>(decimals), '0');
  int exponent = 0;
  if (value != 0.0) {
    std::string mantissa;
    Scientific(std::fabs(value), decimals, mantissa, exponent);
    fraction.clear();
    for (char c : mantissa) {
      if (c != '.') fraction += c;
    }
    // Example: 123.4 in E12.4 gives mantissa 1.234 and exponent 2, hence fraction 1234 and
    // exponent 3, printed as "0.1234E+03".
    exponent += 1;  // 0.ddd form: the first digit stands after the point
  }
  if (std::abs(exponent) > 999) return Stars(width);
  const std::string exponentText =
      std::abs(exponent) <= 99 ? ExponentText(exponent, 2, true) : ExponentText(exponent, 3, false);
  std::string text = sign + "0." + fraction + exponentText;
  if (static_cast<int>(text.size()) > width) text = sign + "." + fraction + exponentText;
  return Fit(text, width);
}

std::string FormatI(long long value, int width) { return Fit(std::to_string(value), width); }

std::string FormatA(std::string_view text, int width) {
  // Unlike the numeric descriptors, an overlong text is cut to its leftmost width characters, not
  // replaced by asterisks.
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<std::size_t>(width)));
  return RightJustify(std::string(text), width);
}

std::string FormatX(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string ListField(int value) { return RightJustify(std::to_string(value), 11); }
std::string ListField(float value) { return ListReal(value, 16, 9, 2); }
std::string ListField(double value) { return ListReal(value, 25, 17, 3); }

ListRecord& ListRecord::operator<<(std::string_view text) {
  // A text item gets a blank only as the record's first item or after a number, while numbers
  // always get one in AddNumber.
  if (empty_ || !lastWasText_) text_ += ' ';  // the record's leading blank, or a separator
  text_ += text;
  empty_ = false;
  lastWasText_ = true;
  return *this;
}

ListRecord& ListRecord::AddNumber(const std::string& field) {
  text_ += ' ';
  text_ += field;
  empty_ = false;
  lastWasText_ = false;
  return *this;
}

}  // namespace platform
