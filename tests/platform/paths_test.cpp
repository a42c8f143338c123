/*
 * Checks the path helpers on strings that use Windows separators, POSIX separators and a mix of
 * both. SameFile is checked on real files in a temporary folder, one of them a symbolic link, and
 * on names that do not exist. AbsolutePathName is checked against the current folder and its
 * parent.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace platform;

// One path and what each of the four string helpers must return for it.
struct StemCase {
  const char* path;
  // Every ".qrn" anywhere in the path is removed, including one inside a folder name.
  const char* everyQrnRemoved;
  // The last four characters are dropped whatever they are, so ".txt" goes too.
  const char* lastFourDropped;
  // The path is cut at its first ".qrn"; the result is empty when the path has none.
  const char* cutAtFirstQrn;
  // The folder keeps its trailing separator, and is empty for a bare file name.
  const char* folder;
};

// The "a.qrn" folder row is the one that tells the helpers apart, because only there do their
// results differ.
TEST(Paths, BaseNameFormsOnBothSeparators) {
  const StemCase cases[] = {
      {"C:\\p\\road.qrn", "C:\\p\\road", "C:\\p\\road", "C:\\p\\road", "C:\\p\\"},
      {"/data/p/road.qrn", "/data/p/road", "/data/p/road", "/data/p/road", "/data/p/"},
      {"C:\\a.qrn\\road.qrn", "C:\\a\\road", "C:\\a.qrn\\road", "C:\\a", "C:\\a.qrn\\"},
      {"C:\\p\\road.txt", "C:\\p\\road.txt", "C:\\p\\road", "", "C:\\p\\"},
      {"road.qrn", "road", "road", "road", ""},
      {"mixed/dir\\road.qrn", "mixed/dir\\road", "mixed/dir\\road", "mixed/dir\\road", "mixed/dir\\"},
      {".qrn", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RemoveEveryQrn(c.path), c.everyQrnRemoved);
    EXPECT_EQ(DropLastFour(c.path), c.lastFourDropped);
    EXPECT_EQ(CutAtFirstQrn(c.path), c.cutAtFirstQrn);
    EXPECT_EQ(FolderOf(c.path), c.folder);
  }
  // CountQrn counts each occurrence, in the folder and the file name alike.
  EXPECT_EQ(CountQrn("C:\\a.qrn\\road.qrn"), 2);
  EXPECT_EQ(NativePath("C:\\p\\road"), "C:/p/road");
  EXPECT_EQ(FileNameOf("a\\b/c.qrn"), "c.qrn");
}

TEST(Paths, SameFileSeesThroughDotsSeparatorsAndLinks) {
  namespace fs = std::filesystem;
  // The process id keeps concurrent runs from sharing the folder, and remove_all clears anything
  // left by an earlier run.
  const fs::path dir = fs::temp_directory_path() / ("velmo_same_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "HOURTEMP.DAT") << "1\n";
  // The relative target resolves against the link's own folder, so CRACK.OUT names the same file
  // as HOURTEMP.DAT.
  fs::create_symlink("HOURTEMP.DAT", dir / "CRACK.OUT");
  const std::string d = dir.string();
  // Neither file exists, so this can only match by normalising "..", "." and the backslash.
  EXPECT_TRUE(SameFile(d + "/sub/../MODULUS.OUT", d + "\\MODULUS.OUT"));  // neither exists
  EXPECT_TRUE(SameFile(d + "/CRACK.OUT", d + "/HOURTEMP.DAT"));
  EXPECT_FALSE(SameFile(d + "/STRAIN.OUT", d + "/HOURTEMP.DAT"));
  fs::remove_all(dir);
}

// Relative names are resolved against the current folder with "." and ".." removed. Absolute names
// and the empty name come back unchanged.
TEST(Paths, MessagesNameARelativePathFromTheCurrentFolder) {
  const std::string here = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::current_path().parent_path().string();
  struct Case {
    std::string given, named;
  };
  const Case cases[] = {
      {"road.qrn", here + "/road.qrn"},
      {"./p/../p/road.qrn", here + "/p/road.qrn"},
      {"..\\road.qrn", parent + "/road.qrn"},
      {"/data/p/road.qrn", "/data/p/road.qrn"},  // absolute: as given
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AbsolutePathName(c.given), c.named) << c.given;
}
