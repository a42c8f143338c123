#include "platform/paths.h"

#include <gtest/gtest.h>

using namespace platform;

struct StemCase {
  const char* path;
  const char* everyQrnRemoved;
  const char* lastFourDropped;
  const char* cutAtFirstQrn;
  const char* folder;
};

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
  EXPECT_EQ(CountQrn("C:\\a.qrn\\road.qrn"), 2);
  EXPECT_EQ(NativePath("C:\\p\\road"), "C:/p/road");
  EXPECT_EQ(FileNameOf("a\\b/c.qrn"), "c.qrn");
}
