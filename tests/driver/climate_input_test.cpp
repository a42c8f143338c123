#include "driver/climate_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "driver/startup_inputs.h"
#include "input_files_fixture.h"
#include "platform/run_error.h"

using namespace velmo;
using input_files::FreshDir;
using input_files::SampleDir;
using input_files::WriteFile;

namespace {

// Values written with three decimals and read back by atof-style conversion.
constexpr double kReadTolerance = 1e-12;
// Gravimetric moisture of 10 to 30 percent from a volumetric value read as
// text and divided by the unit weight ratio: a few roundings of 30.
constexpr double kMoistureTolerance = 1e-9;

// The structure of the flexible sample: 1.5 in and 4 in of asphalt, 8 in of
// granular base, subgrade (unit weights 150, 148, 127 and 110 pcf).
PavementStructure FlexibleStructure() {
  PavementStructure s;
  s.nInputLayers = 4;
  s.layerType[1] = Asphalt;
  s.layerType[2] = Asphalt;
  s.layerType[3] = GranularBase;
  s.layerType[4] = Subgrade;
  s.unitWeightRatio[1] = 150.0 / 62.4;
  s.unitWeightRatio[2] = 148.0 / 62.4;
  s.unitWeightRatio[3] = 127.0 / 62.4;
  s.unitWeightRatio[4] = 110.0 / 62.4;
  return s;
}

std::unique_ptr<ICM_Input> ClimateAt(const std::string& projectPath) {
  auto icm = std::make_unique<ICM_Input>();
  icm->SetFileNames(projectPath);
  return icm;
}

}  // namespace

TEST(ClimateInput, SampleProjectReadsIntoTheExpectedNodesAndRecords) {
  auto icm = ClimateAt(SampleDir("flexible") + "flexible.qrn");
  const PavementStructure s = FlexibleStructure();
  const ClimateSetup setup = ReadClimateInputs(*icm, s, 0);

  ASSERT_EQ(icm->nodeCount, 13);
  const int layers[13] = {1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4};
  const double thickness[13] = {0.5, 0.5, 0.5, 1, 1, 1, 1, 4, 4, 6, 12, 24, 54};
  const int types[13] = {0, 0, 0, 0, 0, 0, 0, 3, 3, 5, 5, 5, SubgradeBottom};
  for (int k = 0; k < 13; ++k) {
    EXPECT_EQ(icm->nodeLayer[k], layers[k]) << k;
    EXPECT_EQ(icm->nodeThickness[k], thickness[k]) << k;
    EXPECT_EQ(icm->nodeLayerType[k], types[k]) << k;
  }
  EXPECT_EQ(icm->layerNodeCount[1], 3);
  EXPECT_EQ(icm->layerNodeCount[2], 4);
  EXPECT_EQ(icm->layerNodeCount[3], 2);
  EXPECT_EQ(icm->layerNodeCount[4], 4);
  EXPECT_EQ(setup.asphaltNodeCount, 7);
  EXPECT_EQ(setup.lastConcreteNode, 0);

  // 252 months from May 2025; every March has a frozen and a thawed
  // sub-period.
  ASSERT_EQ(icm->periodCount, 252);
  int total = 0;
  for (int p = 1; p <= 252; ++p) {
    const int calendarMonth = (5 + p - 2) % 12 + 1;
    EXPECT_EQ(icm->subPeriodCount[p], calendarMonth == 3 ? 2 : 1) << p;
    total += icm->subPeriodCount[p];
  }
  EXPECT_EQ(icm->subPeriodTotal, total);
  EXPECT_EQ(total, 273);

  // Record 1 (May 2025): the base's volumetric moisture 0.155 is 7.6 percent
  // at 127 pcf; the closing line gives the two slots below the last node
  // with the subgrade's unit weight.
  const SubPeriodRecord& may = icm->records[1];
  EXPECT_NEAR(may.nodeValue1[8], 0.863, kReadTolerance);
  EXPECT_NEAR(may.nodeValue2[8], 0.155 * 100.0 / (127.0 / 62.4), kReadTolerance);
  EXPECT_NEAR(may.nodeValue2[12], 0.325 * 100.0 / (110.0 / 62.4), kReadTolerance);
  EXPECT_NEAR(may.nodeValue1[13], 0.970, kReadTolerance);
  EXPECT_NEAR(may.nodeValue2[14], 0.325 * 100.0 / (110.0 / 62.4), kReadTolerance);
  const double mayTop[5] = {58.5, 66.8, 72.5, 78.2, 86.5};
  for (int q = 0; q < 5; ++q) EXPECT_EQ(may.quintileValues[0][q], mayTop[q]);
  EXPECT_EQ(icm->meanAnnualAirTemperature, 51.6);

  // Quintiles rise from the first to the fifth in every asphalt node of
  // every record; the other nodes have none.
  for (int r = 1; r <= total; ++r) {
    for (int k = 0; k < 13; ++k) {
      for (int q = 1; q < 5; ++q) {
        if (k < 7) {
          EXPECT_LT(icm->records[r].quintileValues[k][q - 1], icm->records[r].quintileValues[k][q]);
        } else {
          EXPECT_EQ(icm->records[r].quintileValues[k][q], 0.0);
        }
      }
    }
  }
  // The seasons: January 2026 (record 9) is much colder at the surface than
  // July 2025 (record 3), and the thaw of March 2026 (records 11, 12) weakens
  // the frozen base.
  EXPECT_LT(icm->records[9].quintileValues[0][2], 40.0);
  EXPECT_GT(icm->records[3].quintileValues[0][2], 80.0);
  EXPECT_GT(icm->records[11].nodeValue1[7], 1.0);
  EXPECT_LT(icm->records[12].nodeValue1[7], 1.0);
}

