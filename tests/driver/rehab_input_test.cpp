#include "driver/rehab_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/run_error.h"
#include "project_fixture.h"

namespace {

// The spread strains are quoted to six significant digits.
constexpr double kQuoted = 5e-8;
// A strain share (below 0.03) from one product and quotient: a rounding or
// two of 3e-18 each.
constexpr double kOneQuotient = 1e-15;
// Rut depth (0.3 in) summed back from three shares: a few roundings.
constexpr double kSharesAddUp = 1e-12;

velmo::PavementStructure Layers(std::vector<std::pair<int, double>> layers) {
  velmo::PavementStructure s;
  int i = 0;
  for (const auto& [code, thickness] : layers) {
    ++i;
    s.layerType[i] = code;
    s.inputLayerThickness[i] = thickness;
  }
  s.nInputLayers = i;
  return s;
}

struct RehabResult {
  velmo::RehabilitationFields rehab;
  velmo::ExistingPavementBlock block;
  velmo::RehabReadStatus status;
};

RehabResult Read(const std::string& text, const velmo::PavementStructure& s) {
  RehabResult r;
  auto reader = platform::TextReader::FromText(text, "road_Rehab_Info.dat");
  velmo::ReadRehabRecords(reader, s, r.rehab, r.block, r.status);
  return r;
}

}  // namespace

TEST(RehabInfo, RecordsStartAtTheFirstExistingLayer) {
  const auto s = Layers({{velmo::Asphalt, 2.0}, {velmo::Asphalt, 4.0}, {velmo::GranularBase, 8.0}});
  const auto r = Read(
      "1 0\n2 120\n3 0\n"
      "Layer 2 asphalt\n2 2.5 0.2 0.5 1\n"
      "Layer 3 granular base\n1 2 20000 0.9 30000 1.1\n0.16\n",
      s);
  EXPECT_EQ(r.status.firstExistingLayer, 2);
  EXPECT_EQ(r.block.existingLayerFlag[1], 0);
  EXPECT_EQ(r.block.existingLayerFlag[2], 1);
  EXPECT_EQ(r.block.existingLayerFlag[3], 0);
  // Asphalt, measured cracking: x 60; the rut depth becomes a strain.
  EXPECT_EQ(r.rehab.existingSubtype[2], 2);
  EXPECT_EQ(r.rehab.measuredCracking, 150.0);
  EXPECT_EQ(r.rehab.existingPlasticStrain[2], 0.05);
  EXPECT_EQ(r.rehab.layerDepthOffset[2], 0.5);
  EXPECT_EQ(r.rehab.overlayAllowanceFlag[2], 1);
  // Granular base, measured moduli with adjustment factors: the means.
  EXPECT_EQ(r.rehab.measurementCount[3], 2);
  EXPECT_EQ(r.rehab.measuredModulus[3][0], 25000.0);
  EXPECT_EQ(r.rehab.measuredModulus[3][1], 30000.0);
  EXPECT_EQ(r.rehab.modulusFactor[3], 1.0);
  EXPECT_EQ(r.rehab.existingPlasticStrain[3], 0.02);
  EXPECT_EQ(r.status.recordLine[3], 7);

  // A measured cracking of 0 counts as 1.0.
  const auto zero = Read("1 10\nh\n2 0 0.1 0 0\n", Layers({{velmo::Asphalt, 2.0}}));
  EXPECT_EQ(zero.rehab.measuredCracking, 1.0);
}

TEST(RehabInfo, AsphaltMeasurementsAreKeptAsTriples) {
  const auto r = Read("1 36\nh\n1 2 500000 70 10 300000 90 25 0.1 0.0 0\n",
                      Layers({{velmo::Asphalt, 4.0}}));
  EXPECT_EQ(r.rehab.measuredModulus[1][1], 300000.0);
  EXPECT_EQ(r.rehab.measuredTemperature[1][1], 90.0);
  EXPECT_EQ(r.rehab.measuredFrequency[1][0], 10.0);
  EXPECT_EQ(r.rehab.existingPlasticStrain[1], 0.025);
}

