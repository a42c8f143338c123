// The one error type that travels from library code up to a program's main.
// Library code never prints or exits: it throws RunError, and main alone
// prints "<program>: <file>: line <n>: <what>" and picks the exit code.
//
// The text of an error is made printable when it is built (PrintableText):
// a value quoted from a damaged file cannot act on the terminal, hide the
// line, or cut it short.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

enum class ErrorKind {
  InputRefused,     // missing, unreadable, malformed or out-of-range input
  NumericalLimit,   // the solver met one of its internal limits
  ModelCheckFailed, // a model check of the thermal cracking program failed
  Io,               // an output could not be written
};

// How a program names a file in its messages (for example by its absolute
// path); the name as given when null.
using FileNaming = std::string (*)(const std::string& path);

class RunError : public std::runtime_error {
 public:
  RunError(ErrorKind kind, std::string file, int line, const std::string& what);

  ErrorKind kind() const { return kind_; }
  const std::string& file() const { return file_; }
  int line() const { return line_; }  // 0 when not known

  // "<file>: line <n>: <what>", leaving out what is not known; the file
  // named by `naming`, printable.
  std::string Describe(FileNaming naming = nullptr) const;

 private:
  ErrorKind kind_;
  std::string file_;
  int line_;
};

// Shorthand for the common case: input refused, file and line known.
[[noreturn]] void RefuseInput(const std::string& file, int line, const std::string& what);

// The text with every byte that a terminal would not show as a visible
// character written as an escape: \0, \t, \r, \n, \xNN for the other
// control bytes, for bytes that are no UTF-8, and for the UTF-8 of
// characters that show nothing or reorder the line (a byte-order mark,
// zero-width and direction marks, C1 controls). A backslash stays as it is
// (paths may use it). Visible UTF-8 passes unchanged.
std::string PrintableText(std::string_view text);

}  // namespace platform
