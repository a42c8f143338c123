// Runs of a program in a child process that a test can limit and watch:
// a file size limit (writes past it fail as on a full disk), a memory limit,
// its own command line, environment and standard output, and a watch on
// the files the run creates, so that a test can kill it the moment a result
// file appears.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// How a program is started for a test: its command line and folder, where
// its output goes, and the limits it runs under.
struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  std::filesystem::path folder;
  // Files for standard output and error ("" for /dev/null); a descriptor
  // of the test's own (>= 0) takes the place of the output file.
  std::string outPath, errPath;
  int outDescriptor = -1;
  // With a size limit > 0 the child may write files of at most that many
  // bytes (SIGXFSZ ignored: the write fails with "File too large").
  rlim_t fileSizeLimit = 0;
  // With an address-space limit > 0 (bytes) memory runs out past it.
  rlim_t addressSpaceLimit = 0;
  // Set in the child's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // The child is ended by SIGALRM after this long (a hang fails the test).
  unsigned secondsAllowed = 300;
};

// Starts the program of `launch` in its folder, standard input /dev/null,
// SIGPIPE with its default action (as a shell starts it).
inline pid_t StartProgram(const Launch& launch) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(launch.folder.c_str()) != 0) _exit(127);
  auto openOutput = [](const std::string& path) {
    return path.empty() ? open("/dev/null", O_WRONLY) : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  };
  dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
  dup2(launch.outDescriptor >= 0 ? launch.outDescriptor : openOutput(launch.outPath), STDOUT_FILENO);
  dup2(openOutput(launch.errPath), STDERR_FILENO);
  signal(SIGPIPE, SIG_DFL);
  if (launch.fileSizeLimit > 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (launch.addressSpaceLimit > 0) {
    const rlimit limit{launch.addressSpaceLimit, launch.addressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
  }
  for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
  for (const std::string& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  alarm(launch.secondsAllowed);
  execv(launch.program.c_str(), argv.data());
  _exit(127);
}

// Starts `program argument` in `folder`: standard input /dev/null, standard
// output and error into the files named (or /dev/null for an empty name).
// With `fileSizeLimit` > 0 the child may write files of at most that many
// bytes (SIGXFSZ ignored: the write fails with "File too large").
inline pid_t StartProgram(const std::string& program, const std::string& argument,
                          const std::filesystem::path& folder, const std::string& outPath,
                          const std::string& errPath, rlim_t fileSizeLimit = 0) {
  Launch launch;
  launch.program = program;
  launch.arguments = {argument};
  launch.folder = folder;
  launch.outPath = outPath;
  launch.errPath = errPath;
  launch.fileSizeLimit = fileSizeLimit;
  return StartProgram(launch);
}

// Exit code of a child, -1 when a signal ended it.
inline int WaitForExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends a child with SIGTERM; returns its wait status.
inline int Terminate(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// A watch on the files created in a folder (set up before the run starts).
class CreationWatch {
 public:
  explicit CreationWatch(const std::filesystem::path& folder) : fd_(inotify_init1(IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~CreationWatch() {
    if (fd_ >= 0) close(fd_);
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Waits until `count` files whose names `counts` accepts have been
  // created, or until the child `pid` ends (its wait status in `status`).
  // True when the count was reached while the child still ran.
  bool WaitForCreated(int count, pid_t pid, int& status,
                      const std::function<bool(const std::string&)>& counts) {
    while (created_ < count) {
      struct pollfd p {fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) {
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        continue;
      }
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && counts(event->name)) ++created_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return true;
  }

 private:
  int fd_;
  int created_ = 0;
};

// Runs a program once for each k = 1, 2, ..., in a folder of its own
// (`prepare(k)` makes it, `start(folder)` starts the run), and ends it with
// SIGTERM the moment the k-th file that `counts` accepts is created;
// `check(folder, status)` then looks at what is left. Stops after the first
// run that ends by itself before its k-th file (`check` sees it too, with
// its exit status). Returns how many runs the signal ended.
inline int KillAtEachCreatedFile(
    const std::function<std::filesystem::path(int)>& prepare,
    const std::function<pid_t(const std::filesystem::path&)>& start,
    const std::function<bool(const std::string&)>& counts,
    const std::function<void(const std::filesystem::path&, int)>& check) {
  int killed = 0;
  for (int k = 1;; ++k) {
    const std::filesystem::path folder = prepare(k);
    CreationWatch watch(folder);
    if (!watch.ok()) return killed;
    const pid_t pid = start(folder);
    int status = 0;
    const bool reached = watch.WaitForCreated(k, pid, status, counts);
    if (reached) status = Terminate(pid);
    if (WIFSIGNALED(status)) ++killed;
    check(folder, status);
    if (!reached) return killed;
  }
}

}  // namespace test_support
