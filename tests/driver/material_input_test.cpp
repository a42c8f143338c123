/*
 * Tests the asphalt material readers: the per-layer master-curve flags of a .pf text, the
 * seven-value master-curve CSVs, the CSV file names, the reader of all material files of a project
 * and the ground-water depth file. Each reader fills an AcMixTable and a MaterialFileStatus
 * indexed by 1-based layer position, and the status records what was opened, found, short or out
 * of order. Texts are mostly read from memory through TextReader::FromText, so only the file-name
 * and GWT.tmp checks touch disk.
 */
#include "driver/material_input.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/run_error.h"
#include "project_fixture.h"

namespace {

// The readers index layerType and their tables from 1, so the codes go to positions 1..n and index
// 0 stays unset; three codes give nInputLayers = 3.
velmo::PavementStructure Layers(std::initializer_list<int> codes) {
  velmo::PavementStructure s;
  int i = 0;
  for (int code : codes) s.layerType[++i] = code;
  s.nInputLayers = i;
  return s;
}

struct PfResult {
  velmo::AcMixTable mix;
  velmo::MaterialFileStatus status;
};

// Reads the flags from in-memory text given the name road.pf, returning the table and the status
// together.
PfResult ReadPf(const std::string& text, const velmo::PavementStructure& s) {
  PfResult r;
  auto reader = platform::TextReader::FromText(text, "road.pf");
  velmo::ReadMasterCurveFlags(reader, s, r.mix, r.status);
  return r;
}

}  // namespace

TEST(PfFile, SectionsAreTakenInFileOrderForTheAsphaltLayers) {
  // Asphalt at positions 1 and 3, a granular base at 2.
  const auto s = Layers({velmo::Asphalt, velmo::GranularBase, velmo::Asphalt});
  // Trace: the first marker, a heading and "1" go to layer 1; "free text" is no marker and is
  // passed over; the second marker's " 0" goes to layer 3, skipping granular layer 2.
  const auto r = ReadPf("**    Asphalt top\nheading\n1\nfree text\n**    Asphalt\nheading\n 0\n", s);
  EXPECT_EQ(r.mix.masterCurveFromCsv[1], 1);  // a marker on line 1 counts
  EXPECT_EQ(r.mix.masterCurveFromCsv[3], 0);
  EXPECT_TRUE(r.status.pfSectionFound[1]);
  EXPECT_FALSE(r.status.pfSectionFound[2]);
  EXPECT_TRUE(r.status.pfSectionFound[3]);
}

TEST(PfFile, OnlyTheExactMarkerAtTheLineStartCounts) {
  const auto s = Layers({velmo::Asphalt});
  struct Case {
    const char* text;
    int value;
    bool found;
  };
  // A section is a marker line, a heading line and a value line; without the value line it is not
  // found and the flag stays 0.
  const Case cases[] = {
      {" **    Asphalt\nh\n1\n", 0, false},            // blank before the asterisks
      {"**   Asphalt\nh\n1\n", 0, false},             // three spaces
      {"**    Asphaltic concrete\nh\n1\n", 1, true},  // marker begins the line
      {"**    Asphalt\nh\n-1x\n", -1, true},          // leading integer with sign
      {"**    Asphalt\nh\nyes\n", 0, true},           // no digit: 0
      {"**    Asphalt\nh\n", 0, false},               // section cut short
      {"", 0, false},
  };
  for (const Case& c : cases) {
    const auto r = ReadPf(c.text, s);
    EXPECT_EQ(r.mix.masterCurveFromCsv[1], c.value) << c.text;
    EXPECT_EQ(r.status.pfSectionFound[1], c.found) << c.text;
  }
}

TEST(PfFile, StopsAtTheEndOfTheFileWhenSectionsRunOut) {
  // Two asphalt layers, one section: the search ends at the end of the file.
  const auto r = ReadPf("**    Asphalt\nh\n1\n", Layers({velmo::Asphalt, velmo::Asphalt}));
  EXPECT_EQ(r.mix.masterCurveFromCsv[1], 1);
  EXPECT_FALSE(r.status.pfSectionFound[2]);
  // A closed reader (missing file) reads nothing.
  platform::TextReader closed;
  velmo::AcMixTable mix;
  velmo::MaterialFileStatus status;
  // A default-constructed reader stands for a missing file: nothing is opened or found.
  velmo::ReadMasterCurveFlags(closed, Layers({velmo::Asphalt}), mix, status);
  EXPECT_FALSE(status.pfOpened);
  EXPECT_FALSE(status.pfSectionFound[1]);
  // AsphaltAlt layers take no part.
  const auto alt = ReadPf("**    Asphalt\nh\n1\n", Layers({velmo::AsphaltAlt, velmo::Asphalt}));
  EXPECT_EQ(alt.mix.masterCurveFromCsv[1], 0);
  EXPECT_EQ(alt.mix.masterCurveFromCsv[2], 1);
}

