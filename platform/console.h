// Console services of both programs: lines written and flushed at once (a
// progress line must show while the run goes on), a pause for Enter that
// happens only when standard input is a terminal (a batch run never hangs),
// and for the long analysis run an Esc poll and a Yes/No question.
//
// On a terminal, TerminalConsole puts standard input into non-canonical,
// no-echo mode for its lifetime and restores it when it ends, on any exit
// path including SIGINT/SIGTERM/SIGHUP (see interrupt_cleanup.h). When
// standard input is not a terminal there is no poll and no question.
#pragma once

#include <string>

namespace platform {

bool StdinIsTerminal();

// A standard output that closes while the program runs (the reader of its
// pipe ended, as `Velmo road.qrn | head -1` does) makes the writes to it fail
// instead of ending the process. Called first thing in main.
void KeepRunningWhenOutputCloses();

// Writes text + "\n" to standard output and flushes; once a write there has
// failed (a closed pipe), writes nothing more.
void PrintLine(const std::string& text);
// Waits for Enter only when standard input is a terminal.
void PauseForEnter();

// What the analysis loop needs of the console; tests inject their own.
class Console {
 public:
  virtual ~Console() = default;
  virtual void WriteLine(const std::string& text) { PrintLine(text); }
  // True when the Esc key was pressed since the last poll.
  virtual bool EscapePressed() { return false; }
  // Asks a yes/no question; true for Yes. End of input means No.
  virtual bool AskYesNo(const std::string& /*title*/, const std::string& /*question*/) {
    return false;
  }
};

// The real console. On a terminal in the foreground it enables the key poll
// for its lifetime; otherwise it is the inert base behaviour.
class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool EscapePressed() override;
  bool AskYesNo(const std::string& title, const std::string& question) override;

 private:
  bool polling_ = false;
};

}  // namespace platform
