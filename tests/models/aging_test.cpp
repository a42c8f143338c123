#include "models/aging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "models/model_warnings.h"

namespace {

// The surface law goes through 10^(10^x): a few ulps of x become ~1e-14.
constexpr double kRoundTripRelTol = 1e-13;

// Viscosity of a PG 64-22-like binder (A 10.98, VTS -3.68) in 10^6 poise.
double BinderViscosity(double temperatureF) {
  const double eta = 1e-8 * std::pow(10.0, std::pow(10.0, 10.98 - 3.68 * std::log10(temperatureF + 459.7)));
  return std::min(eta, velmo::kViscosityCap);
}

}  // namespace

TEST(Aging, NoAgeLeavesTheViscosityUnchangedAtEveryDepth) {
  for (double temperature : {40.0, 70.0, 100.0, 140.0}) {
    const double eta = BinderViscosity(temperature);
    const velmo::Aging_Subs aging(eta, temperature, 60.0);
    for (double z : {0.0, 0.25, 1.0, 4.0, 12.0}) {
      EXPECT_NEAR(aging.ViscosityAtDepth(0.0, z), eta, eta * kRoundTripRelTol)
          << "T = " << temperature << ", z = " << z;
    }
  }
}

TEST(Aging, QuarterInchDepthCarriesTheSurfaceValue) {
  for (double months : {1.0, 12.0, 120.0}) {
    const velmo::Aging_Subs aging(BinderViscosity(70.0), 70.0, 60.0);
    const double surface = aging.SurfaceViscosity(months) * 1e-8;
    EXPECT_NEAR(aging.ViscosityAtDepth(months, 0.25), surface, surface * kRoundTripRelTol);
  }
}

TEST(Aging, HardeningFadesWithDepth) {
  const double eta = BinderViscosity(70.0);
  const velmo::Aging_Subs aging(eta, 70.0, 60.0);
  double previous = aging.ViscosityAtDepth(120.0, 0.0);
  EXPECT_GT(aging.SurfaceViscosity(120.0) * 1e-8, eta);  // aging raises it here
  for (double z : {0.5, 1.0, 2.0, 4.0, 8.0, 16.0}) {
    const double aged = aging.ViscosityAtDepth(120.0, z);
    EXPECT_LT(aged, previous) << "z = " << z;
    EXPECT_GT(aged, eta) << "z = " << z;
    previous = aged;
  }
  // Longer aging, stiffer binder.
  EXPECT_GT(aging.ViscosityAtDepth(240.0, 1.0), aging.ViscosityAtDepth(120.0, 1.0));
}

TEST(Aging, DepthLawComposesFromTheParameterFunctions) {
  const velmo::Aging_Subs aging(BinderViscosity(90.0), 90.0, 55.0);
  const double t = 36.0, z = 1.5;
  const double e = aging.DepthParameter();
  const double eta0 = aging.viscosity * 1e8;
  const double surface = aging.SurfaceViscosity(t);
  const double expected = (surface * (4.0 + e) - e * eta0 * (1.0 - 4.0 * z)) / (4.0 * (1.0 + e * z)) * 1e-8;
  // The same closed forms evaluated twice: a rounding or two of values of
  // order 1 to 10.
  constexpr double kSameFormula = 1e-15;
  EXPECT_NEAR(aging.ViscosityAtDepth(t, z), expected, expected * kSameFormula);
  EXPECT_NEAR(e, 23.83 * std::exp(-0.0308 * 55.0), kSameFormula);
  EXPECT_NEAR(aging.ParamB(), 0.197725 + 0.068384 * std::log10(aging.ParamC()), kSameFormula);
  EXPECT_EQ(aging.NullViscosity(3.0, 4.0), 0.0);
}

TEST(Aging, VeryStiffBinderIsCappedAtTheGlassViscosity) {
  // Cold binder aged for 20 years.
  const velmo::Aging_Subs aging(velmo::kViscosityCap, 20.0, 20.0);
  EXPECT_EQ(aging.ViscosityAtDepth(240.0, 0.5), 27000.0);
}

TEST(Aging, ColdClimateFallsBackToTheUnagedViscosityAndWarnsOnce) {
  // MAAT 20 F, 12 months, 60 F: the depth law gives about -38.8 at the surface.
  const double eta = BinderViscosity(60.0);
  velmo::ModelWarnings run;
  const velmo::Aging_Subs aging(eta, 60.0, 20.0, &run);
  const double e = aging.DepthParameter();
  const double raw = (aging.SurfaceViscosity(12.0) * (4.0 + e) - e * eta * 1e8) / 4.0 * 1e-8;
  constexpr double kFourDigits = 0.01;  // the value as written has four digits
  ASSERT_NEAR(raw, -38.84, kFourDigits);

  testing::internal::CaptureStderr();
  // The surface law softens this binder, so the depth law stays below the
  // unaged viscosity at every depth (where it is positive again too).
  for (double z : {0.0, 0.05, 0.2, 2.0}) EXPECT_EQ(aging.ViscosityAtDepth(12.0, z), eta) << z;
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("Velmo: warning: "), 0u);
  EXPECT_NE(said.find("softer than the unaged"), std::string::npos) << said;
  EXPECT_EQ(said.find("Velmo: warning: ", 1), std::string::npos) << said;
}

