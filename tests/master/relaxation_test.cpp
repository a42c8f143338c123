// Interconversion of a Prony creep compliance into a relaxation modulus.
#include "master/relaxation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "platform/run_error.h"
#include "scratch_folder.h"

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

// The rates and moduli are single precision (a few float roundings of each
// product of rates): the identity holds to about 2e-6 here.
constexpr double kIdentityTolerance = 2.0e-5;
// Single-precision roots of the interconversion polynomial are good to about
// 1e-5 relative (Laguerre steps down to 1e-6, deflation adds float rounding).
constexpr float kRateResolution = 1.0e-4f;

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

TEST(Interconversion, ARetardationElementOfZeroGivesAZeroModulusNotAFailedCheck) {
  // Fits may leave an element at exactly 0; its rate then stays a root and
  // the residue there is rounding only, of either sign.
  for (const Compliance* base : {&kTwoElements, &kFourElements, &kWideFourElements}) {
    for (std::size_t zero = 0; zero < base->dk.size(); ++zero) {
      Compliance c = *base;
      c.dk[zero] = 0.0f;
      ErrorLogRecords log;
      RelaxationModulus r;
      ASSERT_NO_THROW(r = DTOEX(c.ElementCount(), 0.45f, {-20.0f, -10.0f, 0.0f}, c.Block(), log))
          << "element " << zero + 1 << " of " << c.dk.size();
      EXPECT_TRUE(log.empty());
      const float rate = 1.0f / std::pow(10.0f, c.logTau[zero]);
      int zeros = 0;
      double sum = 0.0;
      for (int i = 0; i < r.termCount; ++i) {
        EXPECT_GE(r.modulus[i], 0.0f);
        sum += r.modulus[i];
        if (r.modulus[i] == 0.0f) {
          ++zeros;
          // The zero term sits at the rate of the zero element.
          EXPECT_NEAR(1.0f / r.relaxationTime[i], rate, kRateResolution * rate);
        }
      }
      EXPECT_EQ(zeros, 1) << "element " << zero + 1 << " of " << c.dk.size();
      EXPECT_NEAR(sum * c.d0, 1.0, kIdentityTolerance) << "E(0) = 1 / D0";
      for (double t = 1.0e-2; t <= 1.0e8 * 1.0001; t *= 10.0) {
        EXPECT_NEAR(ConvolutionIdentity(c, r, t), 1.0, kIdentityTolerance) << "t = " << t << " s";
      }
    }
  }
}

// Valid compliance series of 2 to 4 elements (positive D0, element
// compliances and viscosity, retardation times 0.2 to 2 decades apart) with
// one element of zero or nearly zero compliance, from a seeded generator:
// fits leave such elements, and a neighbouring rate close to theirs made the
// conversion stop on a "negative" modulus made of rounding.
std::vector<Compliance> SeriesWithANegligibleElement(float negligibleFraction, int count) {
  std::mt19937 engine(20240917);
  auto uniform = [&engine](double from, double to) {
    return from + (to - from) * static_cast<double>(engine()) / 4294967296.0;
  };
  std::vector<Compliance> series;
  for (int n = 0; n < count; ++n) {
    const std::size_t p = 2 + engine() % 3;
    const std::size_t negligible = engine() % p;
    Compliance c{static_cast<float>(std::pow(10.0, uniform(-7.5, -6.3))), {}, {}, 0.0f};
    double logTau = uniform(0.0, 3.0);
    for (std::size_t k = 0; k < p; ++k) {
      c.dk.push_back(k == negligible ? c.d0 * negligibleFraction : static_cast<float>(std::pow(10.0, uniform(-8.0, -5.5))));
      c.logTau.push_back(static_cast<float>(logTau));
      logTau += uniform(0.2, 2.0);
    }
    c.logEtaV = static_cast<float>(uniform(9.0, 14.0));
    series.push_back(c);
  }
  return series;
}

TEST(Interconversion, AnElementOfZeroOrNearlyZeroComplianceGetsAZeroTermAtItsRate) {
  // The moduli are residues of single-precision roots: their sum meets
  // E(0) = 1 / D0 to 2e-4 over these populations.
  constexpr double kInstantModulusTolerance = 1.0e-3;
  for (float fraction : {0.0f, 1.0e-9f, 1.0e-6f}) {
    for (const Compliance& c : SeriesWithANegligibleElement(fraction, 3000)) {
      ErrorLogRecords log;
      RelaxationModulus r;
      ASSERT_NO_THROW(r = DTOEX(c.ElementCount(), 0.45f, {-20.0f, -10.0f, 0.0f}, c.Block(), log))
          << "D0 " << c.d0 << ", fraction " << fraction << ": " << (log.empty() ? "" : log.back());
      ASSERT_EQ(r.termCount, static_cast<int>(c.dk.size()) + 1);
      double sum = 0.0;
      int zeros = 0;
      for (int i = 0; i < r.termCount; ++i) {
        EXPECT_GE(r.modulus[i], 0.0f);
        if (i > 0) {
          EXPECT_GE(r.relaxationTime[i], r.relaxationTime[i - 1]);
        }
        sum += r.modulus[i];
        for (std::size_t k = 0; k < c.dk.size(); ++k) {
          const float rate = 1.0f / std::pow(10.0f, c.logTau[k]);
          if (c.dk[k] == c.d0 * fraction && r.relaxationTime[i] == 1.0f / rate) {
            EXPECT_EQ(r.modulus[i], 0.0f);
            ++zeros;
          }
        }
      }
      EXPECT_EQ(zeros, 1) << "the negligible element's term, fraction " << fraction;
      EXPECT_NEAR(sum * c.d0, 1.0, kInstantModulusTolerance) << "E(0) = 1 / D0, fraction " << fraction;
    }
  }
}

