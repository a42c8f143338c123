// Fortran-style formatted output, as the gfortran run-time library writes it.
//
// Edit descriptors (each returns exactly `width` characters; a value that does
// not fit gives `width` asterisks, as Fortran does):
//   FormatF  Fw.d   fixed point, rounded half-even on the exact binary value;
//                   the optional leading zero is dropped when only that fits
//   FormatE  Ew.d   0.ddddE+xx; a three-digit exponent drops the 'E'
//   FormatI  Iw     integer, right-justified (I0: minimal width)
//   FormatA  Aw     text right-justified, or its leftmost w characters
//   FormatX  nX     n blanks
// Infinity and NaN print as "Infinity", "-Infinity" or "Inf", and "NaN".
//
// List-directed (free-format) output, `WRITE(unit,*)`: ListRecord collects
// the items of one record. The record starts with one blank; items are
// separated by one blank, except that consecutive texts follow each other
// directly. An empty record is an empty line. Number fields:
//   int     11 characters, right-justified
//   float   16 characters, 9 significant digits
//   double  25 characters, 17 significant digits
// A real in [0.1, 10^digits) prints in fixed point followed by 4 (float) or
// 5 (double) blanks, any other real as d.ddddE+xx (E+xxx for double).
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string FormatF(double value, int width, int decimals);
std::string FormatE(double value, int width, int decimals);
std::string FormatI(long long value, int width);
std::string FormatA(std::string_view text, int width);
std::string FormatX(int count);

// One list-directed field, without the separator before it.
std::string ListField(int value);
std::string ListField(float value);
std::string ListField(double value);

class ListRecord {
 public:
  ListRecord& operator<<(int value) { return AddNumber(ListField(value)); }
  ListRecord& operator<<(float value) { return AddNumber(ListField(value)); }
  ListRecord& operator<<(double value) { return AddNumber(ListField(value)); }
  ListRecord& operator<<(std::string_view text);
  ListRecord& operator<<(const char* text) { return *this << std::string_view(text); }
  ListRecord& operator<<(const std::string& text) { return *this << std::string_view(text); }

  // The record's text, without a line end.
  const std::string& str() const { return text_; }

 private:
  ListRecord& AddNumber(const std::string& field);
  std::string text_;
  bool empty_ = true;
  bool lastWasText_ = false;
};

// The record of the given items, e.g. ListDirected("ETAv =", 1.5f).
template <typename... Items>
std::string ListDirected(const Items&... items) {
  ListRecord record;
  if constexpr (sizeof...(Items) > 0) (record << ... << items);
  return record.str();
}

}  // namespace platform
