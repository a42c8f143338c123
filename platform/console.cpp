#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/interrupt_cleanup.h"

namespace platform {

namespace {

struct termios savedMode;
volatile sig_atomic_t modeSaved = 0;

void RestoreTerminal() {
  if (modeSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

// Reads one byte if one is waiting within timeoutMs; -1 when none.
int ReadByte(int timeoutMs) {
  struct pollfd fd {STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0) return -1;
  unsigned char c = 0;
  if (read(STDIN_FILENO, &c, 1) != 1) return -1;
  return c;
}

}  // namespace

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void KeepRunningWhenOutputCloses() { signal(SIGPIPE, SIG_IGN); }

void PrintLine(const std::string& text) {
  if (!std::cout) return;  // failed once: the stream stays failed
  std::cout << text << '\n';
  std::cout.flush();
}

void PauseForEnter() {
  if (!StdinIsTerminal()) return;
  std::string ignored;
  std::getline(std::cin, ignored);
}

TerminalConsole::TerminalConsole() {
  // Only a terminal that this process owns in the foreground is switched.
  if (!StdinIsTerminal() || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
  if (tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
  modeSaved = 1;
  std::atexit(RestoreTerminal);
  SetTerminalRestore(RestoreTerminal);
  InstallInterruptCleanup();
  struct termios raw = savedMode;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) polling_ = true;
}

TerminalConsole::~TerminalConsole() { RestoreTerminal(); }

bool TerminalConsole::EscapePressed() {
  if (!polling_) return false;
  bool escape = false;
  for (int c = ReadByte(0); c >= 0; c = ReadByte(0)) {
    if (c != 0x1b) continue;
    // An arrow or function key sends ESC followed at once by '[' or 'O':
    // only a lone ESC is the Esc key.
    const int next = ReadByte(30);
    if (next < 0) {
      escape = true;
    } else {
      while (ReadByte(0) >= 0) {
      }
    }
  }
  return escape;
}

bool TerminalConsole::AskYesNo(const std::string& title, const std::string& question) {
  std::cout << title << ": " << question << " (y/n) ";
  std::cout.flush();
  for (;;) {
    const int c = ReadByte(-1);
    if (c < 0 || c == 0x04) break;  // end of input: No
    if (c == 'y' || c == 'Y') {
      std::cout << "y\n";
      return true;
    }
    if (c == 'n' || c == 'N') {
      std::cout << "n\n";
      return false;
    }
  }
  std::cout << '\n';
  return false;
}

}  // namespace platform
