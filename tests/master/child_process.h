// Runs a piece of code in a child process with a chosen standard input and
// its standard output captured, so that a routine that might wait for Enter
// can be tested without hanging the test run: the child is killed by an
// alarm after a few seconds.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace master_test {

enum class StdinKind {
  Closed,     // descriptor 0 closed
  EmptyPipe,  // a pipe that stays open and never delivers a byte
};

struct ChildOutcome {
  bool exitedNormally = false;  // false when killed (e.g. by the alarm)
  int exitCode = -1;
  std::string output;  // standard output of the child
};

inline ChildOutcome RunInChild(StdinKind stdinKind, const std::function<void()>& body) {
  ChildOutcome outcome;
  int out[2];
  int in[2];
  if (pipe(out) != 0 || pipe(in) != 0) return outcome;
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (stdinKind == StdinKind::Closed) {
      close(STDIN_FILENO);
    } else {
      dup2(in[0], STDIN_FILENO);
    }
    close(in[0]);
    close(in[1]);
    body();
    std::cout.flush();
    std::fflush(nullptr);
    _exit(0);
  }
  close(out[1]);
  close(in[0]);  // the write end in[1] stays open until the child is done
  char buffer[4096];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) outcome.output.append(buffer, got);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(in[1]);
  outcome.exitedNormally = WIFEXITED(status);
  if (outcome.exitedNormally) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

}  // namespace master_test
