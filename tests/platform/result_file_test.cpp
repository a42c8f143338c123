// Result files are complete or absent: the temporary name, the rename, the
// checked writes and closes, and the clean-up on an interrupt.
#include "platform/result_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/interrupt_cleanup.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder named after the test and the process id, removed again at
// TearDown.
class ResultFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("velmo_result_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::string Read(const std::string& name) const {
    // The file is read in binary so that the exact bytes are compared.
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // The names are sorted so that comparisons with Names do not depend on the order of directory
    // entries.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

using Names = std::vector<std::string>;

// Runs `body` in a child process; returns its wait status.
template <class Body>
int InChild(Body body) {
  // Flushing stdio before fork keeps buffered output from being written twice, once by the child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The alarm kills a child that blocks, for example on opening a pipe no one reads. The parent
    // then sees a signal status instead of hanging.
    alarm(20);
    // _exit skips the test framework's exit handlers in the child, and the body's return value
    // becomes the exit status.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

TEST_F(ResultFolder, TextAppearsUnderTheFinalNameOnlyWhenCommitted) {
  platform::ResultFile file(PathOf("road.fat"));
  file << "3\n" << 1.5 << '\n';
  // While it is written the folder holds only the temporary, beside the final name.
  const Names during = Entries();
  ASSERT_EQ(during.size(), 1u);
  // rfind with position 0 returns 0 only when the name starts with the prefix.
  EXPECT_EQ(during[0].rfind("road.fat.partial-", 0), 0u) << during[0];
  EXPECT_EQ(file.temporaryPath(), PathOf(during[0]));
  EXPECT_TRUE(file.Commit());
  EXPECT_FALSE(file.failure());
  EXPECT_EQ(Entries(), Names{"road.fat"});
  EXPECT_EQ(Read("road.fat"), "3\n1.5\n");
}

// Destroying a ResultFile without Commit discards its temporary. WriteResultText returns an empty
// result on success.
TEST_F(ResultFolder, ADroppedFileLeavesTheEarlierResultAndNoTemporary) {
  std::ofstream(dir_ / "road.rut") << "earlier\n";
  {
    platform::ResultFile file(PathOf("road.rut"));
    file << "half of a new result";
  }
  EXPECT_EQ(Entries(), Names{"road.rut"});
  EXPECT_EQ(Read("road.rut"), "earlier\n");
  EXPECT_FALSE(platform::WriteResultText(PathOf("road.rut"), "new\n"));
  EXPECT_EQ(Read("road.rut"), "new\n");
}

// Each writer has its own temporary, and each Commit replaces whatever the final name holds at
// that moment.
TEST_F(ResultFolder, TwoWritersOfOneNameTakeTwoTemporariesAndTheLastRenameWins) {
  platform::ResultFile first(PathOf("MODULUS.OUT"));
  platform::ResultFile second(PathOf("MODULUS.OUT"));
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  first << "first run\n";
  second << "second run\n";
  EXPECT_TRUE(first.Commit());
  EXPECT_EQ(Read("MODULUS.OUT"), "first run\n");
  EXPECT_TRUE(second.Commit());
  EXPECT_EQ(Read("MODULUS.OUT"), "second run\n");
  EXPECT_EQ(Entries(), Names{"MODULUS.OUT"});
}

// A folder at the final name makes the rename fail. The reason is the system's error text, and the
// folder is left as it was. A missing parent folder fails with its own reason.
TEST_F(ResultFolder, ANameThatCannotBeWrittenIsReportedWithTheSystemsReason) {
  fs::create_directory(dir_ / "road.fat");
  const auto taken = platform::WriteResultText(PathOf("road.fat"), "month lines\n");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->path, PathOf("road.fat"));
  EXPECT_EQ(taken->reason, "Is a directory");
  EXPECT_EQ(taken->Describe(), PathOf("road.fat") + ": cannot be written: Is a directory");
  EXPECT_TRUE(fs::is_directory(dir_ / "road.fat"));
  EXPECT_EQ(Entries(), Names{"road.fat"});

  const auto noFolder = platform::WriteResultText(PathOf("missing/road.rut"), "x");
  ASSERT_TRUE(noFolder);
  EXPECT_EQ(noFolder->reason, "No such file or directory");
}

TEST_F(ResultFolder, ALinkUnderTheFinalNameIsReplacedAndItsTargetUntouched) {
  // A result name that leads to a full device: the result is written beside
  // it and takes the name over.
  fs::create_symlink("/dev/full", dir_ / "road.fat");
  // Writing through the link to /dev/full would fail for lack of space, so success shows that the
  // link itself was replaced.
  EXPECT_FALSE(platform::WriteResultText(PathOf("road.fat"), "complete\n"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "road.fat"));
  EXPECT_EQ(Read("road.fat"), "complete\n");
}

// 2000 fields of 10 bytes exceed the 4096-byte limit. The limit is set in a child so the test
// process is unaffected. Exit codes 10 and 11 tell which check failed, and the empty folder shows
// that the temporary was removed.
TEST_F(ResultFolder, AFailedWriteRemovesTheTemporaryAndNamesTheReason) {
  // The process may write files of at most 4 KB: the writes past that fail
  // (with SIGXFSZ ignored) as they would on a full disk.
  const std::string path = PathOf("road.fat");
  const int status = InChild([&path] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    platform::ResultFile file(path);
    for (int i = 0; i < 2000; ++i) file << "1.000e-03\t";
    if (file.Commit()) return 10;
    const auto failure = file.failure();
    if (!failure || failure->reason != "File too large") return 11;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Entries(), Names{});
}

// The child's log stops at the size limit, and Close reports it. The C stream writes 11000 bytes
// to /dev/full, and the no-space error surfaces at close. An OutputFile that failed to open on a
// folder still reports a failure from Close.
TEST_F(ResultFolder, WorkingLogsReportAFullDeviceAtClose) {
  // Files of at most 4 KB, as on a disk that fills up while the log grows.
  const std::string path = PathOf("road_modulus.tmp");
  const int status = InChild([&path] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    platform::OutputFile log;
    if (!log.Open(path)) return 10;
    for (int i = 0; i < 1000; ++i) log << "1\t1\t1\t" << std::endl;
    const auto failure = log.Close();
    if (!failure || failure->reason != "File too large") return 11;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::FILE* strainFile = std::fopen("/dev/full", "w");
  ASSERT_NE(strainFile, nullptr);
  for (int i = 0; i < 1000; ++i) std::fprintf(strainFile, "% 6.3e\t", 1.0e-4);
  const auto cFailure = platform::CloseOutputStream(strainFile, "/dev/full");
  ASSERT_TRUE(cFailure);
  EXPECT_EQ(cFailure->reason, "No space left on device");

  platform::OutputFile good;
  ASSERT_TRUE(good.Open(PathOf("road_modulus.tmp")));
  good << "4" << std::endl;
  EXPECT_FALSE(good.Close());
  EXPECT_EQ(Read("road_modulus.tmp"), "4\n");

  platform::OutputFile folder;
  EXPECT_FALSE(folder.Open(dir_.string()));
  ASSERT_TRUE(folder.Close());
}

// This runs in a child because opening the pipe for writing could block; the alarm then ends the
// child and the assertion message names the cause. Afterwards each name must be a regular file
// with a single link, and the link targets and the hard-linked input must still hold their old
// text.
TEST_F(ResultFolder, AWorkingLogTakesItsNameOverAndNeverWritesThroughIt) {
  // What a name may hold before the log is created: a link to an input of
  // the project, a hard link shared with a copy of the folder, a link to a
  // file outside the folder, a named pipe (that no one reads).
  fs::create_directory(dir_ / "outside");
  std::ofstream(dir_ / "road.qrn") << "project\n";
  std::ofstream(dir_ / "outside" / "notes.txt") << "notes\n";
  fs::create_symlink(dir_ / "road.qrn", dir_ / "road_modulus.tmp");
  fs::create_hard_link(dir_ / "road.qrn", dir_ / "road_TensStrain.txt");
  fs::create_symlink(dir_ / "outside" / "notes.txt", dir_ / "road_VertStrain.txt");
  ASSERT_EQ(mkfifo(PathOf("roadprogress.tmp").c_str(), 0644), 0);
  const int status = InChild([this] {
    platform::OutputFile modulus;
    if (!modulus.Open(PathOf("road_modulus.tmp"))) return 10;
    modulus << "modulus log" << std::endl;
    if (modulus.Close()) return 11;
    for (const char* name : {"road_TensStrain.txt", "road_VertStrain.txt"}) {
      std::FILE* strain = platform::CreateLogStream(PathOf(name));
      if (strain == nullptr) return 12;
      std::fputs("strain log\n", strain);
      if (platform::CloseOutputStream(strain, PathOf(name))) return 13;
    }
    if (platform::WriteResultText(PathOf("roadprogress.tmp"), "00h 01min 05sec", platform::Sync::CacheOnly)) {
      return 14;
    }
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "a log stuck on its name";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("road.qrn"), "project\n");
  EXPECT_EQ(Read("outside/notes.txt"), "notes\n");
  for (const char* name : {"road_modulus.tmp", "road_TensStrain.txt", "road_VertStrain.txt", "roadprogress.tmp"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / name))) << name;
    EXPECT_EQ(fs::hard_link_count(dir_ / name), 1u) << name;
  }
  EXPECT_EQ(Read("road_modulus.tmp"), "modulus log\n");
  EXPECT_EQ(Read("road_VertStrain.txt"), "strain log\n");
  EXPECT_EQ(Read("roadprogress.tmp"), "00h 01min 05sec");
  EXPECT_EQ(Entries(), (Names{"outside", "road.qrn", "road_TensStrain.txt", "road_VertStrain.txt",
                              "road_modulus.tmp", "roadprogress.tmp"}));
}

// RemoveEarlierResult deletes a file and a link, leaving the link's target. It keeps a folder of
// that name, and a missing name is not an error.
TEST_F(ResultFolder, EarlierResultsAreRemovedButAFolderOfThatNameStays) {
  std::ofstream(dir_ / "road.fat") << "earlier\n";
  std::ofstream(dir_ / "target") << "kept\n";
  fs::create_symlink(dir_ / "target", dir_ / "road.rut");
  fs::create_directory(dir_ / "road_IRI_Fat_Info.txt");
  for (const char* name : {"road.fat", "road.rut", "road_IRI_Fat_Info.txt", "road_absent.out"}) {
    platform::RemoveEarlierResult(PathOf(name));
  }
  EXPECT_EQ(Entries(), (Names{"road_IRI_Fat_Info.txt", "target"}));
  EXPECT_EQ(Read("target"), "kept\n");
}

// The child writes to the pipe only after both temporaries exist and fat is flushed, so the signal
// arrives while both are on disk. The child must end by that same signal with no temporary left.
TEST_F(ResultFolder, AnInterruptRemovesTheTemporariesAndEndsTheProcessByTheSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(20);
      platform::InstallInterruptCleanup();
      platform::ResultFile fat(dir_.string() + "/road.fat");
      platform::ResultFile rut(dir_.string() + "/road.rut");
      fat << "half of it";
      fat.flush();
      if (write(ready[1], "r", 1) != 1) _exit(3);
      for (;;) pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(Entries().size(), 2u);  // the two temporaries
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(Entries(), Names{});
  }
}

