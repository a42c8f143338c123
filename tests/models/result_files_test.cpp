/*
 * Checks the text layout of the monthly fatigue and rut result writers by writing into a temporary
 * file or a string stream and reading the text back. Each test starts from a value-initialised
 * MonthlyAccumulators, sets a few history cells, calls WriteMonthlyResults or
 * WritePermanentDeformation, and compares line counts, tab counts and four-digit scientific fields
 * at fixed line offsets. Temporary names carry the process id, so concurrent test processes use
 * different files, and each file test removes its file at the end.
 */
#include "models/result_files.h"

#include "platform/text_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Reads a whole file as lines with the newline stripped; a file that cannot be opened yields an
// empty vector, because the first getline fails.
std::vector<std::string> Lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Joins the system temp directory, a fixed prefix, the process id and the caller's suffix, e.g.
// pid 4242 with ".fat" gives velmo_results_4242.fat.
std::filesystem::path TempFile(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string("velmo_results_") + std::to_string(getpid()) + name);
}

}  // namespace

TEST(FatigueFile, LayoutIsCountsDepthsLocationsAndOneLocationMajorLinePerMonth) {
  // Only the cells set below are expected to be non-zero; every other history entry keeps its
  // value-initialised state.
  auto acc = std::make_unique<velmo::MonthlyAccumulators>(velmo::MonthlyAccumulators{});
  velmo::DepthSet depths;
  depths.nDamageDepths = 3;
  // The values 0.499999 and 5.999999 print as 5.000e-01 and 6.000e+00, showing rounding to four
  // significant digits; entry 0 keeps its default and prints as 0.000e+00.
  depths.damageDepths[1] = 0.499999;
  depths.damageDepths[2] = 5.999999;
  velmo::EvalPointSet points;
  for (int i = 0; i < 10; ++i) points.x[i] = i;
  // Indexed as [depth][location][month]: depth 2, location 1, month 2.
  acc->fatigueDamageHistory[2][1][2] = 0.0123456;
  const auto path = TempFile(".fat");
  velmo::WriteMonthlyResults(path.string(), 10, depths, points, 2, *acc);
  const auto lines = Lines(path);
  // Header: depth count, depth line, location count, ten location lines, month count, then one
  // line per month for the two months.
  ASSERT_EQ(lines.size(), 1u + 1 + 1 + 10 + 1 + 2);
  EXPECT_EQ(lines[0], "3");
  EXPECT_EQ(lines[1], "0.000e+00\t5.000e-01\t6.000e+00\t");
  EXPECT_EQ(lines[2], "10");
  EXPECT_EQ(lines[4], "1.000e+00\t0.000e+00");
  EXPECT_EQ(lines[13], "2");
  const std::string& month2 = lines[15];
  // Ten locations times three depths gives 30 values, each followed by a tab, as on the depth
  // line.
  EXPECT_EQ(std::count(month2.begin(), month2.end(), '\t'), 30);
  // location 1, depth 2 is the sixth value of the line
  std::istringstream fields(month2);
  std::string v;
  // Six tab-delimited reads leave the sixth field in v: location 0 fills fields 1 to 3, location 1
  // fields 4 to 6; 0.0123456 prints as 1.235e-02.
  for (int i = 0; i < 6; ++i) std::getline(fields, v, '\t');
  EXPECT_EQ(v, "1.235e-02");
  std::filesystem::remove(path);
}

TEST(FatigueFile, LargestDamageIsPrintedSoThatItReadsBackAsANumber) {
  // A life too short to represent gives the largest double, which four
  // digits would round up to 1.798e+308, beyond any double.
  auto acc = std::make_unique<velmo::MonthlyAccumulators>(velmo::MonthlyAccumulators{});
  velmo::DepthSet depths;
  depths.nDamageDepths = 2;
  velmo::EvalPointSet points;
  for (int i = 0; i < 10; ++i) points.x[i] = i;
  constexpr double kLargest = std::numeric_limits<double>::max();
  // Months 1 to 4 must all read back as 1.797e308, the largest four-digit value not above the
  // double maximum; month 5 checks that an ordinary value passes through unchanged.
  const double damages[] = {kLargest, std::nextafter(kLargest, 0.0), 1.7975e308, 1.797e308, 1.2e-3};
  for (int m = 1; m <= 5; ++m) acc->fatigueDamageHistory[1][0][m] = damages[m - 1];
  std::ostringstream out;
  velmo::WriteMonthlyResults(out, 10, depths, points, 5, *acc);
  auto reader = platform::TextReader::FromText(out.str(), "test.fat");
  // Skips the same header as the layout test: 1 + 1 + 1 + 10 + 1 lines.
  reader.SkipLines(1 + 1 + 1 + 10 + 1);
  for (int m = 1; m <= 5; ++m) {
    // Seeded with -1 so a read that leaves its target untouched cannot pass as the expected 0.
    double first = -1.0, second = -1.0;
    reader.Read(first);
    reader.Read(second);
    reader.SkipLine();  // the other locations of the month
    // Depth 0 at location 0 was never set, so the first field of each month is zero.
    EXPECT_EQ(first, 0.0);
    if (m < 5) {
      EXPECT_EQ(second, 1.797e308) << "month " << m;
    } else {
      EXPECT_EQ(second, 1.2e-3);
    }
  }
  // A parse failure in any of the reads above would surface here.
  EXPECT_NO_THROW(reader.ThrowIfFailed());
}

TEST(RutFile, SumsTheSublayersOfEachLayerAndEndsWithTheTotal) {
  auto acc = std::make_unique<velmo::MonthlyAccumulators>(velmo::MonthlyAccumulators{});
  velmo::PavementStructure s;
  s.nInputLayers = 2;
  s.nSublayers = 4;
  s.layerType[1] = 0;
  s.layerType[2] = 5;
  s.layerSublayerCount[1] = 3;
  s.layerSublayerCount[2] = 1;
  for (int k = 0; k < 3; ++k) acc->rutDepthHistory[k][0][1] = 0.01 * (k + 1);
  acc->rutDepthHistory[3][0][1] = 0.5;
  acc->totalRutHistory[0][1] = 0.56;
  velmo::EvalPointSet points;
  const auto path = TempFile(".rut");
  velmo::WritePermanentDeformation(path.string(), s, 0, points, 1, 10, *acc);
  const auto lines = Lines(path);
  // Input layer count, then sublayer count.
  EXPECT_EQ(lines[0], "2\t4");
  // Row of layer 1: its number, type 0 and its three sublayers.
  EXPECT_EQ(lines[1], "1\t0\t3");
  EXPECT_EQ(lines[3], "10");
  EXPECT_EQ(lines[14], "1");  // months
  EXPECT_EQ(lines[15], "1");  // layer 1
  EXPECT_EQ(lines[16].substr(0, 10), "6.000e-02\t");
  // Ten locations, one tab after each value.
  EXPECT_EQ(std::count(lines[16].begin(), lines[16].end(), '\t'), 10);
  EXPECT_EQ(lines[17], "2");
  EXPECT_EQ(lines[18].substr(0, 10), "5.000e-01\t");
  EXPECT_EQ(lines[19], "Total Permanent Deformation");
  EXPECT_EQ(lines[20].substr(0, 10), "5.600e-01\t");
  EXPECT_EQ(lines.size(), 21u);
  // Any other traffic mode: counts and layer table only.
  velmo::WritePermanentDeformation(path.string(), s, 2, points, 1, 10, *acc);
  EXPECT_EQ(Lines(path).size(), 3u);
  std::filesystem::remove(path);
}