TEST(RehabInfo, BoundConcreteAndBedrockRecords) {
  const auto s = Layers({{velmo::StabilizedBase, 6.0}, {velmo::ConcreteSlab, 9.0},
                         {velmo::OtherBound, 4.0}, {velmo::GranularBase, 6.0},
                         {velmo::SubgradeBottom, 0.0}, {velmo::Bedrock, 0.0}});
  const auto r = Read(
      "1 50\n2 50\n3 50\n4 50\n5 50\n6 50\n"
      "H1\n1 3 100000 200000 300000 1\n"
      "H2\n1 650 0.3 1 2 4000000 5000000 0\n"
      "H3\n1 rest of line\nheading\n2 80000 120000\n"
      "H4\n1 1 25000 0.8\n0.3\n"
      "H5\n0 0.5\n"
      "H6\n1 2 1000000 1.0 3000000 2.0\n",
      s);
  // Stabilized base: the moduli as measured, no mean.
  EXPECT_EQ(r.rehab.measuredModulus[1][0], 100000.0);
  EXPECT_EQ(r.rehab.measuredModulus[1][2], 300000.0);
  EXPECT_EQ(r.rehab.overlayAllowanceFlag[1], 1);
  // Concrete of type 1: two values, and the mean of its moduli.
  EXPECT_EQ(r.rehab.pccType[2], 1);
  EXPECT_EQ(r.rehab.pccFirstValue[2], 650.0);
  EXPECT_EQ(r.rehab.pccSecondValue[2], 0.3);
  EXPECT_EQ(r.rehab.measuredModulus[2][0], 4500000.0);
  // Other bound layer: its measurements follow two skipped lines.
  EXPECT_EQ(r.rehab.measuredModulus[3][0], 100000.0);
  // Under a concrete slab the rut depths of the layers below count for nothing.
  EXPECT_EQ(r.rehab.modulusFactor[4], 0.8);
  EXPECT_EQ(r.rehab.existingPlasticStrain[4], 0.0);
  EXPECT_EQ(r.rehab.existingPlasticStrain[5], 0.0);
  // Bedrock: means of moduli and factors.
  EXPECT_EQ(r.rehab.measuredModulus[6][0], 2000000.0);
  EXPECT_EQ(r.rehab.modulusFactor[6], 1.5);

  // Concrete of type 3 reads one value.
  const auto type3 = Read("1 10\nh\n3 700 0 1\n", Layers({{velmo::ConcreteSlab, 9.0}}));
  EXPECT_EQ(type3.rehab.pccFirstValue[1], 700.0);
  EXPECT_EQ(type3.rehab.pccSecondValue[1], 0.0);
  EXPECT_EQ(type3.rehab.overlayAllowanceFlag[1], 1);

  // A bottom subgrade spreads its rut over 20 in.
  const auto bottom = Read("1 10\nh\n0 0.5\n", Layers({{velmo::SubgradeBottom, 40.0}}));
  EXPECT_EQ(bottom.rehab.existingPlasticStrain[1], 0.025);
}

