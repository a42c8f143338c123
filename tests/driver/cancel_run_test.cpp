// Cancelling a run with Esc on a terminal, and the absence of any key poll
// when standard input is not a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSample = "flexible_mode1";  // the shortest sample run

fs::path CopySample(const std::string& tag) {
  const fs::path dir = fs::temp_directory_path() / ("velmo_cancel_" + tag + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::copy(fs::path(SOURCE_ROOT) / "examples" / kSample, dir, fs::copy_options::recursive);
  return dir;
}

// Reads from the terminal until `text` appears or the time runs out.
bool WaitFor(int fd, std::string& seen, const std::string& text, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    struct pollfd p {fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return seen.find(text) != std::string::npos;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Runs Velmo on a terminal, presses Esc after the first progress line and
// answers the question with `answer`. Returns the exit code.
int RunAndCancel(const fs::path& dir, char answer, std::string& seen) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const std::string project = std::string(kSample) + ".qrn";
    execl(VELMO_EXE, VELMO_EXE, project.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_TRUE(WaitFor(master, seen, "sec", 120));
  const char esc = 0x1b;
  EXPECT_EQ(write(master, &esc, 1), 1);
  EXPECT_TRUE(WaitFor(master, seen, "Are you sure you want to quit ?", 120)) << seen;
  EXPECT_EQ(write(master, &answer, 1), 1);
  // Drain the terminal until the program ends.
  std::string rest;
  WaitFor(master, rest, "\x04never", answer == 'y' ? 10 : 300);
  seen += rest;
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CancelRun, EscThenYesEndsAtOnceWithExitZeroAndNoResults) {
  const fs::path dir = CopySample("yes");
  std::string seen;
  EXPECT_EQ(RunAndCancel(dir, 'y', seen), 0);
  EXPECT_FALSE(fs::exists(dir / (std::string(kSample) + ".fat")));
  EXPECT_FALSE(fs::exists(dir / (std::string(kSample) + ".rut")));
  EXPECT_TRUE(fs::exists(dir / (std::string(kSample) + "progress.tmp")));
  fs::remove_all(dir);
}

TEST(CancelRun, EscThenNoGoesOnToTheEnd) {
  const fs::path dir = CopySample("no");
  std::string seen;
  EXPECT_EQ(RunAndCancel(dir, 'n', seen), 0);
  EXPECT_TRUE(fs::exists(dir / (std::string(kSample) + ".fat")));
  EXPECT_NE(seen.find("00h 00min 00sec"), std::string::npos);
  fs::remove_all(dir);
}

TEST(CancelRun, AnEscByteOnAPipeIsNoKeyPress) {
  const fs::path dir = CopySample("pipe");
  const std::string cmd = "cd '" + dir.string() + "' && printf '\\033y' | timeout 300 " + VELMO_EXE +
                          " " + kSample + ".qrn >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(dir / (std::string(kSample) + ".fat")));
  fs::remove_all(dir);
}
