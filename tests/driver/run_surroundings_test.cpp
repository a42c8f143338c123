// Whole runs in unfriendly surroundings, as a user, a script or the machine
// makes them: a standard output that closes, links and pipes under the names
// of the working logs, a traffic file named like the version file, a folder
// that cannot be written, a command line of other than one project, and
// memory that runs out. Each ends with a clear answer and loses no result.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "whole_run_support.h"

namespace {

using namespace whole_run;

// The shortest sample (0.5 s); a load-group traffic file, strain files off.
constexpr const char* kSample = "flexible_mode1";
const char* const kGoldenSuffixes[] = {".fat", ".rut", "_Top_Down_Crack.out", "_Bottom_Up_Crack.out",
                                       "_AC_Refl_Crack_Crack.out"};

std::string Named(const std::string& suffix) { return std::string(kSample) + suffix; }

class RunSurroundings : public ::testing::Test, public ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }

  // Runs Velmo in `folder` with `arguments`; stderr is kept in err_.
  int Run(const fs::path& folder, std::vector<std::string> arguments, test_support::Launch launch = {}) {
    launch.program = VELMO_EXE;
    launch.arguments = std::move(arguments);
    launch.folder = folder;
    launch.errPath = (scratch_ / "err.txt").string();
    const int code = test_support::WaitForExit(test_support::StartProgram(launch));
    err_ = ReadText(launch.errPath);
    return code;
  }
  int RunSample(const fs::path& folder, test_support::Launch launch = {}) {
    return Run(folder, {Named(".qrn")}, std::move(launch));
  }

  static void ExpectGoldenResult(const fs::path& folder, const char* suffix) {
    const fs::path golden = fs::path(SOURCE_ROOT) / "tests" / "golden" / kSample / Named(suffix);
    ASSERT_TRUE(fs::is_regular_file(folder / Named(suffix))) << suffix;
    EXPECT_EQ(ReadText(folder / Named(suffix)), ReadText(golden)) << suffix;
  }
  static void ExpectGoldenResults(const fs::path& folder) {
    for (const char* suffix : kGoldenSuffixes) ExpectGoldenResult(folder, suffix);
  }
  static std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".partial-") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  std::string err_;
};

TEST_F(RunSurroundings, AStandardOutputThatClosesCostsNoResult) {
  // `Velmo road.qrn | head -1`: the reader of the pipe is gone before the
  // first line is written.
  const fs::path folder = CopySample(kSample, "closed");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  test_support::Launch launch;
  launch.outDescriptor = ends[1];
  close(ends[0]);
  const int code = RunSample(folder, launch);
  close(ends[1]);
  EXPECT_EQ(code, 0) << "ended by a signal: -1";
  EXPECT_EQ(err_, "");
  ExpectGoldenResults(folder);
  EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
}

TEST_F(RunSurroundings, TheWorkingLogsReplaceWhatTheirNamesHoldAndWriteNothingThroughThem) {
  // One broken copy per kind of name: a link to the project file, a hard
  // link to another input, a link to a file outside the folder, a named pipe
  // that no one reads (the run would wait for a reader forever).
  enum class Kind { LinkToProject, HardLinkToInput, LinkOutside, NamedPipe };
  struct Case {
    const char* name;
    const char* log;
    Kind kind;
  };
  const Case cases[] = {
      {"modulus log linked to the project", "_modulus.tmp", Kind::LinkToProject},
      {"tensile strains hard-linked to the climate file", "_TensStrain.txt", Kind::HardLinkToInput},
      {"vertical strains linked outside the folder", "_VertStrain.txt", Kind::LinkOutside},
      {"remaining time on a named pipe", "progress.tmp", Kind::NamedPipe},
  };
  const fs::path outside = scratch_ / "outside.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = CopySample(kSample, c.log);
    WriteText(folder / Named("Response.txt"), "");  // the strain files on
    WriteText(outside, "not the project's\n");
    const fs::path log = folder / Named(c.log);
    const fs::path project = folder / Named(".qrn");
    const fs::path climate = folder / Named("_space.dat");
    const std::string projectText = ReadText(project);
    const std::string climateText = ReadText(climate);
    switch (c.kind) {
      case Kind::LinkToProject:
        fs::create_symlink(project.filename(), log);
        break;
      case Kind::HardLinkToInput:
        fs::create_hard_link(climate, log);
        break;
      case Kind::LinkOutside:
        fs::create_symlink(outside, log);
        break;
      case Kind::NamedPipe:
        ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
        break;
    }
    test_support::Launch launch;
    launch.secondsAllowed = 60;
    EXPECT_EQ(RunSample(folder, launch), 0) << err_;
    EXPECT_EQ(ReadText(project), projectText);
    EXPECT_EQ(ReadText(climate), climateText);
    EXPECT_EQ(ReadText(outside), "not the project's\n");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(log)));  // a pipe left there blocks a reader
    EXPECT_EQ(fs::hard_link_count(log), 1u);
    EXPECT_FALSE(ReadText(log).empty());
    ExpectGoldenResults(folder);
  }
}

