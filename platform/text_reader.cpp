/*
 * Reads numbers, words and lines from a text held whole in memory, moving a position and a line
 * count through it, and parses single numbers from strings by the same rules. A read that meets
 * bad input records the first failure with its line (Fail) and returns false, and every later read
 * then returns false at once. A caller can therefore read a whole block and call ThrowIfFailed
 * once. Only ReadLine throws at once, for an over-long line. The prefix scanners check the number
 * syntax before std::from_chars converts, so inf, nan and hex never pass.
 */
#include "platform/text_reader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "platform/run_error.h"

namespace platform {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Length of the longest prefix of s that a stream would take as an integer.
std::size_t IntegerPrefix(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  // Digits are required: "-" and "+x" give 0, "12ab" gives 2.
  return i > digits ? i : 0;
}

// Length of the longest prefix of s that a stream would take as a decimal
// floating-point number (no hex, no inf or nan).
std::size_t FloatPrefix(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissaDigits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++mantissaDigits;
  }
  // A point alone is no number: "." and "-.e5" give 0, ".5" gives 2.
  if (mantissaDigits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    // An exponent without digits is left out: "1e" gives 1, "1.5e+3x" gives 6.
    if (j > expStart) i = j;
  }
  return i;
}

template <class T>
bool ConvertInteger(std::string_view s, T& value) {
  // from_chars takes a '-' but no '+', so a leading '+' is dropped first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  T parsed{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
  // An out-of-range value fails here ("2147483648" for int) and leaves value untouched.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = parsed;
  return true;
}

template <class T>
bool ConvertFloat(std::string_view s, T& value) {
  if (s.empty() || FloatPrefix(s) != s.size()) return false;  // no inf, nan or hex
  if (s[0] == '+') s.remove_prefix(1);
  T parsed{};
  const auto [end, ec] =
      std::from_chars(s.data(), s.data() + s.size(), parsed, std::chars_format::general);
  // A value too large for T also fails here: "1e999" is refused rather than read as infinity.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = parsed;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string LargestInputMagnitudeText() {
  char text[32];
  // %g writes six significant digits, the form a message shows.
  std::snprintf(text, sizeof text, "%g", kLargestInputMagnitude);
  return text;
}

// Assigning a fresh reader first drops the text, position, line count and any recorded failure of
// an earlier file.
bool TextReader::Open(const std::string& path, int lineLimit) {
  *this = TextReader();
  name_ = path;
  lineLimit_ = lineLimit;
  // After a failed open the reader stays closed: every read returns false without recording a
  // failure, and AtEnd is true.
  if (!IsRegularFile(path)) return false;
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  // An empty file is read without error and opens with empty text.
  if (in.bad()) return false;
  text_ = all.str();
  // Editors on Windows often begin a UTF-8 file with a byte-order mark; it
  // is no part of the first line.
  if (text_.compare(0, kUtf8ByteOrderMark.size(), kUtf8ByteOrderMark) == 0) {
    text_.erase(0, kUtf8ByteOrderMark.size());
  }
  open_ = true;
  return true;
}

void TextReader::SetMagnitudeLimit(double limit, std::string why) {
  magnitudeLimit_ = limit;
  magnitudeWhy_ = std::move(why);
}

// Unlike Open, the text is taken as given: there is no regular-file check and no byte-order mark
// is removed.
TextReader TextReader::FromText(std::string text, std::string name, int lineLimit) {
  TextReader reader;
  reader.text_ = std::move(text);
  reader.name_ = std::move(name);
  reader.lineLimit_ = lineLimit;
  reader.open_ = true;
  return reader;
}

void TextReader::Close() {
  open_ = false;
  // The failure record and the name stay, so ThrowIfFailed still reports after Close.
  text_.clear();
  pos_ = 0;
}

void TextReader::ThrowIfFailed() const {
  if (failed_) RefuseInput(name_, failureLine_, failureReason_);
}

void TextReader::Fail(const std::string& reason) {
  // Only the first failure is kept, with the line count at that moment; since each read skips
  // blanks before it fails, that is the line of the offending word.
  if (failed_) return;
  failed_ = true;
  failureLine_ = line_;
  failureReason_ = reason;
}

void TextReader::SkipWhitespace() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
}

bool TextReader::AtEnd() {
  if (!open_) return true;
  // Looks ahead on a copy of the position, so a call neither moves the reader nor counts lines.
  std::size_t p = pos_;
  while (p < text_.size() && IsBlank(text_[p])) ++p;
  return p >= text_.size();
}

std::string_view TextReader::PeekWord() const {
  std::size_t end = pos_;
  while (end < text_.size() && !IsBlank(text_[end])) ++end;
  return std::string_view(text_).substr(pos_, end - pos_);
}

