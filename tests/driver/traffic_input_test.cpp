/*
 * Tests how Traffic_Input reads a project's traffic in two forms. The processed form is a general
 * file plus one file per axle type (single, tandem, tridem, quad), all named from the project
 * path. The load-group form is one text file of frequencies, dates, a count with growth, tires and
 * evaluation points. Both readers fill summary and the monthly axleLoadCounts, indexed by axle
 * type, month row and load bin; the load-group reader also fills wheelLayout and evalPointSet. The
 * helpers write small made-up files into fresh folders so each value can be traced, and the last
 * test checks that broken inputs are refused as input errors naming the file and line.
 */
#include "driver/traffic_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input_files_fixture.h"
#include "platform/run_error.h"

using namespace velmo;
using input_files::FreshDir;
using input_files::SampleDir;
using input_files::WriteFile;

namespace {

// Only derives the input file names from the project path; nothing is read until a Read method is
// called.
std::unique_ptr<Traffic_Input> TrafficAt(const std::string& projectPath) {
  auto t = std::make_unique<Traffic_Input>();
  t->SetFileNames(projectPath);
  return t;
}

// Field `field` (0-based) of line `row` (0-based) of a comma-separated file,
// read with a plain stream: an independent look at the sample.
double CsvField(const std::string& path, int row, int field) {
  // Reads row + 1 lines and keeps the last one, then splits it on commas up to the wanted field.
  // For example, row 0, field 2 is the third value of the first line. stod throws if that field is
  // empty.
  std::ifstream in(path);
  std::string line;
  for (int r = 0; r <= row; ++r) std::getline(in, line);
  std::stringstream fields(line);
  std::string f;
  for (int i = 0; i <= field; ++i) std::getline(fields, f, ',');
  return std::stod(f);
}

// A month row of an axle file: number, calendar month, bins counts.
std::string AxleRows(int rows, int bins, double daily) {
  // Each row is its 1-based number, a calendar month cycling 1 to 12, and then bins values. Only
  // bin index 3 holds daily. std::to_string prints six decimals, so a row starts "1,1,0.000000,",
  // the text that the empty-field case later replaces.
  std::string text;
  for (int j = 0; j < rows; ++j) {
    text += std::to_string(j + 1) + "," + std::to_string(j % 12 + 1);
    for (int b = 0; b < bins; ++b) text += "," + std::to_string(b == 3 ? daily : 0.0);
    text += "\n";
  }
  return text;
}

// Writes the five files of processed traffic; daily[t] goes to bin 4 of
// every row of type t.
void WriteProcessed(const input_files::fs::path& dir, const std::string& general, int rows,
                    const double daily[4]) {
  // The files take the stem road, so they match a project path ending in road.qrn. Each axle file
  // gets kBinCount[t] bins.
  WriteFile(dir / "road_GeneralOutput.csv", general);
  const char* suffix[4] = {"_SingleAxleOutput.csv", "_TandemAxleOutput.csv",
                           "_TridemAxleOutput.csv", "_QuadAxleOutput.csv"};
  for (int t = 0; t < 4; ++t) {
    WriteFile(dir / ("road" + std::string(suffix[t])), AxleRows(rows, kBinCount[t], daily[t]));
  }
}

}  // namespace