TEST(Interconversion, ProductCoefficientsOfTheRetardationFactors) {
  const std::vector<float> rates = {1.0f, 2.0f, 5.0f};
  // (s + 1)(s + 2)(s + 5) = 10 + 17 s + 8 s^2 + s^3
  EXPECT_EQ(FACT(rates, 3, 1), (std::vector<float>{10.0f, 17.0f, 8.0f, 1.0f}));
  // the second factor becomes s: s (s + 1)(s + 5) = 5 s + 6 s^2 + s^3
  EXPECT_EQ(FACT(rates, 3, 3), (std::vector<float>{0.0f, 5.0f, 6.0f, 1.0f}));
}

TEST(Interconversion, RootsComeSortedByRealPartWellBelowTheIterationCap) {
  // (s + 0.001)(s + 0.1)(s + 10): rates over four decades.
  const std::vector<std::complex<float>> a = {0.001f, 1.0101f, 10.101f, 1.0f};
  const auto roots = ZROOTS(a, 3, false);
  ASSERT_EQ(roots.size(), 3u);
  const float expected[] = {-10.0f, -0.1f, -0.001f};
  for (int i = 0; i < 3; ++i) {
    constexpr float kWellSeparatedRoot = 1.0e-5f;  // real roots four decades apart: a few float roundings
    EXPECT_NEAR(roots[i].real(), expected[i], kWellSeparatedRoot * std::fabs(expected[i]));
    EXPECT_EQ(roots[i].imag(), 0.0f);
  }
  // The step-size test ends a new root long before the cap of 100.
  std::complex<float> x(0.0f, 0.0f);
  EXPECT_LT(LAGUER(a, 3, x, 1.0e-6f, false), 20);
}

// Series whose conversion fails, with the error-log records it must leave
// and what the stop says. Complex rates stop the conversion: their real
// parts answer no compliance (a conjugate pair gives two terms at one rate).
struct FailingCase {
  const char* name;
  Compliance compliance;
  std::vector<std::string> log;
  const char* stop;
};

TEST(Interconversion, NonPhysicalSeriesStopWithTheErrorLogRecords) {
  const std::vector<FailingCase> cases = {
      {"complex rates from a negative Prony coefficient",
       {1.0e-6f, {-0.5e-6f, 2.0e-6f}, {1.0f, 2.0f}, 10.0f},
       {"", " Complex time found ( -4.00300585E-02, -3.00899073E-02)", "",
        " Complex time found ( -4.00300585E-02,  3.00899073E-02)", "",
        " There are           2  complex relaxation times"},
       "(2 complex, 0 not positive): the compliance series has no relaxation modulus of decaying terms"},
      {"complex rates with a positive real part",
       {1.0e-6f, {-2.0e-6f, 1.0e-6f}, {1.0f, 2.0f}, 8.0f},
       {"", " Complex time found (  3.81599031E-02, -1.12315752E-02)", "",
        " Complex time found (  3.81599031E-02,  1.12315761E-02)", "",
        " There are           2  complex relaxation times", "",
        " *** There are           2  negative relaxation times"},
       "(2 complex, 2 not positive)"},
      {"a negative modulus",
       {1.0e-6f, {2.0e-6f, -1.5e-6f}, {1.0f, 1.05f}, 10.0f},
       {" ***  ERROR ***", " *** THERE ARE           1  NEGATIVE RELAXATION MODULI     ***"},
       "the relaxation moduli are not all positive and finite"},
  };
  for (const FailingCase& c : cases) {
    ErrorLogRecords log;
    try {
      DTOEX(c.compliance.ElementCount(), 0.45f, {-20.0f, -10.0f, 0.0f}, c.compliance.Block(), log);
      ADD_FAILURE() << c.name << ": no model check failed";
    } catch (const platform::RunError& error) {
      EXPECT_EQ(error.kind(), platform::ErrorKind::ModelCheckFailed) << c.name;
      EXPECT_NE(std::string(error.what()).find(c.stop), std::string::npos) << c.name << ": " << error.what();
    }
    EXPECT_EQ(log, c.log) << c.name;
  }
}

