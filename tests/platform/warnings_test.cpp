// Warnings: one whole line each, in the program's form, a keyed one once per
// owner, whole lines from threads that warn at once.
#include "platform/warnings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "tests/support/text_lines.h"

namespace {

using test_support::LinesOf;

TEST(Warnings, EachFormIsOneLineNamingTheProgramAndTheFileWhereThereIsOne) {
  std::ostringstream out;
  // Warnings writes to the stream it is given, one line per message, each starting "Velmo:
  // warning: ".
  platform::Warnings warnings(out);
  warnings.Warn("a soft binder is taken as unaged");
  // A file by its absolute path, a control byte in it as an escape.
  warnings.WarnAbout("/runs/road\x01_TensStrain.txt", "cannot be created; this output is off");
  // The absolute path is kept as given, and the \x01 byte in it is printed as the four characters
  // \x01.
  EXPECT_EQ(out.str(),
            "Velmo: warning: a soft binder is taken as unaged\n"
            "Velmo: warning: /runs/road\\x01_TensStrain.txt: cannot be created; this output is off\n");
  std::ostringstream relative;
  platform::Warnings named(relative);
  named.WarnAbout("road.tst", "cannot be read");
  // A relative name is printed through AbsolutePathName, so the expected line is built with the
  // same call instead of a fixed folder.
  EXPECT_EQ(relative.str(), "Velmo: warning: " + platform::AbsolutePathName("road.tst") + ": cannot be read\n");
}

TEST(Warnings, AKeyedWarningIsGivenOncePerOwner) {
  std::ostringstream out;
  platform::Warnings run(out);
  // WarnOnce returns true when it writes and false when this Warnings object has already used the
  // key.
  EXPECT_TRUE(run.WarnOnce("iteration", "the modulus did not settle"));
  EXPECT_FALSE(run.WarnOnce("iteration", "the modulus did not settle"));
  EXPECT_TRUE(run.WarnOnce("aging", "the binder is taken as unaged"));
  platform::Warnings nextRun(out);
  // Keys belong to each owner, so a new Warnings object writes "iteration" again. That makes three
  // lines in all.
  EXPECT_TRUE(nextRun.WarnOnce("iteration", "the modulus did not settle"));
  EXPECT_EQ(LinesOf(out.str()).size(), 3u);
}

TEST(Warnings, WithoutAnOwnerAKeyedWarningGoesToStderrEachTime) {
  testing::internal::CaptureStderr();
  // With a null owner there is nowhere to remember keys, so both calls write to stderr.
  platform::WarnOnce(nullptr, "iteration", "the modulus did not settle");
  platform::WarnOnce(nullptr, "iteration", "the modulus did not settle");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Velmo: warning: the modulus did not settle\nVelmo: warning: the modulus did not settle\n");
}

TEST(Warnings, ThreadsWarningAtOnceLeaveWholeLines) {
  std::ostringstream out;
  platform::Warnings warnings(out);
  const std::string text(200, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Four threads of 200 warnings give 800 lines. Text from two threads mixed in one line would
      // break either the count or the equality.
      for (int i = 0; i < 200; ++i) warnings.Warn(text);
    });
  for (std::thread& t : threads) t.join();
  const std::vector<std::string> lines = LinesOf(out.str());
  ASSERT_EQ(lines.size(), 800u);
  for (const std::string& line : lines) EXPECT_EQ(line, "Velmo: warning: " + text);
}

}  // namespace