TEST(TrafficInput, SampleProcessedTrafficReadsIntoTheSummaryAndMonthlyCounts) {
  const std::string dir = SampleDir("flexible");
  auto traffic = TrafficAt(dir + "flexible.qrn");
  traffic->ReadProcessedTraffic();
  const TrafficSummary& s = traffic->summary;

  EXPECT_EQ(s.leadValue, 1);
  EXPECT_EQ(s.designLife, 240.0);
  EXPECT_EQ(s.generalValues[0], 2000.0);
  EXPECT_EQ(s.generalValues[2], 95.0);
  EXPECT_EQ(s.tirePressure, 120.0);
  EXPECT_EQ(s.dualSpacing, 12.0);
  EXPECT_EQ(s.tandemSpacing, 51.6);
  EXPECT_EQ(s.tridemSpacing, 49.2);
  EXPECT_EQ(s.quadSpacing, 49.2);
  EXPECT_EQ(s.wanderStdDev, 10.0);
  // Type t, counting from 0 for single, has t + 1 axles and 4 (t + 1) tires: 4 on a single axle up
  // to 16 on a quad.
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(s.binCount[t], kBinCount[t]);
    EXPECT_EQ(s.tireCount[t], 4 * (t + 1));
    EXPECT_EQ(s.axleCount[t], t + 1);
    EXPECT_EQ(s.axlePresent[t], 1);
  }
  // highestAxleType is the 0-based index of the highest type present: 3 means quad axles are
  // present.
  EXPECT_EQ(s.highestAxleType, 3);

  // Bin loads: kN x 224.8.
  EXPECT_EQ(s.binLoad[0][0], 6.65 * 224.8);
  // Bin loads are the files' kN values times 224.8; for example, the first single bin of 6.65 kN
  // reads as 1494.92.
  EXPECT_EQ(s.binLoad[1][38], 360.35 * 224.8);
  EXPECT_EQ(s.binLoad[2][12], 206.85 * 224.8);
  EXPECT_EQ(s.binLoad[3][30], 447.05 * 224.8);
  EXPECT_EQ(s.binLoad[2][31], 0.0);

  // Monthly counts are the daily counts of the files x 30.5, month row by
  // load bin (fields 3 onward).
  const char* files[4] = {"flexible_SingleAxleOutput.csv", "flexible_TandemAxleOutput.csv",
                          "flexible_TridemAxleOutput.csv", "flexible_QuadAxleOutput.csv"};
  // Rows 0, 11, 120 and 239 run from the first month to the last of the 240-month design life.
  // Field 2 + bin skips each row's number and month.
  for (int t = 0; t < 4; ++t) {
    for (int row : {0, 11, 120, 239}) {
      for (int bin : {0, 8, 12, kBinCount[t] - 1}) {
        EXPECT_EQ(traffic->axleLoadCounts[t][row][bin],
                  CsvField(dir + files[t], row, 2 + bin) * 30.5)
            << t << " " << row << " " << bin;
      }
    }
  }
  // About 1150 single axles a day in the first month, growing over the years.
  double firstMonth = 0.0, lastMonth = 0.0;
  // Sums all 39 single-axle bins for month 0 and for month 228, the first month of the twentieth
  // year (19 x 12).
  for (int b = 0; b < 39; ++b) {
    firstMonth += traffic->axleLoadCounts[0][0][b];
    lastMonth += traffic->axleLoadCounts[0][228][b];
  }
  constexpr double kAboutADay = 150.0;  // the sample's daily singles, about 1150, as its README rounds them
  EXPECT_NEAR(firstMonth / 30.5, 1150.0, kAboutADay);
  EXPECT_GT(lastMonth, 1.3 * firstMonth);
  // Row 240 lies past the 240-month design life, so it holds no traffic.
  EXPECT_EQ(traffic->axleLoadCounts[0][240][8], 0.0);
}

TEST(TrafficInput, DesignLifeIsTruncatedToWholeMonths) {
  const double daily[4] = {1.0, 1.0, 1.0, 1.0};
  // Years are converted to months and truncated: 20.5 x 12 = 246 exactly, while 20.99 x 12 =
  // 251.88 becomes 251.
  for (const auto& [years, months] : {std::pair{"20.5", 246}, std::pair{"20.99", 251}}) {
    const auto dir = FreshDir("traffic_life");
    WriteProcessed(dir, std::string("1,") + years + ",0,0,0,100,13.5,50,50,50\n0,0,0,0,8\n", months,
                   daily);
    auto traffic = TrafficAt((dir / "road.qrn").string());
    traffic->ReadProcessedTraffic();
    EXPECT_EQ(traffic->summary.designLife, months) << years;
    // The last month row is months - 1, and its bin 3 holds daily 1.0 x 30.5.
    EXPECT_EQ(traffic->axleLoadCounts[0][months - 1][3], 30.5) << years;
  }
}

