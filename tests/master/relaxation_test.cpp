// Interconversion of a Prony creep compliance into a relaxation modulus.
#include "master/relaxation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/run_error.h"

namespace master {
namespace {

// A Prony compliance as the parameter block carries it.
struct Compliance {
  float d0;
  std::vector<float> dk;
  std::vector<float> logTau;
  float logEtaV;

  std::array<float, 12> Block(float s1 = 1.0f, float s2 = 2.0f) const {
    std::array<float, 12> block{};
    block[0] = s1;
    block[1] = s2;
    block[2] = d0;
    for (std::size_t k = 0; k < dk.size(); ++k) {
      block[3 + 2 * k] = dk[k];
      block[4 + 2 * k] = logTau[k];
    }
    block[11] = logEtaV;
    return block;
  }
  int ElementCount() const { return static_cast<int>(dk.size()) + 2; }
};

// Mixes of the kind the fits produce: D in 1/psi, retardation times spread
// over the master curve of a few hours to a few years of reduced time.
const Compliance kTwoElements{2.0e-7f, {4.0e-7f, 3.0e-6f}, {1.5f, 3.5f}, 12.0f};
const Compliance kThreeElements{2.0e-7f, {2.0e-7f, 8.0e-7f, 4.0e-6f}, {1.25f, 2.5f, 3.75f}, 12.5f};
const Compliance kFourElements{2.0e-7f, {1.0e-7f, 4.0e-7f, 1.5e-6f, 5.0e-6f}, {1.2f, 2.4f, 3.6f, 4.8f}, 13.0f};
const Compliance kWideFourElements{1.5e-7f, {2.0e-7f, 6.0e-7f, 2.0e-6f, 8.0e-6f}, {2.2f, 4.4f, 6.6f, 8.8f}, 14.5f};

RelaxationModulus Convert(const Compliance& c) {
  ErrorLogRecords log;
  return DTOEX(c.ElementCount(), 0.45f, {-20.0f, -10.0f, 0.0f}, c.Block(), log);
}

// D0 E(t) + integral_0^t E(t - s) D'(s) ds, in closed form for the two
// Prony series: 1 at every t > 0 when E answers D.
double ConvolutionIdentity(const Compliance& c, const RelaxationModulus& r, double t) {
  const double viscosity = std::pow(10.0, static_cast<double>(c.logEtaV));
  double total = 0.0;
  for (int i = 0; i < r.termCount; ++i) {
    const double E = r.modulus[i];
    const double rho = 1.0 / static_cast<double>(r.relaxationTime[i]);
    total += static_cast<double>(c.d0) * E * std::exp(-rho * t);
    for (std::size_t k = 0; k < c.dk.size(); ++k) {
      const double lambda = 1.0 / std::pow(10.0, static_cast<double>(c.logTau[k]));
      total += E * c.dk[k] * lambda * (std::exp(-lambda * t) - std::exp(-rho * t)) / (rho - lambda);
    }
    total += E * -std::expm1(-rho * t) / (rho * viscosity);
  }
  return total;
}

// The rates and moduli are single precision, and the rates of a series
// spread over eight decades carry the rounding of products of its rates.
constexpr double kIdentityTolerance = 2.0e-4;

TEST(Interconversion, MeetsTheConvolutionIdentityAndItsTwoLimits) {
  for (const Compliance* c : {&kTwoElements, &kThreeElements, &kFourElements, &kWideFourElements}) {
    const RelaxationModulus r = Convert(*c);
    ASSERT_EQ(r.termCount, static_cast<int>(c->dk.size()) + 1);
    double sum = 0.0;
    double viscosity = 0.0;
    for (int i = 0; i < r.termCount; ++i) {
      EXPECT_GT(r.modulus[i], 0.0f);
      if (i > 0) {
        EXPECT_GT(r.relaxationTime[i], r.relaxationTime[i - 1]);
      }
      sum += r.modulus[i];
      viscosity += static_cast<double>(r.modulus[i]) * r.relaxationTime[i];
    }
    EXPECT_NEAR(sum * c->d0, 1.0, kIdentityTolerance) << "E(0) = 1 / D0, p = " << c->dk.size();
    EXPECT_NEAR(viscosity / std::pow(10.0, c->logEtaV), 1.0, kIdentityTolerance)
        << "integral of E = etaV, p = " << c->dk.size();
    for (double t = 1.0e-2; t <= 1.0e8 * 1.0001; t *= std::sqrt(10.0)) {
      EXPECT_NEAR(ConvolutionIdentity(*c, r, t), 1.0, kIdentityTolerance)
          << "t = " << t << " s, p = " << c->dk.size();
    }
  }
}

}  // namespace
}  // namespace master
