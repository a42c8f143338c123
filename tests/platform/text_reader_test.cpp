/*
 * Exercises TextReader, which reads whitespace-separated numbers and whole lines from a file or
 * from text and keeps a file name for its errors. It also covers the free helpers that split
 * separator runs and convert words to numbers. A failed read leaves a sticky failed state with a
 * line and a reason. ThrowIfFailed turns that state into a RunError naming the file and line, and
 * every later read fails without touching its target. Whole-number reads refuse decimal words,
 * lines of 1024 characters throw, and a magnitude limit refuses floating values but not integers.
 */
#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/fields.h"
#include "platform/run_error.h"

using platform::TextReader;

TEST(TextReader, TokensAndLinesMixAcrossCrlfLineEnds) {
  auto r = TextReader::FromText("title line\r\n 12  3.5\r\nrest of line\r\nlast", "t.qrn");
  std::string line;
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "title line");
  int i = 0;
  double d = 0;
  ASSERT_TRUE(r.Read(i));
  ASSERT_TRUE(r.Read(d));
  EXPECT_EQ(i, 12);
  EXPECT_EQ(d, 3.5);
  ASSERT_TRUE(r.ReadLine(line));  // rest of line 2: empty, CR stripped
  EXPECT_EQ(line, "");
  ASSERT_TRUE(r.SkipLine());
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "last");
  // "last" has no line end. The next ReadLine finds the end of text and returns false without
  // setting failed, so running out of text is kept apart from bad input.
  EXPECT_FALSE(r.ReadLine(line));
  EXPECT_FALSE(r.failed());
}

TEST(TextReader, FailedConversionLeavesFieldUnchangedAndSticks) {
  auto r = TextReader::FromText("1\nabc 2 3\n", "f.dat");
  int a = 0, b = 7, c = 9;
  ASSERT_TRUE(r.Read(a));
  EXPECT_FALSE(r.Read(b));
  EXPECT_EQ(b, 7);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.failureLine(), 2);
  EXPECT_FALSE(r.Read(c));  // later reads fail too
  EXPECT_EQ(c, 9);
  try {
    r.ThrowIfFailed();
    FAIL() << "expected a refusal";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.file(), "f.dat");
    EXPECT_EQ(e.line(), 2);
    // The reason quotes the refused word, so "abc" appears in the message.
    EXPECT_NE(std::string(e.what()).find("abc"), std::string::npos);
  }
}

TEST(TextReader, NumbersReadWithSignsAndExponents) {
  auto r = TextReader::FromText("12 -3e2 +4 -7", "s");
  int i = 0, minus = 0;
  double e = 0;
  float plus = 0;
  ASSERT_TRUE(r.Read(i));
  ASSERT_TRUE(r.Read(e));
  ASSERT_TRUE(r.Read(plus));
  ASSERT_TRUE(r.Read(minus));
  EXPECT_EQ(i, 12);
  EXPECT_EQ(e, -300.0);
  EXPECT_EQ(plus, 4.0f);
  EXPECT_EQ(minus, -7);
}

TEST(TextReader, WholeNumberReadRefusesADecimalNumberRatherThanSplitIt) {
  // A stream would read 30000 and leave ".0" as the next value, shifting
  // every value after it by one.
  for (const char* word : {"30000.0", "1e308", "5.", "2.40"}) {
    auto r = TextReader::FromText(std::string("7\n") + word + " 40.0\n", "p.qrn");
    int a = 0, b = 0;
    ASSERT_TRUE(r.Read(a));
    EXPECT_FALSE(r.Read(b)) << word;
    EXPECT_EQ(b, 0) << word;
    EXPECT_EQ(r.failureLine(), 2) << word;
    // The expected reason puts the word in double quotes, followed by the fixed phrase.
    EXPECT_NE(r.failureReason().find(std::string("\"") + word + "\" is not a whole number"),
              std::string::npos)
        << r.failureReason();
  }
  // A unit run into a number stays for the next read, which refuses it.
  auto unit = TextReader::FromText("1.5in 2", "u");
  double d = 0;
  int n = 0;
  ASSERT_TRUE(unit.Read(d));
  EXPECT_EQ(d, 1.5);
  // "in" is not a number, so the int read fails on it.
  EXPECT_FALSE(unit.Read(n));
}

TEST(TextReader, SinglePrecisionTokensRoundOnce) {
  auto r = TextReader::FromText("3.845e-6", "s");
  float f = 0;
  ASSERT_TRUE(r.Read(f));
  // The value read is compared with the float literal itself, so reading through double and then
  // narrowing could land one step away.
  EXPECT_EQ(f, 3.845e-6f);
}

TEST(TextReader, OverlongLineIsAnErrorNamingFileAndLine) {
  // 1024 characters is one more than the 1023 that the second half of the test accepts.
  const std::string text = "ok\n" + std::string(1024, 'x') + "\n";
  auto r = TextReader::FromText(text, "long.dat");
  std::string line;
  ASSERT_TRUE(r.ReadLine(line));
  try {
    r.ReadLine(line);
    FAIL() << "expected a refusal";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.file(), "long.dat");
    EXPECT_EQ(e.line(), 2);
  }
  // Exactly at the limit is fine, CR not counted.
  auto ok = TextReader::FromText(std::string(1023, 'y') + "\r\n", "ok.dat");
  ASSERT_TRUE(ok.ReadLine(line));
  EXPECT_EQ(line.size(), 1023u);
}