TEST(Interconversion, RefusesWhatItCannotConvert) {
  ErrorLogRecords log;
  auto kindOf = [&log](int elementCount, float m, std::array<float, 3> temperatures) {
    try {
      DTOEX(elementCount, m, temperatures, kThreeElements.Block(), log);
    } catch (const platform::RunError& error) {
      return error.kind();
    }
    return platform::ErrorKind::Io;  // stands for "accepted"
  };
  EXPECT_EQ(kindOf(3, 0.45f, {-20.0f, -10.0f, 0.0f}), platform::ErrorKind::InputRefused);
  EXPECT_EQ(kindOf(7, 0.45f, {-20.0f, -10.0f, 0.0f}), platform::ErrorKind::InputRefused);
  EXPECT_EQ(kindOf(5, 0.45f, {-20.0f, -20.0f, 0.0f}), platform::ErrorKind::InputRefused);
  EXPECT_EQ(kindOf(5, 0.45f, {0.0f, -10.0f, -20.0f}), platform::ErrorKind::InputRefused);
  EXPECT_EQ(kindOf(5, 0.0f, {-20.0f, -10.0f, 0.0f}), platform::ErrorKind::ModelCheckFailed);
  EXPECT_EQ(kindOf(5, 0.45f, {-20.0f, -10.0f, 0.0f}), platform::ErrorKind::Io);
}

TEST(Interconversion, ShiftTableHoldsTheInverseShiftsOfTheFit) {
  ErrorLogRecords log;
  const RelaxationModulus r = DTOEX(5, 0.45f, {-20.0f, -10.0f, 0.0f}, kThreeElements.Block(1.5f, 3.0f), log);
  EXPECT_EQ(r.shiftTemperature, (std::array<float, 3>{-20.0f, -10.0f, 0.0f}));
  EXPECT_FLOAT_EQ(r.shiftFactor[0], 1.0f);
  EXPECT_FLOAT_EQ(r.shiftFactor[1], 1.0f / std::pow(10.0f, 1.5f));
  EXPECT_FLOAT_EQ(r.shiftFactor[2], 1.0e-3f);
  EXPECT_EQ(r.powerLawExponent, 0.45f);
  EXPECT_TRUE(log.empty());
}

TEST(Interconversion, ModulusFileListsTheTermsOnePerLine) {
  const RelaxationModulus r = Convert(kTwoElements);
  const std::string file = ModulusFileText(r);
  std::istringstream text(file);
  int count = 0;
  text >> count;
  ASSERT_EQ(count, 3);
  for (int i = 0; i < count; ++i) {
    float modulus = 0.0f;
    float time = 0.0f;
    text >> modulus >> time;
    EXPECT_FLOAT_EQ(modulus, r.modulus[i]);
    EXPECT_FLOAT_EQ(time, r.relaxationTime[i]);
  }
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 7);
}

using ParameterFileConversion = master_test::ScratchFolder;

TEST_F(ParameterFileConversion, GivesTheSameSeriesAsTheBlock) {
  const std::string path = Write("COMPLY.IN",
      "           3           3   [No. of Maxwell Elements, No. of Test Temps]\n"
      "       -20.0       1.000   [Temp (C), 1/(Shift Factor)]\n"
      "       -10.0      31.623   [Temp (C), 1/(Shift Factor)]\n"
      "         0.0    1000.000   [Temp (C), 1/(Shift Factor)]\n"
      "   2.00000000E-07           [D0 (1/psi)]\n"
      "   2.00000000E-07           [D1 (1/psi)]\n"
      "   1.25000000               [LOG Tau1 (sec)]\n"
      "   8.00000000E-07           [D2 (1/psi)]\n"
      "   2.50000000               [LOG Tau2 (sec)]\n"
      "   4.00000000E-06           [D3 (1/psi)]\n"
      "   3.75000000               [LOG Tau3 (sec)]\n"
      "   12.5000000               [Log{EtaV} (psi-sec)]\n"
      "\n"
      " POWER MODEL PARAMETERS\n"
      "   1.00000000E-07           [D0 (1/psi)]\n"
      "   2.00000000E-07           [D1 (1/psi)]\n"
      "    0.4500                 [m]\n"
      "\n");
  ErrorLogRecords log;
  const RelaxationModulus fromFile = DTOE(path, log);
  const RelaxationModulus fromBlock = Convert(kThreeElements);
  ASSERT_EQ(fromFile.termCount, fromBlock.termCount);
  for (int i = 0; i < fromBlock.termCount; ++i) {
    EXPECT_EQ(fromFile.modulus[i], fromBlock.modulus[i]);
    EXPECT_EQ(fromFile.relaxationTime[i], fromBlock.relaxationTime[i]);
  }
  EXPECT_FLOAT_EQ(fromFile.shiftFactor[2], 1.0e-3f);
  EXPECT_EQ(fromFile.powerLawExponent, 0.45f);
}

TEST(Interconversion, FolderPrefixEndsAtTheFirstRunOfTenBlanks) {
  EXPECT_EQ(FolderPrefix("data/mix1/" + std::string(250 - 10, ' ')), "data/mix1/");
  EXPECT_EQ(FolderPrefix("data/mix1/"), "data/mix1/");
  EXPECT_EQ(FolderPrefix("a b" + std::string(10, ' ') + "c"), "a b");
  EXPECT_EQ(FolderPrefix(""), "");
}

}  // namespace
}  // namespace master