// The delay before the signal varies from 0 to 0.8 ms across attempts. After it, the two final
// names must remain with whole contents.
TEST_F(ResultFolder, AnInterruptWhileTwoThreadsWriteResultsLeavesNoTemporary) {
  // Each thread writes its result again and again (a temporary created,
  // registered, written and renamed); the interrupt comes at an arbitrary
  // moment of that, on whichever thread the system picks.
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE(attempt);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(20);
      platform::InstallInterruptCleanup();
      std::atomic<int> written[2] = {0, 0};
      auto writeForever = [&](const std::string& name, std::atomic<int>& count) {
        for (;;) {
          platform::ResultFile file(dir_.string() + "/" + name);
          file << "a whole result\n";
          file.Commit();
          count.fetch_add(1);
        }
      };
      std::thread first(writeForever, "road.fat", std::ref(written[0]));
      std::thread second(writeForever, "other.fat", std::ref(written[1]));
      while (written[0].load() < 5 || written[1].load() < 5) std::this_thread::yield();
      if (write(ready[1], "r", 1) != 1) _exit(3);
      first.join();
      second.join();
      _exit(4);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    const struct timespec moment {0, 200000L * (attempt % 5)};
    nanosleep(&moment, nullptr);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(Entries(), (Names{"other.fat", "road.fat"}));
    EXPECT_EQ(Read("road.fat"), "a whole result\n");
    // The folder is rebuilt so that each attempt starts empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
}

// A signal set to be ignored before InstallInterruptCleanup must still be ignored afterwards, so
// raising SIGHUP returns and the child exits with 0.
TEST_F(ResultFolder, ASignalIgnoredAtStartStaysIgnored) {
  const int status = InChild([] {
    signal(SIGHUP, SIG_IGN);
    platform::InstallInterruptCleanup();
    raise(SIGHUP);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