TEST(ClimateInput, FileNamesAreFolderPlusFileNameCutAtItsFirstQrn) {
  struct Case {
    const char* path;
    const char* space;
    const char* fatigue;
    const char* tst;
  };
  const Case cases[] = {
      {"C:\\p\\road.qrn", "C:\\p\\road_space.dat", "C:\\p\\road_fatigue.dat", "C:\\p\\road.tst"},
      {"/data/p/road.qrn", "/data/p/road_space.dat", "/data/p/road_fatigue.dat", "/data/p/road.tst"},
      // A ".qrn" in a folder name stays: only the file name is cut.
      {"C:\\a.qrn\\road.qrn", "C:\\a.qrn\\road_space.dat", "C:\\a.qrn\\road_fatigue.dat",
       "C:\\a.qrn\\road.tst"},
      {"p.qrn/sub\\road.qrn", "p.qrn/sub\\road_space.dat", "p.qrn/sub\\road_fatigue.dat",
       "p.qrn/sub\\road.tst"},
      // No separator: the current folder.
      {"road.qrn", "road_space.dat", "road_fatigue.dat", "road.tst"},
      // A file name without ".qrn" leaves the stem empty.
      {"C:\\p\\road.txt", "C:\\p\\_space.dat", "C:\\p\\_fatigue.dat", "C:\\p\\.tst"},
  };
  for (const Case& c : cases) {
    auto icm = ClimateAt(c.path);
    EXPECT_EQ(icm->spaceFileName(), c.space) << c.path;
    EXPECT_EQ(icm->fatigueFileName(), c.fatigue) << c.path;
    EXPECT_EQ(icm->tstFileName(), c.tst) << c.path;
  }
}

namespace {

// Two layers (asphalt over subgrade), three nodes.
const char* kThreeNodeHead =
    "4,nodes+1\n"
    "Node,Layer,Thickness\n"
    "1,1,1.0\n"
    "2,1,2.0\n"
    "3,2,36\n";

std::string Block(double f, double w) {
  const std::string a = std::to_string(f) + "," + std::to_string(w);
  return "header\n1,1.0,0.0\n2,1.0,0.0\n3," + a + "\n" + a + "," + a + "\n";
}

PavementStructure TwoLayers(int lastType) {
  PavementStructure s;
  s.nInputLayers = 2;
  s.layerType[1] = Asphalt;
  s.layerType[2] = lastType;
  s.unitWeightRatio[1] = 2.0;
  s.unitWeightRatio[2] = 2.0;
  return s;
}

}  // namespace

