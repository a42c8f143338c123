// Whole runs whose results cannot all be written, or that are killed while
// they write them: every final name holds a complete file or nothing, a run
// that lost a result never exits 0 and names the file and the reason, and
// the results that could be written are those of a good run.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <utmp.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "whole_run_support.h"

namespace {

using namespace whole_run;

// The shortest sample; its .fat (25 KB) and layer modulus log (32 KB) are
// larger than 20 KB, its other results smaller.
constexpr const char* kSample = "flexible_mode1";
constexpr rlim_t kFileSizeLimit = 20000;

bool IsTemporary(const std::string& name) { return name.find(".partial-") != std::string::npos; }

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (IsTemporary(entry.path().filename().string())) found.push_back(entry.path().filename().string());
  }
  return found;
}

// Starts Velmo on the sample in `folder`, stdout and stderr into files
// beside the folder; with a file size limit when `sizeLimit` > 0.
pid_t StartVelmo(const fs::path& folder, rlim_t sizeLimit = 0) {
  return test_support::StartProgram(VELMO_EXE, std::string(kSample) + ".qrn", folder,
                                    folder.string() + ".out", folder.string() + ".err", sizeLimit);
}

int ExitCodeOf(pid_t pid) { return test_support::WaitForExit(pid); }

class ResultFilesRun : public ::testing::Test, public ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }

  fs::path Copy(const std::string& as) { return CopySample(kSample, as); }
  static fs::path Result(const fs::path& folder, const std::string& suffix) {
    return folder / (std::string(kSample) + suffix);
  }
  static fs::path Golden(const std::string& suffix) {
    return fs::path(SOURCE_ROOT) / "tests" / "golden" / kSample / (std::string(kSample) + suffix);
  }
  // The result is there and equals the golden copy byte for byte.
  static void ExpectGolden(const fs::path& folder, const std::string& suffix) {
    ASSERT_TRUE(fs::is_regular_file(Result(folder, suffix))) << suffix;
    EXPECT_EQ(ReadText(Result(folder, suffix)), ReadText(Golden(suffix))) << suffix;
  }
};

const char* const kGoldenSuffixes[] = {".fat", ".rut", "_Top_Down_Crack.out", "_Bottom_Up_Crack.out",
                                       "_AC_Refl_Crack_Crack.out"};

bool IsResultOrTemporary(const std::string& name) {
  if (IsTemporary(name)) return true;
  for (const char* suffix : kGoldenSuffixes) {
    if (name == std::string(kSample) + suffix) return true;
  }
  return false;
}

