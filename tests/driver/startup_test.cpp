/*
 * Checks startup of the Velmo program: the table of wander offsets, the version file written
 * beside a project, and the exit codes of the built executable when it is given bad arguments. The
 * executable named by VELMO_EXE runs through the shell with stdin empty, stdout discarded and
 * stderr caught in a file. Each test works in its own temporary folder, named after the test and
 * this process's id.
 */
#include "driver/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/run_error.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id in the name keeps test processes that run at the same time apart. Removing the
// folder first clears anything an earlier run left, so every test starts from an empty folder.
fs::path FreshDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("velmo_startup_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

int RunVelmo(const std::string& args, std::string* err = nullptr) {
  const std::string errFile =
      (fs::temp_directory_path() / ("velmo_startup_err_" + std::to_string(getpid()))).string();
  // The stderr file is named by process id only, and the 2> redirection truncates it, so each call
  // overwrites the last call's text and err holds only this call's output.
  const std::string cmd = std::string(VELMO_EXE) + " " + args + " </dev/null >/dev/null 2>" + errFile;
  const int status = std::system(cmd.c_str());
  if (err) *err = ReadAll(errFile);
  // A child ended by a signal, not by an exit, gives -1, which no test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(WanderOffsets, SymmetricPairsOfTheListedQuantiles) {
  const auto w = velmo::WanderOffsets();
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[2], 1.9807521);
  EXPECT_EQ(w[20], 0.11964858);
  for (int i = 0; i < 10; ++i) {
    // Entry 0 is the wheel path; entries 1 and 2, then 3 and 4 and so on, are a negative and a
    // positive offset of equal size.
    EXPECT_EQ(w[1 + 2 * i], -w[2 + 2 * i]);
    // Each is the quantile of 1 - (2i+1)/42; the stored constants differ
    // from the exact quantiles by up to 1.5e-6 in z.
    const double z = w[2 + 2 * i];
    // The upper tail of z. For i = 0 it must be 1/42, about 0.0238, which z = 1.9807521 gives; for
    // i = 9 it is 19/42, about 0.452, at z = 0.11964858.
    const double upperTail = 0.5 * std::erfc(z / std::sqrt(2.0));
    constexpr double kStoredDigits = 1e-6;  // 1.5e-6 in z moves a tail of at most 0.5 by under 1e-6
    EXPECT_NEAR(upperTail, (2.0 * i + 1.0) / 42.0, kStoredDigits);
    if (i > 0) {
      // A larger i means a larger tail, so the positive offsets must fall strictly from w[2] down
      // to w[20].
      EXPECT_LT(z, w[2 * i]);
    }
  }
}

TEST(VersionFile, HoldsTheNineTextsByteForByte) {
  const fs::path dir = FreshDir("version");
  // Commit reports whether the file was written; the file's name is the given base with
  // VersionVelmo.txt appended.
  ASSERT_TRUE(velmo::PrepareVersionFile((dir / "road").string())->Commit());
  const std::string text = ReadAll(dir / "roadVersionVelmo.txt");
  EXPECT_EQ(text, velmo::VersionFileText());
  // rfind starting at position 0 can only match at the start, so this is a starts-with check.
  EXPECT_EQ(text.rfind("VERSION=16 DATE=06/18/2014 AUTHOR=ZEMKAR\n16-Fixed reflection", 0), 0u);
  EXPECT_NE(text.find(".\n Fixed error in reflective cracking (AC over JPCP set CTB cracking to zero.\n"),
            std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
  fs::remove_all(dir);
}

TEST(VelmoProgram, ExitsSevenWhenTheVersionFileCannotBeCreated) {
  // The folder does not exist, so the version file beside the project cannot be created, and that
  // failure gives exit code 7.
  EXPECT_EQ(RunVelmo("/nonexistent_folder_xyz/road.qrn"), 7);
}

TEST(VelmoProgram, RefusesBadPathsWithExitTwoBeforeWritingAnything) {
  const fs::path dir = FreshDir("badpath");
  std::string err;
  // With no argument at all, stderr carries a usage line.
  EXPECT_EQ(RunVelmo("", &err), 2);
  EXPECT_NE(err.find("usage"), std::string::npos);
  // A path that does not end in .qrn is refused, and the message starts with the program's prefix.
  EXPECT_EQ(RunVelmo((dir / "road.txt").string(), &err), 2);
  EXPECT_EQ(err.rfind("Velmo: ", 0), 0u);
  fs::create_directories(dir / "a.qrn");
  EXPECT_EQ(RunVelmo((dir / "a.qrn" / "road.qrn").string()), 2);
  // A .qrn file inside a folder whose own name ends in .qrn is refused, and nothing is written
  // into that folder.
  EXPECT_TRUE(fs::is_empty(dir / "a.qrn"));
  EXPECT_EQ(RunVelmo((dir / "a.qrn").string()), 2);  // a folder, not a project file
  EXPECT_FALSE(fs::exists(dir / "roadVersionVelmo.txt"));
  EXPECT_FALSE(fs::exists(dir / "aVersionVelmo.txt"));
  fs::remove_all(dir);
}