TEST(RehabInfo, GivenDamageSpreadsTheLastRutDepthByLayerShares) {
  // Existing asphalt 3 in (given damage, no offset), granular base 8 in,
  // subgrade 12 in, bottom subgrade last; the last rut depth read is 0.4.
  const auto s = Layers({{velmo::Asphalt, 3.0}, {velmo::GranularBase, 8.0},
                         {velmo::Subgrade, 12.0}, {velmo::SubgradeBottom, 0.0}});
  const std::string text =
      "1 60\n2 0\n3 0\n4 0\nH1\n3 0.3 0.1 0.0 0\nH2\n2 0.1\nH3\n2 0.1\nH4\n2 0.4\n";
  const auto r = Read(text, s);
  EXPECT_EQ(r.rehab.existingDamage[1], 0.3);
  EXPECT_NEAR(r.rehab.existingPlasticStrain[1], 0.0666667, kQuoted);
  EXPECT_NEAR(r.rehab.existingPlasticStrain[2], 0.00638298, kQuoted);
  EXPECT_NEAR(r.rehab.existingPlasticStrain[3], 0.00496454, kQuoted);
  EXPECT_NEAR(r.rehab.existingPlasticStrain[4], 0.00595745, kQuoted);
  // The shares of the layers below the asphalt add up to the rut depth not
  // carried by the asphalt: sum of strain x depth = (1 - 0.5 / S) v.
  const double below = r.rehab.existingPlasticStrain[2] * 8.0 + r.rehab.existingPlasticStrain[3] * 12.0 +
                       r.rehab.existingPlasticStrain[4] * 20.0;
  EXPECT_NEAR(below, (0.15 + 0.175 + 0.35) / 1.175 * 0.4, kSharesAddUp);

  // The standalone reader counts the bottom subgrade as a second subgrade
  // share when a subgrade lies above it: S = 1.0.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("velmo_rehab_" + std::to_string(getpid()));
  fs::create_directories(dir);
  project_fixture::WriteAll(dir / "road_Rehab_Info.dat", text);
  const auto copy = velmo::ReadRehabInfo((dir / "road.qrn").string(), s, velmo::ExistingPavementBlock{},
                                         velmo::Rehabilitation);
  EXPECT_NEAR(copy.existingPlasticStrain[1], 0.0666667, kQuoted);
  EXPECT_NEAR(copy.existingPlasticStrain[2], 0.0075, kOneQuotient);
  EXPECT_NEAR(copy.existingPlasticStrain[3], 0.175 * 0.4 / 12.0, kOneQuotient);
  EXPECT_NEAR(copy.existingPlasticStrain[4], 0.0035, kOneQuotient);
  const auto cleared = velmo::ReadRehabInfo((dir / "road.qrn").string(), s,
                                            velmo::ExistingPavementBlock{}, velmo::NewPavement);
  EXPECT_EQ(cleared.existingAge[1], 0.0);
  const auto missing = velmo::ReadRehabInfo((dir / "other.qrn").string(), s,
                                            velmo::ExistingPavementBlock{}, velmo::Rehabilitation);
  EXPECT_EQ(missing.existingAge[1], 0.0);
  fs::remove_all(dir);
}

TEST(RehabInfo, AsphaltShareLiesInTheTopFourInches) {
  // Two asphalt layers 3 in and 2 in under an offset of 0.5 in: T = 5.5 in,
  // e = 0.125 v over the remaining 3.5 in.
  const auto s = Layers({{velmo::Asphalt, 3.0}, {velmo::Asphalt, 2.0}});
  const auto r = Read("1 100\n2 100\nH\n3 0.2 0.3 0.5 0\nH\n3 0.2 0.8 0.0 0\n", s);
  EXPECT_DOUBLE_EQ(r.rehab.existingPlasticStrain[1], 0.1);
  EXPECT_DOUBLE_EQ(r.rehab.existingPlasticStrain[2], 0.025);

  // A bottom subgrade that is not the last layer divides by its own thickness.
  const auto s2 = Layers({{velmo::Asphalt, 2.0}, {velmo::SubgradeBottom, 10.0}, {velmo::Subgrade, 12.0}});
  const auto r2 = Read("1 10\n2 0\n3 0\nH\n3 0.1 0.1 0 0\nH\n0 0.2\nH\n0 0.6\n", s2);
  EXPECT_DOUBLE_EQ(r2.rehab.existingPlasticStrain[1], 0.15);
  EXPECT_NEAR(r2.rehab.existingPlasticStrain[2], 0.35 * 0.6 / (10.0 * 0.85), kOneQuotient);
  EXPECT_NEAR(r2.rehab.existingPlasticStrain[3], 0.175 * 0.6 / (12.0 * 0.85), kOneQuotient);
}

TEST(RehabInfo, MeasurementCountOutsideOneToSixIsRefused) {
  const auto s = Layers({{velmo::Asphalt, 4.0}});
  for (const char* count : {"7", "0", "-1"}) {
    try {
      Read(std::string("1 36\nheading\n1 ") + count + " 500000 70 10\n", s);
      FAIL() << count;
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.file(), "road_Rehab_Info.dat");
      EXPECT_EQ(e.line(), 3);
      EXPECT_NE(std::string(e.what()).find("measurement count"), std::string::npos);
    }
  }
  EXPECT_THROW(Read("1 36\nheading\n1 2 500000 70\n", s), platform::RunError);  // cut short
}
