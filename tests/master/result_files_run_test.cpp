// Whole runs of master whose results cannot all be written, whose names
// clash, that share a folder or that are killed while they write: a result
// is complete or absent, a run that lost one never exits 0, and the names
// are checked before anything is created or emptied.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

const char* const kInputs[] = {"INPUTMC.PRM", "CREEP.DAT", "DATA.IN", "HOURTEMP.DAT"};
const char* const kGolden[] = {"COMPLY.IN", "MODULUS.OUT", "CRACK.OUT"};

bool IsTemporary(const std::string& name) { return name.find(".partial-") != std::string::npos; }

class MasterResults : public master_test::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    CopySample(dir_);
  }

  static void CopySample(const fs::path& to) {
    fs::create_directories(to);
    for (const char* name : kInputs) {
      fs::copy_file(fs::path(SOURCE_ROOT) / "examples" / "master" / name, to / name,
                    fs::copy_options::overwrite_existing);
    }
  }

  // Starts master in `folder` on its INPUTMC.PRM, with a file size limit
  // when `sizeLimit` > 0; stderr goes to `folder`.err.
  static pid_t Start(const fs::path& folder, rlim_t sizeLimit = 0) {
    return test_support::StartProgram(MASTER_EXE, "INPUTMC.PRM", folder, "", folder.string() + ".err",
                                      sizeLimit);
  }
  static int Wait(pid_t pid) { return test_support::WaitForExit(pid); }
  std::string Err() const { return ReadFile(dir_.string() + ".err"); }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : Entries(folder)) {
      if (IsTemporary(name)) found.push_back(name);
    }
    return found;
  }
  static void ExpectGolden(const fs::path& folder, const std::string& name) {
    ASSERT_TRUE(fs::is_regular_file(folder / name)) << name;
    EXPECT_EQ(ReadFile(folder / name), ReadFile(fs::path(SOURCE_ROOT) / "tests/golden/master" / name)) << name;
  }

  void TearDown() override {
    fs::remove(dir_.string() + ".err");
    ScratchFolder::TearDown();
  }
};

TEST_F(MasterResults, AResultThatDoesNotFitIsReportedAndTheOthersAreComplete) {
  // STRAIN.OUT (about 1 MB) is larger than the limit, every other file smaller.
  EXPECT_EQ(Wait(Start(dir_, 100000)), 2);
  const std::string err = Err();
  EXPECT_EQ(err, "master: ./STRAIN.OUT: cannot be written: File too large\n");
  EXPECT_FALSE(fs::exists(dir_ / "STRAIN.OUT"));
  for (const char* name : kGolden) ExpectGolden(dir_, name);
  EXPECT_EQ(Temporaries(dir_), std::vector<std::string>{});
}

TEST_F(MasterResults, AByteOrderMarkAtTheStartOfEveryInputChangesNoResult) {
  // Editors on Windows begin a UTF-8 file with one; the hourly file's first
  // record is its hour and node count.
  for (const char* name : kInputs) {
    const std::string text = ReadFile(dir_ / name);
    std::ofstream(dir_ / name, std::ios::binary) << "\xEF\xBB\xBF" << text;
  }
  EXPECT_EQ(Wait(Start(dir_)), 0) << Err();
  for (const char* name : kGolden) ExpectGolden(dir_, name);
}

