// Sequential reader of a whole text input: whitespace-separated tokens and
// whole lines mixed, as the project's input files are laid out.
//
// - Lines end in LF or CRLF; a CR before the LF is never part of a line. A
//   UTF-8 byte-order mark at the start of a file is skipped.
// - A line longer than the reader's line limit is an error (RunError naming
//   file and line), never a silent truncation.
// - A token read converts the next whitespace-separated word and assigns the
//   field only when the conversion succeeds; a failed read leaves the field
//   unchanged and puts the reader in a failed state, in which every later
//   token read fails too (so a reader can parse a whole record and the
//   caller refuses the input once, naming the line of the first failure).
// - Text, "nan", "inf", hexadecimal and numbers beyond the range of the type
//   fail like any other word that is not a number. A caller may also set a
//   magnitude limit: a finite number beyond it fails the same way.
// - Numbers are read like a C++ stream reads them: a read stops at the first
//   character that cannot belong to the number and leaves the rest of the
//   word for the next read ("1.5in"). A whole-number read refuses a word that
//   goes on as a decimal number ("12.75", "1e3"), which a stream would split
//   into two values.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

namespace platform {

// Largest magnitude of a number in either program's inputs. Moduli and
// strengths lie below 1e8 psi, traffic counts below 1e9, compliances near
// 1e-7 1/psi, times below 1e4 s: beyond 1e12 a value is a typing error, and
// the models' powers and exponentials of it overflow or vanish without a trace.
inline constexpr double kLargestInputMagnitude = 1.0e12;

// The same test for a number parsed other than by a limited TextReader:
// false for NaN, infinities and finite values beyond the ceiling.
inline bool IsPlausibleMagnitude(double value) {
  return std::isfinite(value) && std::fabs(value) <= kLargestInputMagnitude;
}

// The ceiling as messages write it ("1e+12"), so they follow the constant.
std::string LargestInputMagnitudeText();

class TextReader {
 public:
  static constexpr int kDefaultLineLimit = 1023;

  TextReader() = default;

  // Opens a regular file ('/' or '\' separators). False when it cannot be
  // read; the reader is then closed and every read fails.
  bool Open(const std::string& path, int lineLimit = kDefaultLineLimit);
  // A reader over text held in memory (tests, and files read once already).
  static TextReader FromText(std::string text, std::string name,
                             int lineLimit = kDefaultLineLimit);

  // Numbers of magnitude above `limit` fail like text, with `why` in the
  // reason (what makes them impossible). Integers are not limited.
  void SetMagnitudeLimit(double limit, std::string why);

  bool isOpen() const { return open_; }
  void Close();
  const std::string& name() const { return name_; }

  // True once a token read or a required line failed.
  bool failed() const { return failed_; }
  // Line (1-based) of the first failure; the current line when none.
  int failureLine() const { return failed_ ? failureLine_ : line_; }
  const std::string& failureReason() const { return failureReason_; }
  // Throws RunError(InputRefused) naming the first failure, when there was one.
  void ThrowIfFailed() const;

  // True when nothing but whitespace is left.
  bool AtEnd();
  // Line number (1-based) of the cursor.
  int line() const { return line_; }

  // Rest of the current line, line end consumed, CR stripped. False at the
  // end of the input (no character and no line end left) or when failed.
  bool ReadLine(std::string& text);
  // Discards the rest of the current line, line end included. False at the
  // end of the input or when failed (the reader then counts as failed).
  bool SkipLine();
  // SkipLine `count` times; false (and failed) when the input ends first.
  bool SkipLines(int count);

  bool Read(int& value);
  bool Read(float& value);
  bool Read(double& value);
  // The next whitespace-separated word.
  bool ReadWord(std::string& word);

  // Marks the reader failed at the current line with a reason (used by
  // callers that check what they read).
  void Fail(const std::string& reason);

 private:
  template <class T>
  bool ReadFloating(T& value);
  void SkipWhitespace();
  std::string_view PeekWord() const;

  std::string name_;
  std::string text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int lineLimit_ = kDefaultLineLimit;
  bool open_ = false;
  bool failed_ = false;
  double magnitudeLimit_ = 0.0;  // 0: none
  std::string magnitudeWhy_;
  int failureLine_ = 0;
  std::string failureReason_;
};

// Converts a whole word (surrounding blanks allowed) to a number; false when
// the word is not entirely a number. The value is assigned only on success.
bool ParseNumber(std::string_view word, int& value);
bool ParseNumber(std::string_view word, double& value);
bool ParseNumber(std::string_view word, float& value);

// A field of a comma-separated line as a number: the number alone or
// followed by a blank and more text (a unit, " -1.15 psi"), blanks around it
// allowed. False (value unchanged) for text, an empty or blank field, "nan",
// "inf", hexadecimal, or a number run into letters ("3.8O").
bool ParseNumberField(std::string_view field, double& value);

// The leading number of a text, as the C library's atof/atoi read it
// (leading blanks skipped, 0 when there is none).
double LeadingDouble(std::string_view text);
int LeadingInt(std::string_view text);

}  // namespace platform
