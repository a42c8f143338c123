// Whole runs of the program on copies of the flexible sample project with
// one climate or traffic input broken: each must end with exit code 2 and a
// one-line message naming the file (and the line where it is known).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "input_files_fixture.h"
#include "project_fixture.h"

namespace fs = std::filesystem;
using project_fixture::ReadAll;
using project_fixture::SampleCopy;
using project_fixture::WriteAll;

namespace {

// Runs Velmo inside folder (the load-group sample names its traffic file
// relative to the current folder); stderr into *err.
int RunIn(const fs::path& folder, const std::string& project, std::string* err) {
  const fs::path errFile = folder / "stderr.txt";
  // The shell changes into the folder first because the load-group project names its traffic file
  // relative to the current folder; stdin comes from /dev/null and stdout is thrown away, so only
  // stderr reaches errFile.
  const std::string cmd = "cd '" + folder.string() + "' && " + VELMO_EXE + " " + project +
                          " </dev/null >/dev/null 2>'" + errFile.string() + "'";
  // std::system returns a wait status, not the exit code, so it has to be unpacked below.
  const int status = std::system(cmd.c_str());
  *err = ReadAll(errFile);
  // A run that did not exit normally, for example one ended by a signal, reports -1, which none of
  // the expected codes 0 or 2 match.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path CopyOfLoadGroupSample(const std::string& name) {
  // Copies the whole load-group sample into a fresh directory and overwrites anything of the same
  // name already there, so a rerun starts from the sample's own files.
  const fs::path dir = input_files::FreshDir(name);
  fs::copy(input_files::SampleDir("flexible_mode1"), dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return dir;
}

// Only the first occurrence of from is replaced; if it is absent the assertion fails the test and
// returns from this helper before anything is written, so a sample whose text has changed cannot
// leave the input silently intact.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadAll(file);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << file << ": " << from;
  text.replace(at, from.size(), to);
  WriteAll(file, text);
}

// Keeps the first n lines of a file.
void KeepLines(const fs::path& file, int n) {
  // A file shorter than n lines keeps all its lines, and every kept line ends with a newline even
  // if the original last line did not.
  std::istringstream in(ReadAll(file));
  std::string line, out;
  for (int i = 0; i < n && std::getline(in, line); ++i) out += line + "\n";
  WriteAll(file, out);
}

}  // namespace

// Both unbroken samples must exit 0, so the exit code 2 seen in the other tests comes from the
// single break each case makes.
TEST(ClimateAndTrafficRun, IntactSamplesGetPastTheirInputs) {
  std::string err;
  const SampleCopy flexible("climate_traffic_ok");
  EXPECT_EQ(project_fixture::RunVelmo(flexible.ProjectPath(), err), 0) << err;
  const fs::path mode1 = CopyOfLoadGroupSample("run_ok_mode1");
  EXPECT_EQ(RunIn(mode1, "flexible_mode1.qrn", &err), 0) << err;
}

TEST(ClimateAndTrafficRun, BrokenInputsEndWithExitTwoNamingFileAndLine) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> breakIt;
    const char* file;     // named in the message
    const char* message;  // part of the message; "line" is checked as well when lined
    // True when the message must also carry ": line ", because the reader knows where in the file
    // it failed.
    bool lined;
  };
  const Case cases[] = {
      {"missing _space.dat", [](const fs::path& d) { fs::remove(d / "flexible_space.dat"); },
       "flexible_space.dat", "cannot be opened", false},
      {"missing _fatigue.dat", [](const fs::path& d) { fs::remove(d / "flexible_fatigue.dat"); },
       "flexible_fatigue.dat", "cannot be opened", false},
      {"_fatigue.dat without its # line",
       [](const fs::path& d) { Replace(d / "flexible_fatigue.dat", "#\n51.6,Mean annual air temperature (F)\n", ""); },
       "flexible_fatigue.dat", "'#'", true},
      {"node in a fifth layer",
       [](const fs::path& d) { Replace(d / "flexible_space.dat", "13,4,54.0", "13,5,54.0"); },
       "flexible_space.dat", "outside the project's layers", true},
      {"climate ends before the analysis",
       [](const fs::path& d) { Replace(d / "flexible_space.dat", "252,Number", "200,Number"); },
       "flexible_space.dat", "the analysis needs 244", true},
      {"malformed .tst record",
       [](const fs::path& d) { Replace(d / "flexible.tst", "2025090412 6.45", "2025090412 x6.45"); },
       "flexible.tst", "is not a number", true},
      {"design life over 50 years",
       [](const fs::path& d) { Replace(d / "flexible_GeneralOutput.csv", "1,20,", "1,51,"); },
       "flexible_GeneralOutput.csv", "612 months", true},
      {"tire pressure 0",
       [](const fs::path& d) { Replace(d / "flexible_GeneralOutput.csv", ",120,", ",0,"); },
       "flexible_GeneralOutput.csv", "tire pressure", true},
      {"tandem file short of months",
       [](const fs::path& d) { KeepLines(d / "flexible_TandemAxleOutput.csv", 100); },
       "flexible_TandemAxleOutput.csv", "unexpected end of file", true},
      {"negative daily count",
       [](const fs::path& d) { Replace(d / "flexible_SingleAxleOutput.csv", "\n5,1,", "\n5,1,-"); },
       "flexible_SingleAxleOutput.csv", "negative axle count", true},
      {"missing quad file", [](const fs::path& d) { fs::remove(d / "flexible_QuadAxleOutput.csv"); },
       "flexible_QuadAxleOutput.csv", "cannot be opened", false},
  };
  for (const Case& c : cases) {
    // A fresh copy for every case, so each case breaks exactly one input and no earlier break
    // carries over.
    const SampleCopy copy("climate_traffic_bad");
    c.breakIt(copy.dir());
    std::string err;
    EXPECT_EQ(project_fixture::RunVelmo(copy.ProjectPath(), err), 2) << c.name << ": " << err;
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the program's name.
    EXPECT_EQ(err.rfind("Velmo: ", 0), 0u) << c.name << ": " << err;
    EXPECT_NE(err.find(c.file), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    if (c.lined) {
      EXPECT_NE(err.find(": line "), std::string::npos) << c.name << ": " << err;
    }
    // The first newline must be the last character: exactly one line, and that line is terminated.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << c.name << ": one line only: " << err;
  }
}

TEST(ClimateAndTrafficRun, LoadGroupTrafficFileThatIsNoFileIsRefused) {
  const fs::path dir = CopyOfLoadGroupSample("run_bad_mode1");
  // First a traffic name that exists nowhere, then below a name that is a directory; both must be
  // refused with exit 2 and the name in the message.
  Replace(dir / "flexible_mode1.qrn", "flexible_mode1_traffic.txt", "no_such_traffic.txt");
  std::string err;
  EXPECT_EQ(RunIn(dir, "flexible_mode1.qrn", &err), 2) << err;
  EXPECT_NE(err.find("no_such_traffic.txt"), std::string::npos) << err;

  fs::create_directories(dir / "a_folder");
  // The search text is no_such_traffic.txt because the first Replace already put that name into
  // the project file.
  Replace(dir / "flexible_mode1.qrn", "no_such_traffic.txt", "a_folder");
  EXPECT_EQ(RunIn(dir, "flexible_mode1.qrn", &err), 2) << err;
  EXPECT_NE(err.find("a_folder"), std::string::npos) << err;
}