TEST(TrafficInput, AbsentAxleTypesAndTheHighestTypePresent) {
  const auto dir = FreshDir("traffic_present");
  // Singles at 2 and quads at 0.5 a day, tandems and tridems at none; presence follows from the
  // counts, so types 1 and 2 read as absent.
  const double singleAndQuad[4] = {2.0, 0.0, 0.0, 0.5};
  WriteProcessed(dir, "1,1,0,0,0,100,13.5,50,50,50\n0,0,0,0,8\n", 12, singleAndQuad);
  auto traffic = TrafficAt((dir / "road.qrn").string());
  traffic->ReadProcessedTraffic();
  EXPECT_EQ(traffic->summary.axlePresent[0], 1);
  EXPECT_EQ(traffic->summary.axlePresent[1], 0);
  EXPECT_EQ(traffic->summary.axlePresent[2], 0);
  EXPECT_EQ(traffic->summary.axlePresent[3], 1);
  EXPECT_EQ(traffic->summary.highestAxleType, 3);

  const double none[4] = {0.0, 0.0, 0.0, 0.0};
  // Overwrites the same files with all zero counts, so a new reader sees no axle type present and
  // highestAxleType falls to 0.
  WriteProcessed(dir, "1,1,0,0,0,100,13.5,50,50,50\n0,0,0,0,8\n", 12, none);
  auto empty = TrafficAt((dir / "road.qrn").string());
  empty->ReadProcessedTraffic();
  EXPECT_EQ(empty->summary.highestAxleType, 0);
  EXPECT_EQ(empty->summary.axlePresent[0], 0);
}

TEST(TrafficInput, FileNamesAreThePathCutAtItsFirstQrn) {
  struct Case {
    const char* path;
    const char* general;
    const char* quad;
  };
  // The path is cut at its first .qrn, even when that lies in a folder name: C:\a.qrn\road.qrn
  // gives C:\a_GeneralOutput.csv. A path without .qrn leaves only the suffix. Both kinds of
  // separator pass through unchanged.
  const Case cases[] = {
      {"C:\\p\\road.qrn", "C:\\p\\road_GeneralOutput.csv", "C:\\p\\road_QuadAxleOutput.csv"},
      {"/p/road.qrn", "/p/road_GeneralOutput.csv", "/p/road_QuadAxleOutput.csv"},
      {"C:\\a.qrn\\road.qrn", "C:\\a_GeneralOutput.csv", "C:\\a_QuadAxleOutput.csv"},
      {"road.txt", "_GeneralOutput.csv", "_QuadAxleOutput.csv"},
  };
  for (const Case& c : cases) {
    auto traffic = TrafficAt(c.path);
    EXPECT_EQ(traffic->generalFileName(), c.general);
    EXPECT_EQ(traffic->axleFileName(QuadAxle), c.quad);
  }
  auto traffic = TrafficAt("/p/road.qrn");
  EXPECT_EQ(traffic->axleFileName(SingleAxle), "/p/road_SingleAxleOutput.csv");
  EXPECT_EQ(traffic->axleFileName(TandemAxle), "/p/road_TandemAxleOutput.csv");
  EXPECT_EQ(traffic->axleFileName(TridemAxle), "/p/road_TridemAxleOutput.csv");
}

namespace {

// A load-group file with the given tire lines ("x y" each) and dates.
std::string LoadGroup(const std::vector<std::string>& tires, const std::string& first = "03/15/2010",
                      const std::string& second = "02/01/2030", const std::string& growth = "2") {
  // The lines are: 1 the count of layer frequencies, 2 and 3 their values, 4 wander, 5 and 6 the
  // dates, 7 the monthly count, 8 growth in percent, 10 load, 11 pressure, 12 radius and 13 the
  // tire count. Then come the tires, the evaluation positions with their y values, and 13 x
  // values. The refusal tests quote these line numbers.
  std::string text =
      "3 layers\n"
      "10.5 8.25\n"
      "4.0\n"   // the third value runs over to the next line
      "7.5 wander\n" +
      first + "\n" + second + "\n1000 count\n" + growth +
      " growth\nload group\n4500 load\n100 pressure\n3.8 radius\n" +
      std::to_string(tires.size()) + " tires\n";
  for (const auto& t : tires) text += t + " tire\n";
  text += "2 positions\n0 first\n25 second\n";
  text += "-10 -5 0 5 10 15 20 25 30 35 40 45\n50\n";
  return text;
}

}  // namespace