TEST(ClimateInput, SubPeriodCountsExtraLinesAndTheClosingLine) {
  const auto dir = FreshDir("climate_blocks");
  // Period 1: header 0 (one sub-period); period 2: header 2 (three), with one
  // extra line before its second block only.
  WriteFile(dir / "road_space.dat",
            std::string(kThreeNodeHead) + "2,periods\n0\n" + Block(1.1, 0.2) + "2\n" +
                Block(1.2, 0.3) + "extra line\n" + Block(1.3, 0.4) + Block(1.4, 0.5));
  auto icm = ClimateAt((dir / "road.qrn").string());
  const PavementStructure s = TwoLayers(Subgrade);
  icm->ReadSpaceFile(s.unitWeightRatio, 2, 0);
  EXPECT_EQ(icm->layerNodeCount[1], 2);
  EXPECT_EQ(icm->layerNodeCount[2], 1);
  EXPECT_EQ(icm->subPeriodCount[1], 1);
  EXPECT_EQ(icm->subPeriodCount[2], 3);
  EXPECT_EQ(icm->subPeriodTotal, 4);
  for (int r = 1; r <= 4; ++r) {
    const double f = 1.0 + 0.1 * r;
    const double w = (0.1 + 0.1 * r) * 100.0 / 2.0;
    EXPECT_NEAR(icm->records[r].nodeValue1[2], f, kReadTolerance) << r;
    EXPECT_NEAR(icm->records[r].nodeValue2[2], w, kMoistureTolerance) << r;
    EXPECT_NEAR(icm->records[r].nodeValue1[3], f, kReadTolerance) << r;
    EXPECT_NEAR(icm->records[r].nodeValue2[4], w, kMoistureTolerance) << r;
  }

  // Over bedrock the closing line is read and dropped.
  auto overRock = ClimateAt((dir / "road.qrn").string());
  overRock->ReadSpaceFile(s.unitWeightRatio, 2, 1);
  EXPECT_EQ(overRock->subPeriodTotal, 4);
  EXPECT_EQ(overRock->records[1].nodeValue1[3], 0.0);
  EXPECT_EQ(overRock->records[4].nodeValue2[4], 0.0);
}

TEST(ClimateInput, PeriodCountZeroReadsOnlyTheNodes) {
  const auto dir = FreshDir("climate_noperiods");
  WriteFile(dir / "road_space.dat", std::string(kThreeNodeHead) + "0,periods\n");
  auto icm = ClimateAt((dir / "road.qrn").string());
  const PavementStructure s = TwoLayers(Subgrade);
  icm->ReadSpaceFile(s.unitWeightRatio, 2, 0);
  EXPECT_EQ(icm->nodeCount, 3);
  EXPECT_EQ(icm->periodCount, 0);
  EXPECT_EQ(icm->subPeriodCount[1], 0);
  EXPECT_EQ(icm->subPeriodTotal, 0);
}

TEST(ClimateInput, ConcreteNodesAndTheLowestSubgradeNode) {
  auto icm = std::make_unique<ICM_Input>();
  PavementStructure s;
  s.nInputLayers = 3;
  s.layerType[1] = ConcreteSlab;
  s.layerType[2] = GranularBase;
  s.layerType[3] = Subgrade;
  icm->nodeCount = 5;
  const int layers[5] = {1, 1, 2, 3, 3};
  for (int k = 0; k < 5; ++k) icm->nodeLayer[k] = layers[k];
  const ClimateSetup setup = PrepareClimateNodes(*icm, s);
  EXPECT_EQ(setup.lastConcreteNode, 1);
  EXPECT_EQ(setup.asphaltNodeCount, 0);
  EXPECT_EQ(icm->nodeLayerType[3], Subgrade);
  EXPECT_EQ(icm->nodeLayerType[4], SubgradeBottom);

  // A slab whose only node is node 0 counts as no concrete layer; a last
  // node that is not subgrade keeps its type.
  icm->nodeCount = 2;
  icm->nodeLayer[0] = 1;
  icm->nodeLayer[1] = 2;
  const ClimateSetup single = PrepareClimateNodes(*icm, s);
  EXPECT_EQ(single.lastConcreteNode, 0);
  EXPECT_EQ(icm->nodeLayerType[1], GranularBase);
}