TEST(Aging, AgedBinderIsNeverSofterThanTheUnagedOne) {
  testing::internal::CaptureStderr();
  for (double maat : {20.0, 45.0, 49.6, 60.0, 75.0}) {
    for (double temperature : {20.0, 50.0, 66.7, 77.2, 100.0, 140.0}) {
      const double eta = BinderViscosity(temperature);
      const velmo::Aging_Subs aging(eta, temperature, maat);
      for (double t : {1.0, 12.0, 24.0, 120.0}) {
        for (double z : {0.0, 0.125, 0.25, 1.0, 6.0}) {
          const double aged = aging.ViscosityAtDepth(t, z);
          EXPECT_GE(aged, eta) << maat << " F site, " << temperature << " F, " << t << " months, " << z
                               << " in";
          EXPECT_LE(aged, velmo::kViscosityCap);
        }
      }
    }
  }
  testing::internal::GetCapturedStderr();
}

TEST(Aging, WarmerBinderOfOneLayerIsNeverStifferAtACoolSite) {
  // A binder (A 11.0774, VTS -3.6571) at a site of mean annual air
  // temperature 49.6 F: its surface law softens it near 77 F, and the depth
  // law turned that into no viscosity at all at 0.125 in while the cooler
  // 66.7 F kept a small positive one, so the warmer binder came out stiffer.
  auto line = [](double temperatureF) {
    return std::min(velmo::kViscosityCap,
                    1e-8 * std::pow(10.0, std::pow(10.0, 11.0774 - 3.6571 * std::log10(temperatureF + 459.7))));
  };
  testing::internal::CaptureStderr();
  const velmo::Aging_Subs cooler(line(66.7), 66.7, 49.6);
  const velmo::Aging_Subs warmer(line(77.2), 77.2, 49.6);
  for (double t = 1.0; t <= 24.0; t += 1.0) {
    for (double z : {0.125, 0.375}) {
      EXPECT_LE(warmer.ViscosityAtDepth(t, z), cooler.ViscosityAtDepth(t, z)) << t << " months, " << z << " in";
    }
  }
  testing::internal::GetCapturedStderr();
}

TEST(Aging, NonPositiveMeanAirTemperatureLeavesTheBinderUnaged) {
  testing::internal::CaptureStderr();
  for (double maat : {0.0, -5.0}) {
    const velmo::Aging_Subs aging(10.0, 70.0, maat);
    EXPECT_EQ(aging.ViscosityAtDepth(60.0, 1.0), 10.0);
  }
  testing::internal::GetCapturedStderr();
}

TEST(FitViscosityLine, RecoversAStraightLineInRankineOf459Point6) {
  const double a = 10.5, vts = -3.5;
  const std::array<double, 3> temperatures = {77.0, 140.0, 275.0};
  std::array<double, 3> values{};
  for (int k = 0; k < 3; ++k) values[k] = a + vts * std::log10(temperatures[k] + 459.6);
  const auto [fitA, fitVts] = velmo::FitViscosityLine(temperatures, values);
  // Three exact points of a line in log10(T + 459.6), whose values near 3
  // are fitted through normal equations: a few roundings of 1e-13 times
  // their condition.
  constexpr double kExactLineFit = 1e-11;
  EXPECT_NEAR(fitA, a, kExactLineFit);
  EXPECT_NEAR(fitVts, vts, kExactLineFit);
}

TEST(FitViscosityLine, IsTheLeastSquaresLineOfThreeScatteredPoints) {
  // Residuals of the least-squares line sum to zero and are orthogonal to u.
  const std::array<double, 3> temperatures = {77.0, 140.0, 275.0};
  const std::array<double, 3> values = {1.02, 0.71, 0.50};
  const auto [a, vts] = velmo::FitViscosityLine(temperatures, values);
  double sum = 0.0, moment = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double u = std::log10(temperatures[k] + 459.6);
    const double residual = values[k] - (a + vts * u);
    sum += residual;
    moment += residual * u;
  }
  // Least-squares residuals sum to zero and are orthogonal to the abscissa,
  // up to the rounding of sums of values of order 1.
  constexpr double kNormalEquations = 1e-12;
  EXPECT_NEAR(sum, 0.0, kNormalEquations);
  EXPECT_NEAR(moment, 0.0, kNormalEquations);
}
