#include "response/subdivision.h"

#include <gtest/gtest.h>

#include "platform/run_error.h"

namespace velmo {
namespace {

// Depths of a few inches summed from equal pieces: a rounding or two.
constexpr double kSummedDepth = 1e-12;

// Layers given by their bottom depths (in contact radii); the last entry is
// the semi-infinite bottom layer, whose depth repeats the one above it.
WorkingLayerSystem System(std::initializer_list<double> bottoms, double t) {
  WorkingLayerSystem sys;
  int i = 0;
  for (double b : bottoms) {
    ++i;
    sys.sysDepth[i] = b;
    sys.sysModulus[i] = 1000.0 * i;
    sys.sysPoisson[i] = 0.1 * i;
    sys.sysBond[i] = 0.25 * i;
  }
  sys.nLayers = i;
  sys.sysDepth[i] = sys.sysDepth[i - 1];
  sys.depthRatio = t;
  return sys;
}

TEST(Subdivision, LayerThicknessAgainstThirtyTimesTheDepthRatio) {
  struct Case {
    double thickness;
    int pieces;
  };
  // limit = 30 t = 3 for t = 0.1: exactly 3 is not cut, just above is cut
  // into 2, twice the limit into trunc(2) + 1 = 3.
  const Case cases[] = {{3.0, 1}, {3.0000001, 2}, {6.0, 3}, {8.9, 3}, {9.5, 4}};
  for (const Case& c : cases) {
    WorkingLayerSystem sys = System({c.thickness, c.thickness}, 0.1);
    SUBLAYER(sys);
    ASSERT_EQ(sys.nLayers, c.pieces + 1) << c.thickness;
    for (int s = 1; s <= c.pieces; ++s)
      EXPECT_NEAR(sys.sysDepth[s], s * c.thickness / c.pieces, kSummedDepth);
    EXPECT_EQ(sys.sysDepth[sys.nLayers], sys.sysDepth[sys.nLayers - 1]);
  }
}

TEST(Subdivision, CutLayerKeepsItsPropertiesAndTheInterfaceBelowIt) {
  // Layer 1 thin, layer 2 (1 .. 10) cut into 4 for t = 0.1, bottom layer 3.
  WorkingLayerSystem sys = System({1.0, 10.0, 10.0}, 0.1);
  SUBLAYER(sys);
  ASSERT_EQ(sys.nLayers, 6);
  const double bottoms[] = {1.0, 3.25, 5.5, 7.75, 10.0, 10.0};
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(sys.sysDepth[i], bottoms[i - 1], kSummedDepth) << i;
  EXPECT_EQ(sys.sysModulus[1], 1000.0);
  EXPECT_EQ(sys.sysBond[1], 0.25);
  for (int i = 2; i <= 5; ++i) {
    EXPECT_EQ(sys.sysModulus[i], 2000.0);
    EXPECT_EQ(sys.sysPoisson[i], 0.2);
  }
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(sys.sysBond[i], 1.0) << "new interfaces are bonded";
  EXPECT_EQ(sys.sysBond[5], 0.5) << "the interface under the cut layer keeps its value";
  EXPECT_EQ(sys.sysModulus[6], 3000.0);
  EXPECT_EQ(sys.sysPoisson[6], 0.30000000000000004);
}

TEST(Subdivision, BottomLayerIsNeverCut) {
  WorkingLayerSystem sys = System({2.0, 2.0}, 0.1);
  sys.depthRatio = 500.0;  // a depth far into the bottom layer
  SUBLAYER(sys);
  EXPECT_EQ(sys.nLayers, 2);
}

TEST(Subdivision, FullRoomProceedsOneLayerMoreStopsWithTheCountAndPrintsNothing) {
  // One layer of thickness h above the bottom: k = trunc(h / 3) + 1 pieces.
  const double fullRoom = kMaxSystemLayers - 1 + 0.5;  // pieces, then the bottom layer
  WorkingLayerSystem fits = System({3.0 * (fullRoom - 1.0), 3.0 * (fullRoom - 1.0)}, 0.1);
  EXPECT_EQ(SubdividedLayerCount(fits), kMaxSystemLayers);
  SUBLAYER(fits);
  EXPECT_EQ(fits.nLayers, kMaxSystemLayers);

  WorkingLayerSystem tooMany = System({3.0 * fullRoom, 3.0 * fullRoom}, 0.1);
  EXPECT_EQ(SubdividedLayerCount(tooMany), kMaxSystemLayers + 1);
  testing::internal::CaptureStdout();
  try {
    SUBLAYER(tooMany);
    FAIL() << "one layer more than the room must stop the solver";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.kind(), platform::ErrorKind::NumericalLimit);
    const std::string count = std::to_string(kMaxSystemLayers);  // interfaces: layers - 1
    EXPECT_EQ(std::string(e.what()).rfind("NUMBER OF LAYER IS INCREASED TO " +
                                              std::string(3 - count.size(), ' ') + count + " LAYERS",
                                          0),
              0u)
        << e.what();
    // ... and then how many sublayers the structure needs and the limit.
    EXPECT_NE(std::string(e.what()).find("need " + std::to_string(kMaxSystemLayers + 1) +
                                         " sublayers at depth/radius 0.1, the solver holds " +
                                         std::to_string(kMaxSystemLayers)),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the caller reports the error";

  // Three layers of 40 pieces each: the second cut overflows (81
  // interfaces then), the whole structure needs 121 sublayers.
  WorkingLayerSystem three = System({117.0, 234.0, 351.0, 351.0}, 0.1);
  EXPECT_EQ(SubdividedLayerCount(three), 121.0);
  try {
    SUBLAYER(three);
    FAIL() << "three thick layers must stop the solver";
  } catch (const platform::RunError& e) {
    EXPECT_STREQ(e.what(),
                 "NUMBER OF LAYER IS INCREASED TO  81 LAYERS: the layers need 121 sublayers at "
                 "depth/radius 0.1, the solver holds 64");
  }
}

TEST(Subdivision, LayerCountIsThatOfTheCutSystem) {
  // Thin and thick layers at several depth ratios, bond and moduli aside.
  const double ratios[] = {0.1, 0.15, 0.3375, 1.0, 7.5};
  for (double t : ratios) {
    WorkingLayerSystem sys = System({0.2, 1.5, 4.0, 20.0, 61.0, 61.0}, t);
    const double counted = SubdividedLayerCount(sys);
    SUBLAYER(sys);
    EXPECT_EQ(counted, sys.nLayers) << "t = " << t;
  }
}

}  // namespace
}  // namespace velmo