namespace {

struct TstExpect {
  double mean1, sd1, mean2, sd2;
};

void ExpectHalf(const ICM_Input& icm, int half, int month, TstExpect e) {
  constexpr double kTol = 1e-15;  // values of order 1e-5
  EXPECT_NEAR(icm.TstStatistics[0][half][0][month], e.mean1, kTol) << half << " " << month;
  EXPECT_NEAR(icm.TstStatistics[1][half][0][month], e.sd1, kTol) << half << " " << month;
  EXPECT_NEAR(icm.TstStatistics[0][half][1][month], e.mean2, kTol) << half << " " << month;
  EXPECT_NEAR(icm.TstStatistics[1][half][1][month], e.sd2, kTol) << half << " " << month;
}

}  // namespace

TEST(ClimateInput, TstHalfMonthStatisticsByHand) {
  const auto dir = FreshDir("climate_tst");
  WriteFile(dir / "road.tst",
            "strain records\r\n"
            "date v1 v2\r\n"
            "2010010100 10 20\r\n"   // first record: counts once even with a 0 later
            "2010010500 30 0\r\n"    // value 2 of 0 is not summed
            "2010011600 50 60\r\n"   // day 16 closes the first half
            "2010012000 70 80\r\n"
            "2010020100 5 5\r\n"     // a new month closes the second half
            "2010021700 0 0\r\n"     // no day 16 in February; both 0: not counted
            "2010030100 1 1\r\n"
            "2010030200 2 2\r\n");   // the running half is never stored
  auto icm = ClimateAt((dir / "road.qrn").string());
  icm->ReadTstFile();
  const double r200 = std::sqrt(200.0) / 1e6;
  // January, days 1-15: n = 2; sums -40 and -20, squares 1000 and 400.
  ExpectHalf(*icm, 0, 0, {-40.0 / 2e6, r200, -20.0 / 2e6, r200});
  // January, from day 16: 50, 70 and 60, 80.
  ExpectHalf(*icm, 1, 0, {-120.0 / 2e6, r200, -140.0 / 2e6, r200});
  // February: no first half; one counted record has no spread (not NaN).
  ExpectHalf(*icm, 0, 1, {0.0, 0.0, 0.0, 0.0});
  ExpectHalf(*icm, 1, 1, {-5.0 / 1e6, 0.0, -5.0 / 1e6, 0.0});
  ExpectHalf(*icm, 1, 2, {0.0, 0.0, 0.0, 0.0});
}

TEST(ClimateInput, MissingTstLeavesTheStatisticsZero) {
  const auto dir = FreshDir("climate_notst");
  auto icm = ClimateAt((dir / "road.qrn").string());
  EXPECT_NO_THROW(icm->ReadTstFile());
  EXPECT_EQ(icm->TstStatistics[0][0][0][0], 0.0);
}

TEST(ClimateInput, SampleTstGivesOneStatisticPerHalfMonth) {
  auto icm = ClimateAt(SampleDir("flexible") + "flexible.qrn");
  icm->ReadTstFile();
  // Records every third day from September 2025: both halves of all but the
  // last of the 240 months are stored; contraction strains peak in winter.
  for (int m = 0; m < 239; ++m) {
    for (int half = 0; half < 2; ++half) {
      EXPECT_LT(icm->TstStatistics[0][half][0][m], 0.0) << m;
      EXPECT_GT(icm->TstStatistics[1][half][0][m], 0.0) << m;
    }
  }
  EXPECT_EQ(icm->TstStatistics[0][1][0][239], 0.0);
  // January 2026 (index 4) against July 2026 (index 10).
  EXPECT_LT(icm->TstStatistics[0][0][0][4], icm->TstStatistics[0][0][0][10]);
}

namespace {

struct Malformed {
  const char* name;
  std::string space;
  std::string fatigue;  // empty: no fatigue read
  const char* message;  // part of the expected message
  int line;
};

}  // namespace

