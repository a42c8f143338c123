#include "driver/run_end.h"

#include <gtest/gtest.h>

#include "tests/support/memory_stream.h"
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <memory>

#include "driver/startup.h"

namespace {

std::unique_ptr<velmo::MonthlyAccumulators> Zeroed() {
  return std::make_unique<velmo::MonthlyAccumulators>(velmo::MonthlyAccumulators{});
}

velmo::EvalPointSet ModeZeroLocations() {
  velmo::EvalPointSet p;
  const double xs[10] = {0, 2.6, 5.2, 6.5, 12.0, 16.0, 20.0, 28.0, 36.0, 44.0};
  for (int i = 0; i < 10; ++i) p.x[i] = xs[i];
  p.nPoints = 10;
  return p;
}

}  // namespace

TEST(MonthEndAveraging, WithoutWanderTheEntryIsTheDamageAtTheLocationPlusExistingDamage) {
  auto acc = Zeroed();
  for (int l = 0; l < 10; ++l) acc->fatigueDamageHistory[0][l][3] = 0.01 * l;
  const auto offsets = velmo::WanderOffsets();
  const double existing[1] = {0.25};
  velmo::WanderSetting wander{offsets.data(), 0.0, 0, 0, 10};
  velmo::AverageMonthOverWander(*acc, 3, 1, existing, ModeZeroLocations(), wander);
  for (int l = 0; l < 10; ++l) {
    EXPECT_DOUBLE_EQ(acc->fatigueDamageHistory[0][l][3], 0.01 * l + 0.25);
  }
}

TEST(MonthEndAveraging, UniformDamageAveragesToItselfInsideAndLessAtTheOuterEdge) {
  auto acc = Zeroed();
  for (int l = 0; l < 10; ++l) acc->fatigueDamageHistory[0][l][1] = 1.0;
  const auto offsets = velmo::WanderOffsets();
  const double existing[1] = {0.0};
  velmo::WanderSetting wander{offsets.data(), 10.0, 20, 0, 10};
  velmo::AverageMonthOverWander(*acc, 1, 1, existing, ModeZeroLocations(), wander);
  // Location 0: every shifted distance (at most 19.8 in) stays inside 44 in.
  constexpr double kSumOfShares = 1e-15;  // 21 shares of 1/21 add up to 1 within a rounding or two
  EXPECT_NEAR(acc->fatigueDamageHistory[0][0][1], 1.0, kSumOfShares);
  // The outermost location loses the offsets that move it beyond 44 in, but
  // the divisor stays 21.
  EXPECT_LT(acc->fatigueDamageHistory[0][9][1], 1.0);
  EXPECT_GT(acc->fatigueDamageHistory[0][9][1], 0.0);
}

TEST(MonthEndAveraging, DamageTooLargeToRepresentStaysTheLargestDamageNeverInfinity) {
  // Location 1 holds the largest double and location 0 a damage of
  // 1.5 units in the last place of it: the wander offset 0 reads location 1
  // as location 0 plus the whole step between them, which rounds up past the
  // largest double; so would a sum of shares of it.
  constexpr double kLargest = std::numeric_limits<double>::max();
  const double belowByHalfUlps = std::ldexp(3.0, 970);
  const auto offsets = velmo::WanderOffsets();
  for (const double existingDamage : {0.0, 0.5}) {
    auto acc = Zeroed();
    acc->fatigueDamageHistory[0][0][2] = belowByHalfUlps;
    for (int l = 1; l < 10; ++l) acc->fatigueDamageHistory[0][l][2] = kLargest;
    const double existing[1] = {existingDamage};
    velmo::WanderSetting wander{offsets.data(), 10.0, 20, 0, 10};
    velmo::AverageMonthOverWander(*acc, 2, 1, existing, ModeZeroLocations(), wander);
    for (int l = 0; l < 10; ++l) {
      const double v = acc->fatigueDamageHistory[0][l][2];
      EXPECT_TRUE(std::isfinite(v)) << "location " << l << ", existing damage " << existingDamage;
      EXPECT_LE(v, kLargest);
      // Inside the outer locations most offsets land on the largest damage.
      if (l >= 1 && l <= 8) {
        EXPECT_GT(v, 0.5 * kLargest) << "location " << l;
      }
    }
  }
  // Without wander: the largest damage plus an existing damage.
  auto acc = Zeroed();
  for (int l = 0; l < 10; ++l) acc->fatigueDamageHistory[0][l][0] = kLargest;
  const double existing[1] = {1000.0};
  velmo::WanderSetting still{offsets.data(), 0.0, 0, 0, 10};
  velmo::AverageMonthOverWander(*acc, 0, 1, existing, ModeZeroLocations(), still);
  for (int l = 0; l < 10; ++l) EXPECT_EQ(acc->fatigueDamageHistory[0][l][0], kLargest);
}