TEST(MasterCurveCsv, SecondFieldOfSevenLinesAfterTheHeader) {
  velmo::AcMixTable mix;
  velmo::MaterialFileStatus status;
  auto reader = platform::TextReader::FromText(
      "Parameter,Value\r\n1,2.85\r\n2,,3.80\r\n3, -1.15 psi\r\n4,0.52\r\n5,4.1E-05\r\n6,-0.07488\r\n7,5.04\r\n",
      "HMA3Input_MC.csv");
  // Position 3 fills column 3; rows 0..6 are the seven value lines after the header, read from
  // CRLF text.
  velmo::ReadMasterCurveCsv(reader, 3, mix, status);
  EXPECT_EQ(mix.csvMasterCurve[0][3], 2.85);
  EXPECT_EQ(mix.csvMasterCurve[1][3], 3.80);  // a run of commas is one separator
  EXPECT_EQ(mix.csvMasterCurve[2][3], -1.15);  // leading number of the field
  EXPECT_EQ(mix.csvMasterCurve[4][3], 4.1e-05);
  EXPECT_EQ(mix.csvMasterCurve[6][3], 5.04);
  EXPECT_EQ(status.csvValuesRead[3], 7);
  EXPECT_EQ(status.csvShortLine[3], 0);
}

TEST(MasterCurveCsv, IndicesCountUpByOneFromAnyWholeNumber) {
  struct Case {
    const char* text;
    int indexLine;  // first line recorded as out of order, 0: none
  };
  const Case cases[] = {
      {"h\n1,1\n2,2\n3,3\n4,4\n5,5\n6,6\n7,7\n", 0},
      {"h\n0,1\n1,2\n2,3\n3,4\n4,5\n5,6\n6,7\n", 0},
      {"h\n1,1\n2,2\n2,2\n3,3\n4,4\n5,5\n6,6\n", 4},    // a line twice
      {"h\n1,1\n2,2\n4,4\n5,5\n6,6\n7,7\n", 4},          // a line missing
      {"h\n1,1\n2,2\n3,0,3\n4,4\n5,5\n6,6\n7,7\n", 4},  // a decimal comma
      {"h\n1.5,1\n2,2\n3,3\n4,4\n5,5\n6,6\n7,7\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    velmo::AcMixTable mix;
    velmo::MaterialFileStatus status;
    auto reader = platform::TextReader::FromText(c.text, "HMA1Input_MC.csv");
    velmo::ReadMasterCurveCsv(reader, 1, mix, status);
    EXPECT_EQ(status.csvIndexLine[1], c.indexLine);
    // The last value is only checked when every index was in order.
    if (c.indexLine == 0) {
      EXPECT_EQ(mix.csvMasterCurve[6][1], 7.0);
    }
  }
}

TEST(MasterCurveCsv, ShortFileIsRecordedWithItsFirstMissingLine) {
  velmo::AcMixTable mix;
  velmo::MaterialFileStatus status;
  auto reader = platform::TextReader::FromText("h\n1,2.85\n2\n3,-1.15\n", "HMA1Input_MC.csv");
  velmo::ReadMasterCurveCsv(reader, 1, mix, status);
  EXPECT_EQ(status.csvShortLine[1], 3);
  EXPECT_EQ(status.csvValuesRead[1], 2);
  EXPECT_EQ(mix.csvMasterCurve[1][1], 0.0);
  EXPECT_EQ(mix.csvMasterCurve[2][1], -1.15);
}

TEST(MaterialFiles, NamesFollowTheLayerPositionAndMissingFilesAreRecorded) {
  // The name is the base with "HMA", the position and "Input_MC.csv" appended, with no separator
  // added.
  EXPECT_EQ(velmo::MasterCurveCsvName("C:\\p\\road", 3), "C:\\p\\roadHMA3Input_MC.csv");
  EXPECT_EQ(velmo::MasterCurveCsvName("", 10), "HMA10Input_MC.csv");
  // A path holding printf conversions stays as it is.
  EXPECT_EQ(velmo::MasterCurveCsvName("/tmp/%d%s", 1), "/tmp/%d%sHMA1Input_MC.csv");

  namespace fs = std::filesystem;
  // The process id keeps folders of concurrently running test processes apart.
  const fs::path dir = fs::temp_directory_path() / ("velmo_material_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string base = (dir / "road").string();
  project_fixture::WriteAll(base + "HMA3Input_MC.csv", "h\n1,1\n2,2\n3,3\n4,4\n5,5\n6,6\n7,7\n");
  velmo::AcMixTable mix;
  velmo::MaterialFileStatus status;
  // Only layer 3's CSV exists: asphalt layer 1 records a failed open, and granular layer 2 gets no
  // path at all.
  velmo::ReadMaterialFiles(base, Layers({velmo::Asphalt, velmo::GranularBase, velmo::Asphalt}), mix,
                           status);
  EXPECT_FALSE(status.pfOpened);
  EXPECT_FALSE(status.csvOpened[1]);
  EXPECT_TRUE(status.csvOpened[3]);
  EXPECT_EQ(mix.csvMasterCurve[6][3], 7.0);
  EXPECT_TRUE(status.csvPath[2].empty());

  // GWT.tmp: missing or empty keeps the value, a number is read, text is refused.
  double depth = 0.0;
  velmo::ReadGroundWaterDepth(base + "GWT.tmp", depth);
  EXPECT_EQ(depth, 0.0);
  project_fixture::WriteAll(base + "GWT.tmp", "\n");
  velmo::ReadGroundWaterDepth(base + "GWT.tmp", depth);
  EXPECT_EQ(depth, 0.0);
  project_fixture::WriteAll(base + "GWT.tmp", " 12.5\r\n");
  velmo::ReadGroundWaterDepth(base + "GWT.tmp", depth);
  EXPECT_EQ(depth, 12.5);
  project_fixture::WriteAll(base + "GWT.tmp", "deep\n");
  EXPECT_THROW(velmo::ReadGroundWaterDepth(base + "GWT.tmp", depth), platform::RunError);
  fs::remove_all(dir);
}