TEST(ClimateInput, MalformedClimateFilesAreRefusedNamingFileAndLine) {
  const std::string okSpace = std::string(kThreeNodeHead) + "1\n0\n" + Block(1.0, 0.2);
  const std::string okFatigue = "b1\nhead\n1,0.5,60,65,70,75,80,0,0\n2,2,59,64,69,74,79,0,0\n#\n50\n";
  std::string tooMany = "21,nodes+1\nhead\n";
  for (int k = 1; k <= 20; ++k) tooMany += std::to_string(k) + ",1,1\n";
  std::string nineteen = "20,nodes+1\nhead\n";
  for (int k = 1; k <= 19; ++k) nineteen += std::to_string(k) + ",1,1\n";
  const Malformed cases[] = {
      {"missing _space.dat", "", "", "cannot be opened", 0},
      {"node count 0", "1,nodes+1\nhead\n0\n", "", "node count 0", 1},
      {"20 nodes", tooMany, "", "node count 20", 1},
      {"19 nodes and no room for the closing values", nineteen, "", "closing line", 1},
      {"node layer beyond the layers", "3\nhead\n1,1,1\n2,3,1\n", "", "outside the project", 4},
      {"node layer 0", "3\nhead\n1,0,1\n2,1,1\n", "", "outside the project", 3},
      {"layers out of order", "4\nhead\n1,1,1\n2,2,1\n3,1,1\n", "", "contiguous", 5},
      {"first node not in layer 1", "2\nhead\n1,2,1\n", "", "contiguous", 3},
      {"node thickness 0", "2\nhead\n1,1,0\n", "", "thickness of node 1 is 0 in", 3},
      {"node row of two fields", "3\nhead\n1,1,1\n2,,1\n", "", "3 comma-separated fields", 4},
      {"short of node rows", "4\nhead\n1,1,1\n", "", "unexpected end of file", 4},
      {"negative sub-period count", std::string(kThreeNodeHead) + "1\n-1\n", "",
       "negative sub-period count", 7},
      {"closing line of three values",
       std::string(kThreeNodeHead) + "1\n0\nheader\n1,1,0\n2,1,0\n3,1,0.2\n1,0.2,1\n", "",
       "four values", 12},
      {"too many periods", std::string(kThreeNodeHead) + "702\n", "", "702", 6},
      {"fatigue without its # line", okSpace, "b1\nhead\n1,0.5,60,65,70,75,80,0,0\n2,2,59,64,69,74,79,0,0\n",
       "'#'", 4},
      {"fatigue node that is no asphalt node", okSpace,
       "b1\nhead\n1,0.5,60,65,70,75,80,0,0\n3,2,59,64,69,74,79,0,0\n#\n50\n", "not an asphalt node", 4},
      {"fatigue node 0", okSpace, "b1\nhead\n0,0.5,60,65,70,75,80,0,0\n2,2,59,64,69,74,79,0,0\n#\n50\n",
       "not an asphalt node", 3},
      {"fatigue row of six fields", okSpace, "b1\nhead\n1,0.5,60,65,70,75\n", "9 comma-separated", 3},
      // The empty field vanishes: the next quintile would move into its place.
      {"fatigue row with an empty quintile", okSpace,
       "b1\nhead\n1,0.5,60,,70,75,80,0,0\n2,2,59,64,69,74,79,0,0\n#\n50\n", "8 found", 3},
      {"fewer fatigue blocks than sub-periods", okSpace, "#\n50\n", "fewer than the 1", 1},
      {"no mean annual air temperature", okSpace, okFatigue.substr(0, okFatigue.size() - 3),
       "mean annual air temperature", 6},
  };
  for (const Malformed& c : cases) {
    const auto dir = FreshDir("climate_bad");
    if (!c.space.empty()) WriteFile(dir / "road_space.dat", c.space);
    if (!c.fatigue.empty()) WriteFile(dir / "road_fatigue.dat", c.fatigue);
    auto icm = ClimateAt((dir / "road.qrn").string());
    const PavementStructure s = TwoLayers(Subgrade);
    try {
      icm->ReadSpaceFile(s.unitWeightRatio, 2, 0);
      if (!c.fatigue.empty()) {
        const ClimateSetup setup = PrepareClimateNodes(*icm, s);
        icm->ReadFatigueFile(setup.asphaltNodeCount);
      }
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::InputRefused) << c.name;
      const std::string expectedFile = c.fatigue.empty() ? "road_space.dat" : "road_fatigue.dat";
      EXPECT_NE(e.file().find(expectedFile), std::string::npos) << c.name << ": " << e.file();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
    }
  }
}