TEST(MonthEndAveraging, LargestDamageBesideFiniteNeighboursAveragesToAFiniteDamageBetweenThem) {
  // A stabilized base under a tension its modulus of rupture cannot carry
  // once: the largest damage under the wheels, small damages further out.
  constexpr double kLargest = std::numeric_limits<double>::max();
  const auto offsets = velmo::WanderOffsets();
  auto acc = Zeroed();
  const double damage[10] = {kLargest, kLargest, kLargest, kLargest, 2.9e-4, 2.1e-4, 1.6e-4, 1e-4, 3e-5, 0.0};
  for (int l = 0; l < 10; ++l) acc->fatigueDamageHistory[0][l][1] = damage[l];
  const double existing[1] = {0.0};
  velmo::WanderSetting wander{offsets.data(), 10.0, 20, 0, 10};
  velmo::AverageMonthOverWander(*acc, 1, 1, existing, ModeZeroLocations(), wander);
  for (int l = 0; l < 10; ++l) {
    const double v = acc->fatigueDamageHistory[0][l][1];
    EXPECT_TRUE(std::isfinite(v)) << "location " << l;
    EXPECT_GE(v, 0.0) << "location " << l;
    // Offsets of up to 19.8 in bring the locations out to 28 in to the
    // damages beside the wheels.
    if (l <= 7) {
      EXPECT_GT(v, 1e300) << "location " << l;
    }
  }
}

TEST(StrainNotes, MetricLoadGroupNotesListCentimetresWithoutDefinitions) {
  const std::string text =
      test_support::CaptureStream([](std::FILE* f) { velmo::WriteTensileStrainNotes(f, 0, 1); });
  EXPECT_EQ(text.rfind("Notes:\n1.\nLoad loc = lateral deviation of tire's loads (cm)\n", 0), 0u);
  EXPECT_NE(text.find("Analysis location 1 = -122 cm\n"), std::string::npos);
  EXPECT_NE(text.find("Analysis location 13 = 122 cm\n"), std::string::npos);
  EXPECT_EQ(text.find("Tsp"), std::string::npos);
  const std::string inches =
      test_support::CaptureStream([](std::FILE* f) { velmo::WriteTensileStrainNotes(f, 1, 0); });
  EXPECT_NE(inches.find("Analysis location 10 = (Tsp/2)+Trad + 32 in\nTsp = tire spacing (in)\n"
                        "Trad = tire contact radius (in)\n"),
            std::string::npos);
  const std::string vertical =
      test_support::CaptureStream([](std::FILE* f) { velmo::WriteVerticalStrainNotes(f, 1); });
  EXPECT_EQ(vertical,
            "Notes:\nLoad loc = lateral deviation of tire's loads (inches)\nLoad location 1 = 0 in\n"
            "Load location 2*i = STD*Normsinv((2*i-1)/42) in\n"
            "Load location 2*i+1 = -(Load location 2*i) in\n"
            "STD = traffic wander standard deviation (in)\ni = 1,2,...,10\n");
}

TEST(FatigueInfo, ListsEachDamageDepthWithItsLayerAndMaterial) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmo_iri_" + std::to_string(getpid()) + ".txt");
  const int layerOfDepth[3] = {1, 1, 2};
  const int layerType[4] = {0, 0, 2, 5};
  velmo::WriteFatigueInfo(path.string(), 3, layerOfDepth, layerType);
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "3\n1\t0\n1\t0\n2\t2\n");
  std::filesystem::remove(path);
}