TEST(TrafficInput, LoadGroupFileGivesTiresAxlesPointsAndGrowingCounts) {
  const auto dir = FreshDir("traffic_group");
  const auto path = dir / "group.txt";
  WriteFile(path, LoadGroup({"0 0", "12 0", "0 100", "12 100", "0 50", "12 50"}));
  auto traffic = std::make_unique<Traffic_Input>();
  // The dates give the span as 12 times the year difference plus the month difference plus 1. For
  // 03/2010 to 02/2030 that is 240 - 1 + 1 = 240 months.
  traffic->ReadTrafficFile(path.string());
  const TrafficSummary& s = traffic->summary;

  EXPECT_EQ(s.layerLoadFrequency[1], 10.5);
  EXPECT_EQ(s.layerLoadFrequency[2], 8.25);
  EXPECT_EQ(s.layerLoadFrequency[3], 4.0);
  EXPECT_EQ(s.wanderStdDev, 7.5);
  EXPECT_EQ(traffic->trafficStartMonth, 3);
  EXPECT_EQ(traffic->trafficStartYear, 2010);
  EXPECT_EQ(traffic->trafficMonths, 240.0f);
  EXPECT_EQ(s.tireLoad, 4500.0);
  EXPECT_EQ(s.tirePressure, 100.0);
  EXPECT_EQ(s.contactRadius, 3.8);
  // Contact area is load over pressure: 4500 / 100 = 45.
  EXPECT_EQ(s.contactArea, 45.0);
  EXPECT_EQ(s.tireCount[0], 6);
  EXPECT_EQ(s.binCount[0], 1);
  EXPECT_EQ(s.axlePresent[0], 1);
  EXPECT_EQ(s.binLoad[0][0], 6 * 4500.0);
  EXPECT_EQ(s.axleCount[0], 3);
  // The tire y values 0, 100 and 50 give three axle positions, and the largest gap between
  // neighbours in sorted order is 50.
  EXPECT_EQ(s.largestAxleGap, 50.0);
  EXPECT_EQ(s.tandemSpacing, 0.0);
  EXPECT_EQ(traffic->wheelLayout.block[0].x[1], 12.0);
  EXPECT_EQ(traffic->wheelLayout.block[0].y[2], 100.0);

  EXPECT_EQ(traffic->evalPointSet.nPositions, 2);
  // 13 x values at each of 2 positions make 26 points; point 13 + 12 is the last x (50) of the
  // second position (y 25).
  EXPECT_EQ(traffic->evalPointSet.nPoints, 26);
  EXPECT_EQ(traffic->evalPointSet.x[13 + 12], 50.0);
  EXPECT_EQ(traffic->evalPointSet.y[13 + 12], 25.0);
  EXPECT_EQ(traffic->evalPointSet.x[0], -10.0);
  EXPECT_EQ(traffic->evalPointSet.y[12], 0.0);

  // The count grows once per 12 months: c, 1.02 c, 1.0404 c.
  constexpr double kGrowthTolerance = 1e-9;
  EXPECT_EQ(traffic->axleLoadCounts[0][0][0], 1000.0);
  EXPECT_EQ(traffic->axleLoadCounts[0][11][0], 1000.0);
  EXPECT_NEAR(traffic->axleLoadCounts[0][12][0], 1020.0, kGrowthTolerance);
  EXPECT_NEAR(traffic->axleLoadCounts[0][23][0], 1020.0, kGrowthTolerance);
  EXPECT_NEAR(traffic->axleLoadCounts[0][24][0], 1040.4, kGrowthTolerance);
  // Row 599 lies in the fiftieth year, after 49 yearly steps of 2 %, so the tolerance is scaled by
  // the base count.
  EXPECT_NEAR(traffic->axleLoadCounts[0][599][0], 1000.0 * std::pow(1.02, 49), 1000.0 * kGrowthTolerance);

  // All tires on one axle: one axle position and no gap.
  WriteFile(path, LoadGroup({"0 0", "12 0"}));
  auto single = std::make_unique<Traffic_Input>();
  single->ReadTrafficFile(path.string());
  // Both tires share y = 0, so there is one axle position and no gap.
  EXPECT_EQ(single->summary.axleCount[0], 1);
  EXPECT_EQ(single->summary.largestAxleGap, 0.0);
}