bool TextReader::ReadLine(std::string& text) {
  if (!open_ || failed_) return false;
  if (pos_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', pos_);
  const bool hasEnd = end != std::string::npos;
  if (!hasEnd) end = text_.size();
  std::size_t contentEnd = end;
  if (contentEnd > pos_ && text_[contentEnd - 1] == '\r') --contentEnd;
  // The limit counts the characters without the line end or a trailing '\r'. This failure throws
  // at once instead of going through Fail.
  if (static_cast<int>(contentEnd - pos_) > lineLimit_) {
    RefuseInput(name_, line_,
                "line longer than " + std::to_string(lineLimit_) + " characters");
  }
  // After tokens on the same line this returns the rest of that line: after reading 3 from "3
  // abc", the text is " abc".
  text.assign(text_, pos_, contentEnd - pos_);
  pos_ = hasEnd ? end + 1 : end;
  // A last line without '\n' does not raise the line count.
  if (hasEnd) ++line_;
  return true;
}

bool TextReader::SkipLine() {
  std::string ignored;
  if (ReadLine(ignored)) return true;
  // End of text is a failure only for an open reader; a closed one just returns false.
  if (open_) Fail("unexpected end of file");
  return false;
}

bool TextReader::SkipLines(int count) {
  for (int i = 0; i < count; ++i) {
    if (!SkipLine()) return false;
  }
  return true;
}

bool TextReader::Read(int& value) {
  if (!open_ || failed_) return false;
  SkipWhitespace();
  const std::string_view word = PeekWord();
  const std::size_t n = IntegerPrefix(word);
  // A decimal number where a whole number belongs ("30000.0", "1e3") is
  // refused: split after its digits, its rest would be read as the next
  // value and shift every value after it.
  if (n == 0 || FloatPrefix(word) > n || !ConvertInteger(word.substr(0, n), value)) {
    // The message quotes the whole word, not only its numeric prefix.
    Fail(word.empty() ? "unexpected end of file, a whole number was expected"
                      : "\"" + std::string(word) + "\" is not a whole number");
    return false;
  }
  // Only the integer prefix is consumed: "12abc" reads 12 and leaves "abc" for the next read.
  pos_ += n;
  return true;
}

template <class T>
bool TextReader::ReadFloating(T& value) {
  if (!open_ || failed_) return false;
  SkipWhitespace();
  const std::string_view word = PeekWord();
  const std::size_t n = FloatPrefix(word);
  T parsed{};
  if (n == 0 || !ConvertFloat(word.substr(0, n), parsed)) {
    Fail(word.empty() ? "unexpected end of file, a number was expected"
                      : "\"" + std::string(word) + "\" is not a number");
    return false;
  }
  // A limit of 0 or below turns the check off. A value past it is refused without moving the
  // position, and the message quotes the number and the text given to SetMagnitudeLimit.
  if (magnitudeLimit_ > 0.0 && std::fabs(static_cast<double>(parsed)) > magnitudeLimit_) {
    Fail(std::string(word.substr(0, n)) + " is beyond " + magnitudeWhy_);
    return false;
  }
  value = parsed;
  pos_ += n;
  return true;
}

bool TextReader::Read(float& value) { return ReadFloating(value); }
bool TextReader::Read(double& value) { return ReadFloating(value); }

bool TextReader::ReadWord(std::string& word) {
  if (!open_ || failed_) return false;
  SkipWhitespace();
  const std::string_view next = PeekWord();
  if (next.empty()) {
    Fail("unexpected end of file, a word was expected");
    return false;
  }
  word.assign(next);
  pos_ += next.size();
  return true;
}

// The word is trimmed first, so " 7 " parses, while any other text around the number refuses it.
bool ParseNumber(std::string_view word, int& value) { return ConvertInteger(Trim(word), value); }
bool ParseNumber(std::string_view word, double& value) { return ConvertFloat(Trim(word), value); }
bool ParseNumber(std::string_view word, float& value) { return ConvertFloat(Trim(word), value); }

bool ParseNumberField(std::string_view field, double& value) {
  field = Trim(field);
  const std::size_t n = FloatPrefix(field);
  // The number must end the field or be followed by a blank: "3.5 kg" gives 3.5, "3.5kg" false.
  if (n == 0 || (n < field.size() && !IsBlank(field[n]))) return false;
  return ConvertFloat(field.substr(0, n), value);
}

double LeadingDouble(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  double value = 0.0;
  const std::size_t n = FloatPrefix(text);
  // ConvertFloat writes only on success, so text with no number, or an out-of-range one ("1e999"),
  // gives 0; "12.5abc" gives 12.5.
  if (n > 0) ConvertFloat(text.substr(0, n), value);
  return value;
}

int LeadingInt(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  int value = 0;
  const std::size_t n = IntegerPrefix(text);
  // The same fallback: "42.7" gives 42, while "99999999999" and "abc" give 0.
  if (n > 0) ConvertInteger(text.substr(0, n), value);
  return value;
}

}  // namespace platform
