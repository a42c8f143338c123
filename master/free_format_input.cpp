#include "master/free_format_input.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "platform/paths.h"
#include "platform/run_error.h"

namespace master {

namespace {

// Blank, tab and comma; SplitFreeFormat skips a run of them as one separator, so "1,,2" gives two
// values with no null between them.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Fortran real syntax: [sign] digits [. digits] [(E|D) [sign] digits], at
// least one digit in the mantissa.
bool IsFortranReal(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int mantissaDigits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
  }
  // "1." and ".5" pass; "." and "+" fail here for want of a mantissa digit.
  if (mantissaDigits == 0) return false;
  if (i == text.size()) return true;
  if (text[i] != 'e' && text[i] != 'E' && text[i] != 'd' && text[i] != 'D') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int exponentDigits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
  // The exponent needs a digit and must end the text: "1e", "1e+" and "1.5e3x" fail, "1.5D-3"
  // passes.
  return exponentDigits > 0 && i == text.size();
}

}  // namespace

FreeFormatReader::FreeFormatReader(const std::string& path) : path_(path) {
  const std::string native = platform::NativePath(path);
  // Only a regular file is accepted; a folder of that name is refused like a missing file.
  if (!platform::IsRegularFile(native)) {
    throw platform::RunError(platform::ErrorKind::InputRefused, path, 0, "cannot open the file");
  }
  // Binary, so a CRLF line keeps its CR for the loop to drop; a lone CR inside a line stays.
  std::ifstream in(native, std::ios::binary);
  if (!in) throw platform::RunError(platform::ErrorKind::InputRefused, path, 0, "cannot open the file");
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines_.push_back(text);
  }
  // getline stopping at end of file sets failbit, not badbit, so only a real read error is refused
  // here.
  if (in.bad()) throw platform::RunError(platform::ErrorKind::InputRefused, path, 0, "cannot read the file");
}

void FreeFormatReader::Refuse(const std::string& what) const {
  throw platform::RunError(platform::ErrorKind::InputRefused, path_, next_, what);
}

std::string FreeFormatReader::ReadRecord(const std::string& what) {
  if (AtEnd()) {
    ++next_;
    Refuse("end of file before " + what);
  }
  return lines_[static_cast<std::size_t>(next_++)];
}

std::vector<std::string> FreeFormatReader::ReadValues(int count, const std::string& what) {
  std::vector<std::string> values;
  while (static_cast<int>(values.size()) < count) {
    // A blank record yields no values and the loop reads the next one; values beyond count in the
    // last record are dropped.
    const std::vector<std::string> more = SplitFreeFormat(ReadRecord(what));
    for (const std::string& value : more) {
      if (static_cast<int>(values.size()) == count) break;
      values.push_back(value);
    }
  }
  return values;
}

double FreeFormatReader::ToDouble(const std::string& value, const std::string& what) const {
  if (!IsFortranReal(value)) Refuse(what + " is not a number: '" + value + "'");
  std::string text = value;
  for (char& c : text) {
    // strtod knows no D exponent, so "1.5D-3" becomes "1.5e-3".
    if (c == 'd' || c == 'D') c = 'e';
  }
  errno = 0;
  const double number = std::strtod(text.c_str(), nullptr);
  // A literal past double's range comes back infinite and is refused; ERANGE is checked as well,
  // as strtod sets it for a result it cannot represent.
  if (!std::isfinite(number) || errno == ERANGE) Refuse(what + " is out of range: '" + value + "'");
  return number;
}

float FreeFormatReader::ToFloat(const std::string& value, const std::string& what) const {
  const double number = ToDouble(value, what);
  if (std::fabs(number) > std::numeric_limits<float>::max()) {
    Refuse(what + " is out of range: '" + value + "'");
  }
  return static_cast<float>(number);
}

int FreeFormatReader::ToInt(const std::string& value, const std::string& what) const {
  std::size_t i = (!value.empty() && (value[0] == '+' || value[0] == '-')) ? 1 : 0;
  // An empty value or a sign alone is no integer.
  if (i == value.size()) Refuse(what + " is not an integer: '" + value + "'");
  for (std::size_t j = i; j < value.size(); ++j) {
    if (!IsDigit(value[j])) Refuse(what + " is not an integer: '" + value + "'");
  }
  errno = 0;
  // Read as long long so a value just past int's range is still parsed, then refused by the bounds
  // check.
  const long long number = std::strtoll(value.c_str(), nullptr, 10);
  if (errno == ERANGE || number > std::numeric_limits<int>::max() ||
      number < std::numeric_limits<int>::min()) {
    Refuse(what + " is out of range: '" + value + "'");
  }
  return static_cast<int>(number);
}

std::vector<std::string> SplitFreeFormat(const std::string& record) {
  std::vector<std::string> values;
  std::size_t i = 0;
  while (i < record.size()) {
    while (i < record.size() && IsSeparator(record[i])) ++i;
    if (i == record.size()) break;
    std::string value;
    // An unclosed quote takes the rest of the record; right after a closing quote a new value
    // begins even without a separator, so 'ab'c gives ab and c.
    const char quote = record[i];
    if (quote == '\'' || quote == '"') {
      // A doubled quote inside the value stands for one quote.
      ++i;
      while (i < record.size()) {
        if (record[i] == quote) {
          if (i + 1 < record.size() && record[i + 1] == quote) {
            value += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += record[i++];
      }
    } else {
      while (i < record.size() && !IsSeparator(record[i])) value += record[i++];
    }
    // Empty quotes still give a value, the empty string.
    values.push_back(value);
  }
  return values;
}

}  // namespace master
