// The one error type that travels from library code up to a program's main.
// Library code never prints or exits: it throws RunError, and main alone
// prints "<program>: <file>: line <n>: <what>" and picks the exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

enum class ErrorKind {
  InputRefused,     // missing, unreadable, malformed or out-of-range input
  NumericalLimit,   // the solver met one of its internal limits
  ModelCheckFailed, // a model check of the thermal cracking program failed
  Io,               // an output could not be written
};

class RunError : public std::runtime_error {
 public:
  RunError(ErrorKind kind, std::string file, int line, const std::string& what)
      : std::runtime_error(what), kind_(kind), file_(std::move(file)), line_(line) {}

  ErrorKind kind() const { return kind_; }
  const std::string& file() const { return file_; }
  int line() const { return line_; }  // 0 when not known

  // "<file>: line <n>: <what>", leaving out what is not known.
  std::string Describe() const;

 private:
  ErrorKind kind_;
  std::string file_;
  int line_;
};

// Shorthand for the common case: input refused, file and line known.
[[noreturn]] void RefuseInput(const std::string& file, int line, const std::string& what);

}  // namespace platform
