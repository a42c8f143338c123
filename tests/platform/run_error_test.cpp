/*
 * Checks two things. PrintableText turns bytes that a terminal would act on, or would not show,
 * into backslash escapes, and it keeps plain ASCII and visible UTF-8 as they are. RunError keeps
 * that escaped text in what(), and its Describe puts the file name and the line number in front of
 * it. Describe can take a FileNaming callback that rewrites the file name before it is printed.
 */
#include "platform/run_error.h"

#include <gtest/gtest.h>

#include <string>

using platform::PrintableText;

// Each case pairs raw input with the exact text expected. The trailing comments name what each
// escaped byte run is.
TEST(PrintableText, EscapesWhatATerminalWouldActOnOrNotShow) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"plain 12.5 psi", "plain 12.5 psi"},
      {"C:\\p\\road.qrn", "C:\\p\\road.qrn"},       // a backslash stays
      {"Stra\xC3\x9F" "e 20 \xC2\xB0" "F", "Stra\xC3\x9F" "e 20 \xC2\xB0" "F"},  // visible UTF-8 stays
      {std::string("a\0b", 3), "a\\0b"},
      {"a\tb\rc\nd", "a\\tb\\rc\\nd"},
      {"\x1b[2J", "\\x1B[2J"},                      // escape sequence
      {"x\x7F", "x\\x7F"},                          // DEL
      {"\xEF\xBB\xBF" "1", "\\xEF\\xBB\\xBF1"},     // byte-order mark
      {"a\xE2\x80\xAE" "cba", "a\\xE2\\x80\\xAEcba"},  // right-to-left override
      {"a\xE2\x80\x8B" "b", "a\\xE2\\x80\\x8Bb"},   // zero-width space
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},          // C1 control sequence introducer
      {"51\xB0", "51\\xB0"},                        // Latin-1, no UTF-8
      {"\xC0\xAF", "\\xC0\\xAF"},                   // overlong encoding
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // surrogate
      {"\xE2\x82", "\\xE2\\x82"},                   // cut short
  };
  // Streaming c.shown puts the expected text into any failure message, so a failing case can be
  // identified.
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
}

TEST(RunError, ItsTextIsPrintableWholeAndItsFileNamedAsTheProgramSays) {
  const platform::RunError error(platform::ErrorKind::InputRefused, "dir/a\x1b.dat", 3,
                                 std::string("\"x\0y\" is not a number", 21));
  EXPECT_EQ(std::string(error.what()), "\"x\\0y\" is not a number");
  EXPECT_EQ(error.Describe(), "dir/a\\x1B.dat: line 3: \"x\\0y\" is not a number");
  const platform::FileNaming upper = [](const std::string& path) { return "/root/" + path; };
  EXPECT_EQ(error.Describe(upper), "/root/dir/a\\x1B.dat: line 3: \"x\\0y\" is not a number");
}