TEST(TextReader, MissingFileAndFolderDoNotOpen) {
  TextReader r;
  EXPECT_FALSE(r.Open("/nonexistent/file.dat"));
  // A folder is refused just as a missing path is.
  EXPECT_FALSE(r.Open("/tmp"));
  int x = 5;
  // The reader never opened, so Read fails and x keeps 5.
  EXPECT_FALSE(r.Read(x));
  EXPECT_EQ(x, 5);
}

TEST(Fields, RunsOfSeparatorsCountAsOne) {
  // Empty fields between or after commas are dropped, not returned as empty strings. Spaces inside
  // a field stay, as " 2 " shows.
  EXPECT_EQ(platform::SplitCommas("a,,b,"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(platform::SplitCommas(",1, 2 ,3"), (std::vector<std::string>{"1", " 2 ", "3"}));
  EXPECT_TRUE(platform::SplitCommas(",,,").empty());
  EXPECT_EQ(platform::SplitRuns("07//01/2010", '/'),
            (std::vector<std::string>{"07", "01", "2010"}));
}

TEST(Numbers, WholeWordAndLeadingConversions) {
  double d = -1;
  int i = -1;
  EXPECT_TRUE(platform::ParseNumber(" 2.5 ", d));
  EXPECT_EQ(d, 2.5);
  // The failed parse does not write, so d still holds 2.5 from the call before.
  EXPECT_FALSE(platform::ParseNumber("2.5x", d));
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(platform::ParseNumber("nan", d));
  // A whole-number parse refuses "7.0" instead of truncating it.
  EXPECT_FALSE(platform::ParseNumber("7.0", i));
  EXPECT_EQ(platform::LeadingDouble("  12.5abc"), 12.5);
  // LeadingDouble skips leading spaces, ignores trailing text and gives 0 when no number starts
  // the word.
  EXPECT_EQ(platform::LeadingDouble("x"), 0.0);
  EXPECT_EQ(platform::LeadingInt("2010 "), 2010);
}

TEST(TextReader, SkippingPastTheEndFails) {
  auto r = TextReader::FromText("a\nb\nc\n", "s");
  EXPECT_TRUE(r.SkipLines(2));
  std::string line;
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "c");
  // Only "c" was left, and it has been read. Skipping one more line fails and sets failed, unlike
  // ReadLine at the end of text.
  EXPECT_FALSE(r.SkipLines(1));
  EXPECT_TRUE(r.failed());
}

TEST(Numbers, CommaFieldsTakeANumberWithAUnitButNoText) {
  double v = 7.0;
  EXPECT_TRUE(platform::ParseNumberField(" 12.5 ", v));
  EXPECT_EQ(v, 12.5);
  EXPECT_TRUE(platform::ParseNumberField("-1.15 psi", v));
  EXPECT_EQ(v, -1.15);
  // "3.8O" ends in a letter, "1e999" is beyond the double range, and "psi 12" has the unit first.
  // Every bad word must leave v at 7.
  for (const char* bad : {"abc", "", "   ", "nan", "inf", "-inf", "0x10", "3.8O", "1e999", "psi 12"}) {
    v = 7.0;
    EXPECT_FALSE(platform::ParseNumberField(bad, v)) << bad;
    EXPECT_EQ(v, 7.0) << bad;
  }
}

TEST(TextReader, MagnitudeLimitRefusesImplausibleNumbersButNotWholeNumbers) {
  auto r = TextReader::FromText("1e11 -2e12\n", "m.dat");
  // The limit is on the absolute value: 1e11 passes and -2e12 is over 1e12. The label passed here
  // is quoted in the failure reason.
  r.SetMagnitudeLimit(1e12, "the limit");
  double a = 0, b = 0;
  ASSERT_TRUE(r.Read(a));
  EXPECT_FALSE(r.Read(b));
  EXPECT_EQ(b, 0.0);
  EXPECT_NE(r.failureReason().find("-2e12 is beyond the limit"), std::string::npos) << r.failureReason();
  auto whole = TextReader::FromText("2025010100\n", "m.tst");
  whole.SetMagnitudeLimit(1e3, "the limit");
  int code = 0;
  // 2025010100 is far above the limit of 1e3, but an int read is not checked against it.
  EXPECT_TRUE(whole.Read(code));
}

TEST(TextReader, InputCeilingAdmitsItsOwnValueAndRefusesNonFiniteOrLargerNumbers) {
  const double ceiling = platform::kLargestInputMagnitude;
  for (double v : {0.0, -0.0, 1e-300, ceiling, -ceiling}) EXPECT_TRUE(platform::IsPlausibleMagnitude(v)) << v;
  // nextafter gives the first double above the ceiling, so the ceiling is shown to be inclusive by
  // exactly one step.
  for (double v : {std::nextafter(ceiling, 2 * ceiling), -2 * ceiling, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(platform::IsPlausibleMagnitude(v)) << v;
  }
  // The figure the messages quote reads back as the ceiling itself.
  double quoted = 0;
  // The text must parse back to exactly the ceiling, so a message never quotes a figure that
  // differs from the test applied.
  ASSERT_TRUE(platform::ParseNumber(platform::LargestInputMagnitudeText(), quoted));
  EXPECT_EQ(quoted, ceiling);
}