TEST_F(RunSurroundings, ARunOfACopyMadeWithHardLinksLeavesTheOriginalFolderAlone) {
  // `cp -al done copy`, then a run in the copy: every file of the copy is
  // at first the original's file under a second name.
  const fs::path done = CopySample(kSample, "done");
  WriteText(done / Named("Response.txt"), "");
  ASSERT_EQ(RunSample(done), 0) << err_;
  const char* const logs[] = {"_modulus.tmp", "_TensStrain.txt", "_VertStrain.txt", "progress.tmp"};
  // Marked, so that a rewrite by the copy's run shows even with the same text.
  for (const char* log : logs) WriteText(done / Named(log), ReadText(done / Named(log)) + "original\n");
  const fs::path copy = scratch_ / "copy";
  fs::copy(done, copy, fs::copy_options::recursive | fs::copy_options::create_hard_links);
  ASSERT_EQ(RunSample(copy), 0) << err_;
  for (const char* log : logs) {
    SCOPED_TRACE(log);
    const std::string original = ReadText(done / Named(log));
    EXPECT_EQ(original.substr(original.size() - 9), "original\n");
    EXPECT_FALSE(fs::equivalent(done / Named(log), copy / Named(log)));
    EXPECT_EQ(ReadText(copy / Named(log)) + "original\n", original);
  }
  ExpectGoldenResults(done);
  ExpectGoldenResults(copy);
}

TEST_F(RunSurroundings, ATrafficFileNamedLikeTheVersionFileIsRefusedBeforeAnythingIsWritten) {
  const fs::path folder = CopySample(kSample, "traffic");
  const std::string trafficName = Named("VersionVelmo.txt");
  fs::rename(folder / Named("_traffic.txt"), folder / trafficName);
  const std::string traffic = ReadText(folder / trafficName);
  EditLine(folder / Named(".qrn"), 35, [&](const std::string&) { return trafficName; });
  EXPECT_EQ(RunSample(folder), 2);
  // Error lines name the project by its absolute path.
  const std::string project = fs::absolute(folder / Named(".qrn")).lexically_normal().string();
  EXPECT_EQ(err_.rfind("Velmo: " + project + ": line 35: the traffic file \"" + trafficName +
                           "\" is a file that the run writes",
                       0),
            0u)
      << err_;
  EXPECT_EQ(ReadText(folder / trafficName), traffic);
  EXPECT_EQ(WrittenFiles(folder, kSample), std::set<std::string>{trafficName});
}

TEST_F(RunSurroundings, AFolderWhereTheVersionFileCannotBeCreatedEndsWithSevenAndSaysWhy) {
  struct Case {
    const char* name;
    std::string argument;
    const char* reason;
  };
  WriteText(scratch_ / "plain_file", "");
  const Case cases[] = {
      {"mistyped folder", "missing/road.qrn", "No such file or directory"},
      {"a file where the folder belongs", "plain_file/road.qrn", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(scratch_, {c.argument}), 7);
    const std::string version = c.argument.substr(0, c.argument.size() - 4) + "VersionVelmo.txt";
    EXPECT_EQ(err_, "Velmo: " + version + ": the version file cannot be created: " + c.reason + "\n");
  }
  if (geteuid() == 0) return;  // the superuser writes in a read-only folder
  const fs::path folder = CopySample(kSample, "read_only");
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(Run(scratch_, {"read_only/" + Named(".qrn")}), 7);
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(err_, "Velmo: read_only/" + Named("VersionVelmo.txt") +
                      ": the version file cannot be created: Permission denied\n");
}

TEST_F(RunSurroundings, ACommandLineOfOtherThanOneProjectIsAUsageErrorThatWritesNothing) {
  // A shell pattern that matched two projects, and no project at all.
  const fs::path folder = CopySample(kSample, "two");
  fs::copy_file(folder / Named(".qrn"), folder / "second.qrn");
  const std::vector<std::string> commandLines[] = {{Named(".qrn"), "second.qrn"}, {}};
  for (const auto& arguments : commandLines) {
    SCOPED_TRACE(arguments.size());
    EXPECT_EQ(Run(folder, arguments), 2);
    EXPECT_EQ(Lines(err_).size(), 1u) << err_;
    EXPECT_EQ(err_.rfind("usage: Velmo <project file .qrn>", 0), 0u) << err_;
    EXPECT_NE(err_.find("\"Many projects at once\" in README.md"), std::string::npos) << err_;
    EXPECT_EQ(WrittenFiles(folder, kSample), std::set<std::string>{"second.qrn"});
  }
}

TEST_F(RunSurroundings, MemoryThatRunsOutEndsTheRunWithFiveAndLeavesNoPartialResult) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
  // The address space allowed shrinks step by step from what a run needs
  // until the run no longer fits: every run completes until then, and the
  // first that does not says so in one line with its own exit code. With
  // four threads the workers run out first (their stacks and allocation
  // arenas), on their own threads.
  constexpr rlim_t kMegabyte = 1 << 20;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    int code = 0;
    int runs = 0;
    for (rlim_t limit = 64 * kMegabyte; code == 0 && limit > 4 * kMegabyte; limit = limit * 4 / 5) {
      const fs::path folder = CopySample(kSample, std::string("memory_") + threads + "_" + std::to_string(runs++));
      test_support::Launch launch;
      launch.addressSpaceLimit = limit;
      launch.environment = {{"VELMO_THREADS", threads}};
      code = RunSample(folder, launch);
      SCOPED_TRACE(limit / kMegabyte);
      if (code == 0) {
        ExpectGoldenResults(folder);
        continue;
      }
      EXPECT_EQ(code, 5) << err_;
      EXPECT_EQ(err_, "Velmo: " + Named(".qrn") +
                          ": out of memory: the analysis needs more memory than the system gives it\n");
      EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
      for (const char* suffix : kGoldenSuffixes) {
        if (fs::exists(folder / Named(suffix))) ExpectGoldenResult(folder, suffix);
      }
    }
    EXPECT_EQ(code, 5) << "no limit made the run run out of memory";
  }
}

}  // namespace
