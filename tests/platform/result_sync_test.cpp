// A result reaches the disk before its name does: the file is synced before
// it is renamed into place and the folder after, so that a power cut leaves
// the final name with the earlier file, the new one or nothing, never an
// empty file. The calls are watched by taking the place of the system's
// fsync and rename in this test program (each still does its work).
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/result_file.h"

namespace fs = std::filesystem;

namespace {

struct Call {
  std::string what;  // "fsync" or "rename"
  std::string path;  // the file synced, or the name renamed to
  std::string from;  // rename only
};

bool recording = false;
std::vector<Call> calls;

std::string PathOfDescriptor(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  if (recording) calls.push_back({"fsync", PathOfDescriptor(fd), ""});
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  if (recording) calls.push_back({"rename", to, from});
  return real(from, to);
}

namespace {

class ResultSync : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmo_sync_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    dir_ = fs::canonical(dir_);
  }
  void TearDown() override {
    recording = false;
    fs::remove_all(dir_);
  }
  std::vector<Call> Record(const std::function<void()>& body) {
    calls.clear();
    recording = true;
    body();
    recording = false;
    return calls;
  }
  fs::path dir_;
};

TEST_F(ResultSync, AResultIsSyncedBeforeItsRenameAndItsFolderAfter) {
  const std::string path = (dir_ / "road.fat").string();
  const auto seen = Record([&] { EXPECT_FALSE(platform::WriteResultText(path, "month lines\n")); });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].what, "fsync");
  EXPECT_EQ(seen[0].path.rfind(path + ".partial-", 0), 0u) << seen[0].path;
  EXPECT_EQ(seen[1].what, "rename");
  EXPECT_EQ(seen[1].from, seen[0].path);
  EXPECT_EQ(seen[1].path, path);
  EXPECT_EQ(seen[2].what, "fsync");
  EXPECT_EQ(seen[2].path, dir_.string());
}

TEST_F(ResultSync, AScratchFileRewrittenAtEveryStepIsOnlyRenamed) {
  const std::string path = (dir_ / "roadprogress.tmp").string();
  const auto seen = Record([&] {
    EXPECT_FALSE(platform::WriteResultText(path, "00h 00min 05sec", platform::Sync::CacheOnly));
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].what, "rename");
  EXPECT_EQ(seen[0].path, path);
}

}  // namespace