TEST(TrafficInput, SampleLoadGroupFile) {
  auto traffic = std::make_unique<Traffic_Input>();
  // The project file names it relative to the project folder; a backslash
  // path opens as well.
  std::string name = SampleDir("flexible_mode1") + "flexible_mode1_traffic.txt";
  // Turns every separator into a backslash, so the reader must open a path written that way.
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  traffic->ReadTrafficFile(name);
  const TrafficSummary& s = traffic->summary;
  EXPECT_EQ(s.layerLoadFrequency[1], 15.0);
  EXPECT_EQ(s.layerLoadFrequency[2], 12.0);
  EXPECT_EQ(s.layerLoadFrequency[3], 0.0);
  EXPECT_EQ(s.wanderStdDev, 10.0);
  EXPECT_EQ(traffic->trafficStartMonth, 9);
  EXPECT_EQ(traffic->trafficMonths, 24.0f);
  EXPECT_EQ(s.tireCount[0], 4);
  EXPECT_EQ(s.axleCount[0], 2);
  EXPECT_EQ(s.largestAxleGap, 51.6);
  EXPECT_EQ(s.binLoad[0][0], 18000.0);
  EXPECT_EQ(s.contactArea, 4500.0 / 120.0);
  EXPECT_EQ(traffic->evalPointSet.nPoints, 26);
  // Point 13 is the first point of the second evaluation position.
  EXPECT_EQ(traffic->evalPointSet.y[13], 25.8);
  EXPECT_EQ(traffic->axleLoadCounts[0][12][0], 2600.0 * 1.03);
}

namespace {

// A case uses the processed form when general is set, and the load-group form otherwise.
// singleFile "-" deletes the single-axle file. An empty groupFile names a file that does not
// exist, and "<dir>" names a folder. line is 0 where the file cannot be opened at all.
struct BadTraffic {
  const char* name;
  std::string general;       // mode 0: general file ("" for mode 1)
  int rows;                  // mode 0: rows of each axle file
  std::string singleFile;    // mode 0: replaces the single-axle file when set
  std::string groupFile;     // mode 1: the load-group file
  const char* file;          // part of the file name in the error
  const char* message;
  int line;
};

// Gives n tires at x 0, with y cycling through distinctY values 0, 10, 20 and so on. Tires(21, 2)
// puts 21 tires on two axle positions, and Tires(6, 6) puts one tire on each of six.
std::vector<std::string> Tires(int n, int distinctY) {
  std::vector<std::string> t;
  for (int k = 0; k < n; ++k) t.push_back("0 " + std::to_string(10 * (k % distinctY)));
  return t;
}

// Replaces only the first occurrence; from must occur in text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

}  // namespace