TEST_F(MasterResults, OutputNamesAreCheckedBeforeAnythingIsCreatedOrEmptied) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"relaxation modulus file taken by a folder",
       [](const fs::path& d) { fs::create_directory(d / "MODULUS.OUT"); },
       "./MODULUS.OUT: the relaxation modulus file cannot be written: the name is a folder"},
      {"cracking output taken by a folder", [](const fs::path& d) { fs::create_directory(d / "CRACK.OUT"); },
       "./CRACK.OUT: the cracking output cannot be written: the name is a folder"},
      {"compliance file taken by a folder", [](const fs::path& d) { fs::create_directory(d / "COMPLY.IN"); },
       "./COMPLY.IN: the compliance parameter file cannot be written: the name is a folder"},
      {"warning log taken by a folder",
       [](const fs::path& d) { fs::create_directory(d / "MASTER~WARNING.LOG"); },
       "./MASTER~WARNING.LOG: the warning log cannot be written: the name is a folder"},
      {"cracking output named like the creep data",
       [](const fs::path& d) {
         std::string data = ReadFile(d / "DATA.IN");
         data.replace(data.find("CRACK.OUT"), 9, "CREEP.DAT");
         std::ofstream(d / "DATA.IN", std::ios::binary) << data;
       },
       "./CREEP.DAT: the cracking output would replace the creep data file ./CREEP.DAT"},
      // The message of a bad test duration goes to the warning log, but
      // only once the output names are known to be sound.
      {"bad test duration and the cracking output taken by a folder",
       [](const fs::path& d) {
         std::string parameters = ReadFile(d / "INPUTMC.PRM");
         parameters.replace(parameters.find("\n100\n"), 5, "\n500\n");
         std::ofstream(d / "INPUTMC.PRM", std::ios::binary) << parameters;
         fs::create_directory(d / "CRACK.OUT");
       },
       "./CRACK.OUT: the cracking output cannot be written: the name is a folder"},
      // A path typed where the 12-character name belongs: nothing of the run
      // could be kept, so nothing is computed.
      {"unrelaxed-strain output in a folder that does not exist",
       [](const fs::path& d) {
         std::string data = ReadFile(d / "DATA.IN");
         data.replace(data.find("STRAIN.OUT  "), 12, "C:\\MixData\\M");
         std::ofstream(d / "DATA.IN", std::ios::binary) << data;
       },
       "./C:\\MixData\\M: the unrelaxed-strain output cannot be written: the folder ./C:\\MixData\\ does "
       "not exist"},
      {"cracking output a link to the temperature file",
       [](const fs::path& d) { fs::create_symlink("HOURTEMP.DAT", d / "CRACK.OUT"); },
       "./CRACK.OUT: the cracking output would replace the hourly temperature file ./HOURTEMP.DAT"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / ("case" + std::to_string(n++));
    CopySample(folder);
    // Results of an earlier run stay as they are.
    std::ofstream(folder / "STRAIN.OUT") << "earlier run\n";
    c.spoil(folder);
    const std::vector<std::string> before = Entries(folder);
    EXPECT_EQ(Wait(Start(folder)), 2);
    EXPECT_EQ(ReadFile(folder.string() + ".err"), std::string("master: ") + c.message + "\n");
    EXPECT_EQ(Entries(folder), before);
    EXPECT_EQ(ReadFile(folder / "STRAIN.OUT"), "earlier run\n");
    fs::remove(folder.string() + ".err");
  }
}

TEST_F(MasterResults, TwoRunsInOneFolderEachLeaveCompleteResults) {
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    const pid_t first = Start(dir_);
    const pid_t second = Start(dir_);
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Wait(second), 0);
    for (const char* name : kGolden) ExpectGolden(dir_, name);
    EXPECT_GT(fs::file_size(dir_ / "STRAIN.OUT"), 900000u);
    EXPECT_EQ(Temporaries(dir_), std::vector<std::string>{});
  }
}

TEST_F(MasterResults, ARunKilledWhileItWritesItsResultsLeavesNoPartialFile) {
  const fs::path reference = dir_ / "reference";
  CopySample(reference);
  ASSERT_EQ(Wait(Start(reference)), 0);
  const std::string strain = ReadFile(reference / "STRAIN.OUT");
  const int killed = test_support::KillAtEachCreatedFile(
      [this](int k) {
        const fs::path folder = dir_ / ("killed" + std::to_string(k));
        CopySample(folder);
        return folder;
      },
      [](const fs::path& folder) { return Start(folder); },
      // A temporary, or a result name that a writer would fill in place.
      [](const std::string& name) {
        return IsTemporary(name) || name == "MODULUS.OUT" || name == "CRACK.OUT" || name == "STRAIN.OUT" ||
               name == "COMPLY.IN";
      },
      [&strain](const fs::path& folder, int status) {
        SCOPED_TRACE(folder.filename().string());
        EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGTERM : WEXITSTATUS(status) == 0);
        EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
        for (const char* name : kGolden) {
          if (fs::exists(folder / name)) ExpectGolden(folder, name);
        }
        if (fs::exists(folder / "STRAIN.OUT")) {
          EXPECT_EQ(ReadFile(folder / "STRAIN.OUT"), strain);
        }
      });
  EXPECT_GT(killed, 0);
}

}  // namespace