TEST_F(ResultFilesRun, AFullDiskLosesOnlyTheResultsThatDoNotFitAndExitsFour) {
  const fs::path folder = Copy("limited");
  EXPECT_EQ(ExitCodeOf(StartVelmo(folder, kFileSizeLimit)), 4);
  const std::string err = ReadText(folder.string() + ".err");
  // One line per lost file, with the system's reason.
  // Files go by their absolute path (the run was started in the folder).
  EXPECT_NE(err.find("Velmo: " + Result(fs::canonical(folder), ".fat").string() +
                     ": cannot be written: File too large\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(std::string(kSample) + "_modulus.tmp: cannot be written: File too large\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(Lines(err).size(), 2u) << err;
  EXPECT_FALSE(fs::exists(Result(folder, ".fat")));
  EXPECT_TRUE(Temporaries(folder).empty());
  // The cracking report takes the fatigue results from the run itself.
  for (const char* suffix : {".rut", "_Top_Down_Crack.out", "_Bottom_Up_Crack.out", "_AC_Refl_Crack_Crack.out"}) {
    ExpectGolden(folder, suffix);
  }
  EXPECT_TRUE(fs::is_regular_file(Result(folder, "_IRI_Fat_Info.txt")));
}

TEST_F(ResultFilesRun, AResultNameTakenByAFolderIsReportedAndTheOthersAreWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> taken;
  };
  const Case cases[] = {
      {"fatigue file", {".fat"}},
      {"rut file and a cracking output", {".rut", "_Top_Down_Crack.out"}},
      {"damage-depth table", {"_IRI_Fat_Info.txt"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Copy("taken" + std::to_string(n++));
    for (const std::string& suffix : c.taken) fs::create_directory(Result(folder, suffix));
    EXPECT_EQ(ExitCodeOf(StartVelmo(folder)), 4);
    const std::string err = ReadText(folder.string() + ".err");
    EXPECT_EQ(Lines(err).size(), c.taken.size()) << err;
    for (const std::string& suffix : c.taken) {
      EXPECT_NE(err.find("Velmo: " + Result(fs::canonical(folder), suffix).string() +
                         ": cannot be written: Is a directory\n"),
                std::string::npos)
          << err;
      EXPECT_TRUE(fs::is_directory(Result(folder, suffix)));
    }
    for (const char* suffix : kGoldenSuffixes) {
      const bool lost = std::find(c.taken.begin(), c.taken.end(), suffix) != c.taken.end();
      if (!lost) ExpectGolden(folder, suffix);
    }
    EXPECT_TRUE(Temporaries(folder).empty());
  }
}

TEST_F(ResultFilesRun, ResultsOfAnEarlierRunAreRemovedOnceTheInputsAreAccepted) {
  const fs::path folder = Copy("earlier");
  // Outputs that this project does not write, left by a run of another
  // version of it, and stale copies of those it writes.
  for (const char* suffix : {"_CTB_Refl_Crack_Crack.out", "_PCC_Refl_Crack_Crack.out", "_TensStrain.txt",
                             "_VertStrain.txt", ".fat", ".rut"}) {
    WriteText(Result(folder, suffix), "earlier run\n");
  }
  EXPECT_EQ(ExitCodeOf(StartVelmo(folder)), 0) << ReadText(folder.string() + ".err");
  for (const char* suffix : {"_CTB_Refl_Crack_Crack.out", "_PCC_Refl_Crack_Crack.out", "_TensStrain.txt",
                             "_VertStrain.txt"}) {
    EXPECT_FALSE(fs::exists(Result(folder, suffix))) << suffix;
  }
  for (const char* suffix : kGoldenSuffixes) ExpectGolden(folder, suffix);

  // Refused input: nothing is removed.
  WriteText(Result(folder, "_CTB_Refl_Crack_Crack.out"), "earlier run\n");
  EditLine(Result(folder, ".qrn"), 17, [](const std::string&) { return "x"; });
  EXPECT_EQ(ExitCodeOf(StartVelmo(folder)), 2);
  EXPECT_EQ(ReadText(Result(folder, "_CTB_Refl_Crack_Crack.out")), "earlier run\n");
}

TEST_F(ResultFilesRun, ATrafficFileNamedLikeAResultIsRefusedAndKept) {
  const fs::path folder = Copy("traffic");
  const std::string trafficName = std::string(kSample) + ".rut";
  fs::rename(folder / (std::string(kSample) + "_traffic.txt"), folder / trafficName);
  const std::string traffic = ReadText(folder / trafficName);
  EditLine(Result(folder, ".qrn"), 35, [&](const std::string&) { return trafficName; });
  EXPECT_EQ(ExitCodeOf(StartVelmo(folder)), 2);
  const std::string err = ReadText(folder.string() + ".err");
  EXPECT_EQ(err.rfind("Velmo: " + Result(fs::canonical(folder), ".qrn").string() +
                          ": line 35: the traffic file \"" + trafficName +
                          "\" is a file that the run writes",
                      0),
            0u)
      << err;
  EXPECT_EQ(ReadText(folder / trafficName), traffic);
}

TEST_F(ResultFilesRun, ARunKilledWhileItWritesItsResultsLeavesNoPartialFile) {
  // Killed the moment the k-th result file is created (a temporary, or a
  // final name that a writer would fill in place): at each stage of the end
  // of the run, the final names that exist hold complete results.
  const int killed = test_support::KillAtEachCreatedFile(
      [this](int k) { return Copy("killed" + std::to_string(k)); }, [](const fs::path& f) { return StartVelmo(f); },
      IsResultOrTemporary, [](const fs::path& folder, int status) {
        SCOPED_TRACE(folder.filename().string());
        // Ended by the signal, or finished by itself.
        EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGTERM : WEXITSTATUS(status) == 0);
        EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
        for (const char* suffix : kGoldenSuffixes) {
          if (fs::exists(Result(folder, suffix))) ExpectGolden(folder, suffix);
        }
      });
  EXPECT_GT(killed, 0);
}

TEST_F(ResultFilesRun, AnInterruptedRunOnATerminalGivesTheTerminalBack) {
  const fs::path folder = Copy("terminal");
  int terminal = -1;
  int runSide = -1;
  ASSERT_EQ(openpty(&terminal, &runSide, nullptr, nullptr, nullptr), 0);
  // The terminal's settings before the run starts: read in the child they
  // could already be the run's own.
  termios before {};
  ASSERT_EQ(tcgetattr(runSide, &before), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(terminal);
    if (login_tty(runSide) != 0 || chdir(folder.c_str()) != 0) _exit(127);
    const std::string project = std::string(kSample) + ".qrn";
    execl(VELMO_EXE, VELMO_EXE, project.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(runSide);
  // The first remaining-time line: the loop runs with the key poll on.
  std::string seen;
  while (seen.find("sec") == std::string::npos) {
    struct pollfd p {terminal, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 60000), 0) << seen;
    char buffer[256];
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  termios during {};
  ASSERT_EQ(tcgetattr(terminal, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  const int status = test_support::Terminate(pid);
  termios after {};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  close(terminal);
  if (WIFEXITED(status)) GTEST_SKIP() << "the run ended before the signal";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
}

}  // namespace