TEST(TrafficInput, MalformedTrafficIsRefusedNamingFileAndLine) {
  const std::string okGeneral = "1,1,0,0,0,100,13.5,50,50,50\n0,0,0,0,8\n";
  const std::string group = LoadGroup({"0 0", "12 0"});
  const BadTraffic cases[] = {
      {"design life over 50 years", "1,50.1,0,0,0,100,13.5,50,50,50\n0,0,0,0,8\n", 601, "", "",
       "GeneralOutput", "601 months", 1},
      {"design life under a month", "1,0.05,0,0,0,100,13.5,50,50,50\n0,0,0,0,8\n", 1, "", "",
       "GeneralOutput", "0 months", 1},
      {"tire pressure 0", "1,1,0,0,0,0,13.5,50,50,50\n0,0,0,0,8\n", 12, "", "", "GeneralOutput",
       "tire pressure", 1},
      {"general line of nine values", "1,1,0,0,0,100,13.5,50,50\n0,0,0,0,8\n", 12, "", "",
       "GeneralOutput", "ten values", 1},
      {"no second general line", "1,1,0,0,0,100,13.5,50,50,50\n", 12, "", "", "GeneralOutput",
       "second general", 2},
      {"axle file short of rows", okGeneral, 12, AxleRows(11, 39, 1.0), "", "SingleAxle",
       "unexpected end of file", 12},
      {"axle row with an empty field", okGeneral, 12,
       Replace(AxleRows(12, 39, 1.0), "1,1,0.000000,", "1,1,,"), "", "SingleAxle",
       "41 comma-separated fields", 1},
      {"negative axle count", okGeneral, 12, AxleRows(12, 39, -1.0), "", "SingleAxle",
       "negative axle count", 1},
      {"missing axle file", okGeneral, 12, "-", "", "SingleAxle", "cannot be opened", 0},
      {"21 tires", "", 0, "", LoadGroup(Tires(21, 2)), "group.txt", "21 tires", 13},
      {"no tires", "", 0, "", LoadGroup({}), "group.txt", "0 tires", 13},
      {"six axle positions", "", 0, "", LoadGroup(Tires(6, 6)), "group.txt", "6 axle positions", 13},
      {"no evaluation position", "", 0, "", Replace(group, "2 positions\n0 first\n25 second", "0 positions"),
       "group.txt", "0 evaluation positions", 16},
      {"six evaluation positions", "", 0, "", Replace(group, "2 positions", "6 positions"), "group.txt",
       "6 evaluation positions", 16},
      {"ten layer frequencies", "", 0, "", Replace(group, "3 layers", "10 layers"), "group.txt",
       "10 layer loading", 1},
      {"tire load 0", "", 0, "", Replace(group, "4500 load", "0 load"), "group.txt", "tire load", 10},
      {"tire pressure 0", "", 0, "", Replace(group, "100 pressure", "-1 pressure"), "group.txt",
       "tire pressure", 11},
      {"negative count", "", 0, "", Replace(group, "1000 count", "-5 count"), "group.txt",
       "negative monthly count", 7},
      {"date of 20 characters", "", 0, "", LoadGroup({"0 0"}, "03/15/2010          "), "group.txt",
       "19 characters", 5},
      {"date without year", "", 0, "", LoadGroup({"0 0"}, "03-15-2010"), "group.txt", "MM/DD/YYYY", 5},
      {"month 13", "", 0, "", LoadGroup({"0 0"}, "13/15/2010"), "group.txt", "month", 5},
      {"second date before the first", "", 0, "", LoadGroup({"0 0"}, "03/15/2010", "01/01/2010"),
       "group.txt", "span -1 months", 6},
      {"dates over 50 years", "", 0, "", LoadGroup({"0 0"}, "01/15/2010", "01/01/2060"), "group.txt",
       "span 601 months", 6},
      {"a word for a number", "", 0, "", Replace(group, "3.8 radius", "radius"), "group.txt",
       "\"radius\" is not a number", 12},
      {"file ends early", "", 0, "", group.substr(0, group.find("-10 -5")), "group.txt",
       "unexpected end of file", 19},
      {"no such traffic file", "", 0, "", "", "absent.txt", "cannot be opened", 0},
      {"a folder for a traffic file", "", 0, "", "<dir>", "sub", "cannot be opened", 0},
  };
  // Every axle type gets 1 a day, so only the broken part of each case can cause the refusal.
  const double daily[4] = {1.0, 1.0, 1.0, 1.0};
  for (const BadTraffic& c : cases) {
    // A fresh folder per case drops the files of the case before.
    const auto dir = FreshDir("traffic_bad");
    auto traffic = TrafficAt((dir / "road.qrn").string());
    try {
      if (!c.general.empty()) {
        WriteProcessed(dir, c.general, c.rows, daily);
        if (c.singleFile == "-") {
          input_files::fs::remove(dir / "road_SingleAxleOutput.csv");
        } else if (!c.singleFile.empty()) {
          WriteFile(dir / "road_SingleAxleOutput.csv", c.singleFile);
        }
        traffic->ReadProcessedTraffic();
      } else if (c.groupFile == "<dir>") {
        input_files::fs::create_directories(dir / "sub");
        traffic->ReadTrafficFile((dir / "sub").string());
      } else if (c.groupFile.empty()) {
        traffic->ReadTrafficFile((dir / "absent.txt").string());
      } else {
        WriteFile(dir / "group.txt", c.groupFile);
        traffic->ReadTrafficFile((dir / "group.txt").string());
      }
      // Reached only when the input was read without an exception.
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::InputRefused) << c.name;
      // The file is matched by substring because the error carries the full path, folder included.
      EXPECT_NE(e.file().find(c.file), std::string::npos) << c.name << ": " << e.file();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
    }
  }
}
