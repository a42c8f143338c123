#include "master/list_input.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/run_error.h"

namespace master {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of a Fortran real field as a C literal ("-201e-1"), or nullopt.
// Blanks count for nothing (a list item holds none).
std::optional<std::string> NormalizeReal(std::string_view field, int impliedDecimals) {
  std::string text;
  for (char c : field) {
    if (c != ' ') text += c;
  }
  // An all-blank field reads as 0.
  if (text.empty()) return std::string("0");
  std::size_t i = 0;
  std::string sign;
  // The sign is kept apart, so a bare "-" or "+" reaches the digit test below with no digit and is
  // refused.
  if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? "-" : "";
  std::string mantissa;
  bool point = false;
  bool anyDigit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      mantissa += c;
      anyDigit = true;
    } else if (c == '.' && !point) {
      mantissa += c;
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  long exponent = 0;
  if (i < text.size()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    // A sign alone also opens an exponent, so "1.5-3" means 1.5e-3; E, D and Q are accepted in
    // either case.
    if (c == 'E' || c == 'D' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return std::nullopt;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == digitsStart || i != text.size()) return std::nullopt;
    // Six digits at most keep strtol within long; such an exponent is already far past the range
    // of any double.
    if (i - digitsStart > 6) return std::nullopt;  // absurd exponent
    exponent = std::strtol(text.c_str() + start, nullptr, 10);
  }
  // Implied decimals apply only without a point: "125" with one implied decimal becomes "125e-1",
  // 12.5, while "12.5" stays 12.5; a written exponent is shifted too, "125E2" giving "125e1".
  if (!point) exponent -= impliedDecimals;
  return sign + mantissa + "e" + std::to_string(exponent);
}

template <typename Real>
bool Convert(const std::optional<std::string>& literal, Real& value) {
  if (!literal) return false;
  // Float targets use strtof directly, so the literal is rounded to float once. No range check is
  // made here: Convert returns true with whatever the conversion gives.
  if constexpr (sizeof(Real) == sizeof(float)) {
    value = std::strtof(literal->c_str(), nullptr);
  } else {
    value = std::strtod(literal->c_str(), nullptr);
  }
  return true;
}

bool IsSeparatorBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

RecordReader::RecordReader(const std::string& path) : in_(path, std::ios::binary), path_(path) {
  // Opened binary, so a CRLF record keeps its CR until ReadRecordIfAny drops it.
  if (!in_) platform::RefuseInput(path, 0, "cannot open the file");
}

bool RecordReader::ReadRecordIfAny(std::string& record) {
  if (!std::getline(in_, record)) return false;
  // line_ counts records read, so it is the 1-based line of the record just returned.
  ++line_;
  if (!record.empty() && record.back() == '\r') record.pop_back();
  // Editors on Windows often begin a UTF-8 file with a byte-order mark; it
  // is no part of the first record (a first value or a file name).
  if (line_ == 1 && record.compare(0, kUtf8ByteOrderMark.size(), kUtf8ByteOrderMark) == 0) {
    record.erase(0, kUtf8ByteOrderMark.size());
  }
  return true;
}

std::string RecordReader::ReadRecord() {
  std::string record;
  if (!ReadRecordIfAny(record)) Refuse("unexpected end of file");
  return record;
}

void RecordReader::Refuse(const std::string& what) const { platform::RefuseInput(path_, line_, what); }

// Appends the items of one record until count is reached and returns true at a slash. "1,,3" gives
// 1, a null, 3, and a leading comma gives a null first. valueSinceComma carries across records: a
// record ending "1," and one starting ",2" give 1, a null, then 2.
bool RecordReader::ParseItems(const std::string& record, int count, std::vector<std::optional<std::string>>& values,
                              bool& valueSinceComma) const {
  std::size_t i = 0;
  std::vector<ItemSpan> spans;
  while (static_cast<int>(values.size()) < count) {
    while (i < record.size() && IsSeparatorBlank(record[i])) ++i;
    if (i >= record.size()) break;
    const char c = record[i];
    // A slash ends the whole read; the items still missing become null in the caller's resize.
    if (c == '/') return true;
    if (c == ',') {
      if (!valueSinceComma) values.emplace_back(std::nullopt);
      valueSinceComma = false;
      ++i;
      continue;
    }
    std::string item;
    const std::size_t begin = i;
    if (c == '\'' || c == '"') {
      const char quote = c;
      bool closed = false;
      for (++i; i < record.size(); ++i) {
        if (record[i] != quote) {
          item += record[i];
        } else if (i + 1 < record.size() && record[i + 1] == quote) {
          item += quote;
          ++i;
        } else {
          ++i;
          closed = true;
          break;
        }
      }
      // A quote must close on the same record; a doubled quote inside stands for one.
      if (!closed) Refuse("a quoted text is not closed on its line");
    } else {
      while (i < record.size() && !IsSeparatorBlank(record[i]) && record[i] != ',' && record[i] != '/') {
        item += record[i++];
      }
      // An unquoted item ends only at a blank, tab, comma or slash; anything else, letters
      // included, stays in it for the Assign functions to judge.
      if (item.find('*') != std::string::npos) Refuse("repeat counts (r*value) are not accepted: " + item);
    }
    spans.push_back({begin, i});
    values.emplace_back(item);
    valueSinceComma = true;
  }
  // i is where parsing stopped, so an item after it was dropped from a read that already had count
  // values.
  RefuseDecimalComma(record, spans, i, *this);
  return false;
}

std::vector<std::optional<std::string>> RecordReader::ReadValues(int count) {
  std::vector<std::optional<std::string>> values;
  bool valueSinceComma = false;
  bool slash = false;
  // Reads records until count items or a slash; with count 0 no record is read.
  while (static_cast<int>(values.size()) < count && !slash) {
    slash = ParseItems(ReadRecord(), count, values, valueSinceComma);
  }
  values.resize(static_cast<std::size_t>(count));  // after a '/': the rest are null
  return values;
}

std::vector<std::optional<std::string>> RecordReader::ReadRow(int count, const std::string& what) {
  std::string record;
  do {
    if (!ReadRecordIfAny(record)) Refuse("the file ends before " + what);
  } while (record.find_first_not_of(" \t") == std::string::npos);
  std::vector<std::optional<std::string>> values;
  bool valueSinceComma = false;
  const bool slash = ParseItems(record, count, values, valueSinceComma);
  // A short row is refused unless a slash ended it; after a slash the missing values are null and
  // leave their targets unchanged.
  if (!slash && static_cast<int>(values.size()) < count) {
    Refuse(what + " holds " + std::to_string(values.size()) + " of its " + std::to_string(count) + " values");
  }
  values.resize(static_cast<std::size_t>(count));
  return values;
}

namespace {

bool IsInteger(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool IsItemEnd(char c) { return IsSeparatorBlank(c) || c == ','; }

// The unquoted item that starts at or after `from`, past blanks and commas.
std::optional<ItemSpan> NextItem(std::string_view record, std::size_t from) {
  while (from < record.size() && IsItemEnd(record[from])) ++from;
  if (from >= record.size()) return std::nullopt;
  std::size_t end = from;
  while (end < record.size() && !IsItemEnd(record[end])) ++end;
  return ItemSpan{from, end};
}

std::string_view TextOf(std::string_view record, ItemSpan span) {
  return record.substr(span.begin, span.end - span.begin);
}

}  // namespace

void RefuseDecimalComma(std::string_view record, const std::vector<ItemSpan>& values, std::size_t restFrom,
                        const RecordReader& from) {
  if (values.empty()) return;
  const std::optional<ItemSpan> rest = NextItem(record, restFrom);
  double ignored = 0.0;
  // First sign of a decimal comma: the read stopped before a number on the same record.
  const bool numberDropped = rest && ParseListReal(TextOf(record, *rest), ignored);
  bool blankSeparated = false;
  for (std::size_t k = 1; k < values.size(); ++k) {
    const std::string_view between = record.substr(values[k - 1].end, values[k].begin - values[k - 1].end);
    // Second sign: two values are separated by blanks only, so the record does not use commas
    // between values.
    if (between.find(',') == std::string_view::npos) blankSeparated = true;
  }
  // A record written with commas throughout, such as "1,2,3" read for three values, is accepted.
  if (!numberDropped && !blankSeparated) return;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const ItemSpan left = values[k];
    const std::optional<ItemSpan> right = k + 1 < values.size() ? std::optional<ItemSpan>(values[k + 1]) : rest;
    // Only a comma directly between two items, with no blank on either side, can be a decimal
    // comma; for the last value the candidate right part is the dropped item.
    if (!right || right->begin != left.end + 1 || record[left.end] != ',') continue;
    const std::string_view fraction = TextOf(record, *right);
    // The left part must be an integer and the right must start with a digit: reading two values
    // from "20 1,5" takes 20 and 1, drops 5, and is refused with "1,5".
    if (!IsInteger(TextOf(record, left)) || !IsDigit(fraction[0]) || !ParseListReal(fraction, ignored)) continue;
    const std::string whole(TextOf(record, left));
    const std::string written = whole + "," + std::string(fraction);
    from.Refuse("\"" + written + "\" reads as two values, " + whole + " and " + std::string(fraction) +
                ": write a decimal number with a point (" + whole + "." + std::string(fraction) + ")");
  }
}

namespace {

std::string Named(const std::string& what, const std::string& message) {
  // An empty what leaves the message unprefixed.
  return what.empty() ? message : what + ": " + message;
}

// A real item: a number, finite and of a plausible magnitude.
template <typename Real>
void AssignListReal(const std::optional<std::string>& item, Real& target, const RecordReader& from,
                    const std::string& what) {
  // A null item keeps the target's earlier value.
  if (!item) return;
  Real value{};
  if (!ParseListReal(*item, value)) from.Refuse(Named(what, "a number was expected, found \"" + *item + "\""));
  // Checked after parsing, since ParseListReal applies no range check of its own.
  RefuseImplausibleMagnitude(static_cast<double>(value), *item, from, what);
  target = value;
}

}  // namespace

void AssignInteger(const std::optional<std::string>& item, int& target, const RecordReader& from,
                   const std::string& what) {
  if (!item) return;
  // ParseListInteger writes target only on success, and a failure throws here.
  if (!ParseListInteger(*item, target)) from.Refuse(Named(what, "an integer was expected, found \"" + *item + "\""));
}

void AssignReal(const std::optional<std::string>& item, double& target, const RecordReader& from,
                const std::string& what) {
  AssignListReal(item, target, from, what);
}

void AssignReal(const std::optional<std::string>& item, float& target, const RecordReader& from,
                const std::string& what) {
  AssignListReal(item, target, from, what);
}

void RefuseImplausibleMagnitude(double value, const std::string& text, const RecordReader& from,
                                const std::string& what) {
  if (!platform::IsPlausibleMagnitude(value)) {
    from.Refuse(Named(what, text + " is beyond the largest magnitude a value of a creep test or a pavement may have (" +
                                   platform::LargestInputMagnitudeText() + ")"));
  }
}

void AssignText(const std::optional<std::string>& item, std::string& target) {
  if (item) target = *item;
}

std::string FixedField(std::string_view record, int column, int width) {
  // Columns are 1-based, and positions past the record's end read as blanks: FixedField("ABC", 2,
  // 4) gives "BC  ".
  std::string field(static_cast<std::size_t>(width), ' ');
  for (int k = 0; k < width; ++k) {
    const std::size_t at = static_cast<std::size_t>(column - 1 + k);
    if (at < record.size()) field[static_cast<std::size_t>(k)] = record[at];
  }
  return field;
}

bool ParseFixedReal(std::string_view field, int impliedDecimals, double& value) {
  return Convert(NormalizeReal(field, impliedDecimals), value);
}

bool ParseFixedReal(std::string_view field, int impliedDecimals, float& value) {
  return Convert(NormalizeReal(field, impliedDecimals), value);
}

bool ParseListInteger(std::string_view text, int& value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // An empty text or a sign alone is refused; so are "1.0" and "1e3", which hold non-digits.
  if (i == text.size()) return false;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (!IsDigit(text[k])) return false;
  }
  const std::string copy(text);
  errno = 0;
  const long long parsed = std::strtoll(copy.c_str(), nullptr, 10);
  // errno catches overflow of long long itself; the bounds catch values that fit long long but not
  // int.
  if (errno != 0 || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool ParseListReal(std::string_view text, double& value) {
  // List items hold no blanks, and NormalizeReal would drop blanks and read an empty text as 0, so
  // both are refused first.
  if (text.empty() || text.find(' ') != std::string_view::npos) return false;
  return Convert(NormalizeReal(text, 0), value);
}

bool ParseListReal(std::string_view text, float& value) {
  if (text.empty() || text.find(' ') != std::string_view::npos) return false;
  return Convert(NormalizeReal(text, 0), value);
}

}  // namespace master
