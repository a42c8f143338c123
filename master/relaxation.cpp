#include "master/relaxation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "master/creep_input.h"
#include "master/list_input.h"
#include "master/result_file.h"
#include "platform/console.h"
#include "platform/fortran_format.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace master {

namespace {

using Complex = std::complex<float>;

constexpr int kLaguerreIterationCap = 100;
// Relative size of the rounding error of a single-precision polynomial value.
constexpr float kRoundoff = 6.0e-8f;
// Step-size tolerance of a new root (relative to the root).
constexpr float kRootTolerance = 1.0e-6f;
// A root whose imaginary part is below this fraction of its real part is real.
constexpr float kRealRootFraction = 2.0e-12f;
// A rate whose imaginary part exceeds this fraction of its real part is complex.
constexpr float kComplexRateFraction = 1.0e-4f;
// A relaxation modulus within this fraction of the sum of the moduli is
// zero within the rounding of the conversion (see MODULI).
constexpr float kZeroModulusFraction = 1.0e-4f;
// A retardation element whose compliance is at most this fraction of the
// total compliance D0 + sum Dk is immaterial to it (see Convert).
constexpr float kNegligibleElementFraction = 1.0e-4f;
// Roots are not polished on the full polynomial: polishing has no step-size
// test, and in single precision the smallest rate of a widely spread series
// then oscillates in its last bit until the iteration cap.
constexpr bool kPolishRoots = false;

[[noreturn]] void ModelCheckFailed(const std::string& what) {
  throw platform::RunError(platform::ErrorKind::ModelCheckFailed, "", 0, what);
}

std::string ComplexText(Complex z) {
  return "(" + platform::ListField(z.real()) + "," + platform::ListField(z.imag()) + ")";
}

}  // namespace

std::string FolderPrefix(const std::string& folder) {
  // Ten blanks appended: a prefix passed without its padding is kept whole.
  const std::string text = folder + std::string(10, ' ');
  return text.substr(0, static_cast<std::size_t>(PrefixLength(text)));
}

std::vector<float> FACT(const std::vector<float>& lambda, int p, int k) {
  // Multiply out prod_j (s + lambda'_j) one factor at a time.
  std::vector<float> F(static_cast<std::size_t>(p) + 1, 0.0f);
  F[0] = 1.0f;
  for (int j = 0; j < p; ++j) {
    const float rate = (k > 1 && j == k - 2) ? 0.0f : lambda[static_cast<std::size_t>(j)];
    for (int i = j + 1; i >= 1; --i) F[i] = F[i - 1] + rate * F[i];
    F[0] = rate * F[0];
  }
  return F;
}

int LAGUER(const std::vector<Complex>& a, int m, Complex& x, float eps, bool polish) {
  for (int iteration = 1; iteration <= kLaguerreIterationCap; ++iteration) {
    // Value b, first derivative d and half the second derivative f at x,
    // with a running bound of the rounding error of b.
    Complex b = a[static_cast<std::size_t>(m)];
    Complex d(0.0f, 0.0f);
    Complex f(0.0f, 0.0f);
    float err = std::abs(b);
    const float abx = std::abs(x);
    for (int j = m - 1; j >= 0; --j) {
      f = x * f + d;
      d = x * d + b;
      b = x * b + a[static_cast<std::size_t>(j)];
      err = std::abs(b) + abx * err;
    }
    err *= kRoundoff;
    if (std::abs(b) <= err) return iteration;  // x is a root within rounding
    const Complex g = d / b;
    const Complex g2 = g * g;
    const Complex h = g2 - 2.0f * f / b;
    const float degree = static_cast<float>(m);
    const Complex sq = std::sqrt((degree - 1.0f) * (degree * h - g2));
    Complex gp = g + sq;
    const Complex gm = g - sq;
    if (std::abs(gp) < std::abs(gm)) gp = gm;
    // A zero denominator (x at a stationary point) takes a unit-scale step.
    const Complex dx = std::abs(gp) > 0.0f ? degree / gp : Complex(1.0f + abx, 0.0f);
    const Complex x1 = x - dx;
    if (x1 == x) return iteration;
    x = x1;
    if (!polish && std::abs(dx) <= eps * std::abs(x)) return iteration;
  }
  platform::PrintLine("Too many iterations");
  return kLaguerreIterationCap;
}

std::vector<Complex> ZROOTS(const std::vector<Complex>& a, int m, bool polish) {
  std::vector<Complex> deflated(a.begin(), a.begin() + m + 1);
  std::vector<Complex> roots(static_cast<std::size_t>(m));
  for (int j = m; j >= 1; --j) {
    Complex x(0.0f, 0.0f);
    LAGUER(deflated, j, x, kRootTolerance, false);
    if (std::fabs(x.imag()) <= kRealRootFraction * std::fabs(x.real())) x = Complex(x.real(), 0.0f);
    roots[static_cast<std::size_t>(j) - 1] = x;
    // Divide out (s - x): synthetic division, the remainder dropped.
    Complex b = deflated[static_cast<std::size_t>(j)];
    for (int i = j - 1; i >= 0; --i) {
      const Complex c = deflated[static_cast<std::size_t>(i)];
      deflated[static_cast<std::size_t>(i)] = b;
      b = x * b + c;
    }
  }
  if (polish) {
    for (Complex& root : roots) LAGUER(a, m, root, kRootTolerance, true);
  }
  for (std::size_t j = 1; j < roots.size(); ++j) {  // straight insertion by real part
    const Complex x = roots[j];
    std::size_t i = j;
    while (i > 0 && roots[i - 1].real() > x.real()) {
      roots[i] = roots[i - 1];
      --i;
    }
    roots[i] = x;
  }
  return roots;
}

void MODULI(const std::vector<float>& rho, const std::vector<float>& lambda, std::vector<float>& E,
            int p, int n, float c, ErrorLogRecords& errorLog) {
  E.resize(static_cast<std::size_t>(n) + 1, 0.0f);
  for (int i = 0; i < n; ++i) {
    float num = 1.0f;
    for (int k = 0; k < p; ++k) num *= lambda[static_cast<std::size_t>(k)] - rho[static_cast<std::size_t>(i)];
    float den = 1.0f;
    for (int j = 0; j < n; ++j) {
      if (j != i) den *= rho[static_cast<std::size_t>(j)] - rho[static_cast<std::size_t>(i)];
    }
    if (n == p) {
      // A solid without a dashpot: the residue at s = 0 takes the first slot.
      den *= -rho[static_cast<std::size_t>(i)];
      E[static_cast<std::size_t>(i) + 1] = c * num / den;
    } else {
      E[static_cast<std::size_t>(i)] = c * num / den;
    }
  }
  E.resize(static_cast<std::size_t>(n));
  // Single-precision roots are good to about 1e-5 relative, so a residue
  // below 1e-4 of the moduli's sum is zero within rounding (and immaterial
  // to any stress).
  float scale = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float value = E[static_cast<std::size_t>(i)];
    if (std::isfinite(value)) scale += std::fabs(value);
  }
  for (int i = 0; i < n; ++i) {
    float& value = E[static_cast<std::size_t>(i)];
    if (std::fabs(value) <= kZeroModulusFraction * scale) value = 0.0f;
  }
  int negative = 0;
  int nonFinite = 0;
  for (int i = 0; i < n; ++i) {
    const float value = E[static_cast<std::size_t>(i)];
    if (!std::isfinite(value)) {
      ++nonFinite;
    } else if (value < 0.0f) {
      ++negative;
    }
  }
  if (negative == 0 && nonFinite == 0) return;
  errorLog.push_back(platform::ListDirected("***  ERROR ***"));
  if (negative > 0) {
    errorLog.push_back(
        platform::ListDirected("*** THERE ARE", negative, " NEGATIVE RELAXATION MODULI     ***"));
  }
  if (nonFinite > 0) {
    errorLog.push_back(
        platform::ListDirected("*** THERE ARE", nonFinite, " NON-FINITE RELAXATION MODULI   ***"));
  }
  ModelCheckFailed("the relaxation moduli are not all positive and finite");
}

void POLY(const std::vector<float>& Q, std::vector<float>& E, const std::vector<float>& lambda,
          std::vector<float>& rho, int p, ErrorLogRecords& errorLog) {
  // P(s) = Q0 s prod(s + l_j) + sum_k Qk s^2 prod_(j != k)(s + l_j) + Q(p+1) prod(s + l_j),
  // P[i] the coefficient of s^i.
  const std::size_t top = static_cast<std::size_t>(p) + 1;
  std::vector<float> P(top + 1, 0.0f);
  const float q0 = Q[0];
  const float qv = Q[top];
  std::vector<float> F = FACT(lambda, p, 1);
  P[top] = q0 * F[top - 1];
  for (std::size_t i = top - 1; i >= 1; --i) P[i] = q0 * F[i - 1] + qv * F[i];
  P[0] = qv * F[0];
  for (int k = 2; k <= p + 1; ++k) {
    F = FACT(lambda, p, k);
    for (std::size_t i = 1; i <= top; ++i) P[i] += Q[static_cast<std::size_t>(k) - 1] * F[i - 1];
  }
  // The residues are scaled by 1 / P(p+2), the leading coefficient of P:
  // P(p+2) = Q(0) + Q(1) + ... + Q(p) = D0, the compliance at t = 0, so the
  // moduli sum to 1 / D0 as E(0) D(0) = 1 requires. The model's text equates
  // this factor with 1 / Q(0) = 1 / (D0 + D1 + ... + Dp), which is smaller
  // by D0 / Q(0): every modulus would come out 8.0 times (level-1 sample
  // mix) or 10.6 times (level-2 sample) too small. 1 / P(p+2) is kept.
  const float c = 1.0f / P[top];

  std::vector<Complex> a(P.begin(), P.end());
  const std::vector<Complex> roots = ZROOTS(a, p + 1, kPolishRoots);

  rho.assign(top, 0.0f);
  int complexCount = 0;
  int notPositive = 0;
  int nonFinite = 0;
  for (std::size_t i = 0; i < top; ++i) {
    const Complex r = roots[i];
    if (!std::isfinite(r.real()) || !std::isfinite(r.imag())) {
      ++nonFinite;
      rho[i] = -r.real();
      continue;
    }
    if (std::fabs(r.imag()) > kComplexRateFraction * std::fabs(r.real())) {
      errorLog.push_back(platform::ListDirected());
      errorLog.push_back(platform::ListDirected("Complex time found ", ComplexText(r)));
      ++complexCount;
    }
    rho[i] = -r.real();
    if (!(rho[i] > 0.0f)) ++notPositive;
  }
  if (complexCount > 0) {
    errorLog.push_back(platform::ListDirected());
    errorLog.push_back(platform::ListDirected("There are", complexCount, " complex relaxation times"));
  }
  if (notPositive > 0) {
    errorLog.push_back(platform::ListDirected());
    errorLog.push_back(
        platform::ListDirected("*** There are", notPositive, " negative relaxation times"));
  }
  if (nonFinite > 0) {
    errorLog.push_back(platform::ListDirected());
    errorLog.push_back(
        platform::ListDirected("*** There are", nonFinite, " non-finite relaxation times"));
  }
  // The notices above are written and the conversion stops, rather than go
  // on with the real parts of complex rates. Positive compliances (all that
  // the fits let through) give real, positive rates that interlace with the
  // retardation rates; complex or growing ones come from a series with a
  // negative element, whose relaxation modulus oscillates or grows and has
  // no Prony form of decaying terms. There the real parts answer no
  // compliance: a conjugate pair gives two terms at one rate, whose residues
  // divide by their zero gap, and a near pair gives huge moduli of opposite
  // signs, so going on would only stop later, on a consequence, or keep a
  // wrong modulus.
  if (complexCount > 0 || notPositive > 0 || nonFinite > 0) {
    ModelCheckFailed("the relaxation rates are not all real, positive and finite (" +
                     std::to_string(complexCount) + " complex, " + std::to_string(notPositive) +
                     " not positive): the compliance series has no relaxation modulus of decaying terms");
  }
  MODULI(rho, lambda, E, p, p + 1, c, errorLog);
}

namespace {

// Compliance series (D0, Dk, log tau_k, log etaV) -> relaxation block.
RelaxationModulus Convert(float d0, const std::vector<float>& dk, const std::vector<float>& logTau,
                          float logEtaV, float m, ErrorLogRecords& errorLog) {
  const int p = static_cast<int>(dk.size());
  if (!std::isfinite(m) || !(m > 0.0f)) {
    errorLog.push_back(platform::ListDirected("*** POWER-LAW EXPONENT m =", m, " IS NOT POSITIVE ***"));
    ModelCheckFailed("the power-law exponent m is not positive");
  }
  // A retardation element of zero compliance adds nothing to D(t): its
  // factor (s + lambda_k) divides the interconversion polynomial, and the
  // relaxation term at its rate has a modulus of exactly 0. Solved with the
  // others, that 0 comes out as the rounding of a single-precision root
  // divided by the gaps to the neighbouring rates: a close neighbour
  // magnifies it into a "negative" modulus of a few percent of the total,
  // and an element of nearly zero compliance leaves a near-double root that
  // rounding can split into a complex pair. So the series is converted
  // without its elements of at most 1e-4 of the total compliance (immaterial
  // to D(t), as a modulus below 1e-4 of the moduli's sum is to E(t)), and
  // each of them gets a term of modulus 0 at its own rate.
  float total = d0;
  for (float compliance : dk) total += compliance;
  std::vector<float> Q = {d0};
  std::vector<float> lambda;
  std::vector<float> zeroElementRates;
  for (int k = 0; k < p; ++k) {
    const float compliance = dk[static_cast<std::size_t>(k)];
    const float tau = std::pow(10.0f, logTau[static_cast<std::size_t>(k)]);
    if (compliance >= 0.0f && compliance <= kNegligibleElementFraction * total) {
      zeroElementRates.push_back(1.0f / tau);
      continue;
    }
    Q[0] += compliance;
    Q.push_back(-compliance);
    lambda.push_back(1.0f / tau);
  }
  Q.push_back(std::pow(10.0f, -logEtaV));
  const int kept = static_cast<int>(lambda.size());

  std::vector<float> E;
  std::vector<float> rho;
  POLY(Q, E, lambda, rho, kept, errorLog);

  // Terms as rate and modulus, by decreasing rate (increasing relaxation time).
  std::vector<std::pair<float, float>> terms;
  for (int i = 0; i < kept + 1; ++i) terms.emplace_back(rho[static_cast<std::size_t>(i)], E[static_cast<std::size_t>(i)]);
  for (float rate : zeroElementRates) terms.emplace_back(rate, 0.0f);
  std::stable_sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

  RelaxationModulus out;
  out.termCount = p + 1;
  for (int i = 0; i < p + 1; ++i) {
    out.modulus[static_cast<std::size_t>(i)] = terms[static_cast<std::size_t>(i)].second;
    out.relaxationTime[static_cast<std::size_t>(i)] = 1.0f / terms[static_cast<std::size_t>(i)].first;
  }
  out.powerLawExponent = m;
  return out;
}

void RequireAscending(const RelaxationModulus& table, const std::string& source) {
  for (int i = 1; i < table.shiftPointCount; ++i) {
    if (!(table.shiftTemperature[static_cast<std::size_t>(i)] >
          table.shiftTemperature[static_cast<std::size_t>(i) - 1])) {
      throw platform::RunError(platform::ErrorKind::InputRefused, source, 0,
                               "the test temperatures must be strictly ascending");
    }
  }
}

}  // namespace

RelaxationModulus DTOEX(int elementCount, float m, const std::array<float, 3>& testTemperatures,
                        const std::array<float, 12>& parameterBlock, ErrorLogRecords& errorLog) {
  const int p = elementCount - 2;
  if (p < 2 || p > kMaxRetardationElements) {
    throw platform::RunError(platform::ErrorKind::InputRefused, "", 0,
                             "the compliance series must have 2 to 4 retardation elements, not " +
                                 std::to_string(p));
  }
  const float d0 = parameterBlock[2];
  std::vector<float> dk;
  std::vector<float> logTau;
  for (int k = 0; k < p; ++k) {
    dk.push_back(parameterBlock[static_cast<std::size_t>(3 + 2 * k)]);
    logTau.push_back(parameterBlock[static_cast<std::size_t>(4 + 2 * k)]);
  }
  RelaxationModulus table;
  table.shiftPointCount = 3;
  table.shiftTemperature = testTemperatures;
  table.shiftFactor = {1.0f, 1.0f / std::pow(10.0f, parameterBlock[0]),
                       1.0f / std::pow(10.0f, parameterBlock[1])};
  RequireAscending(table, "");

  RelaxationModulus out = Convert(d0, dk, logTau, parameterBlock[11], m, errorLog);
  out.shiftPointCount = table.shiftPointCount;
  out.shiftTemperature = table.shiftTemperature;
  out.shiftFactor = table.shiftFactor;
  return out;
}

RelaxationModulus DTOE(const std::string& complyPath, ErrorLogRecords& errorLog) {
  RecordReader in(platform::NativePath(complyPath));
  auto readReal = [&in]() {
    float value = 0.0f;
    AssignReal(in.ReadValues(1)[0], value, in);
    return value;
  };
  int p = 0;
  int temperatureCount = 0;
  const auto head = in.ReadValues(2);
  AssignInteger(head[0], p, in);
  AssignInteger(head[1], temperatureCount, in);
  if (p < 2 || p > kMaxRetardationElements) in.Refuse("the number of elements must be 2 to 4");
  if (temperatureCount < 2 || temperatureCount > 3) in.Refuse("the number of test temperatures must be 2 or 3");
  RelaxationModulus table;
  table.shiftPointCount = temperatureCount;
  for (int j = 0; j < temperatureCount; ++j) {
    const auto row = in.ReadValues(2);
    float inverse = 0.0f;
    AssignReal(row[0], table.shiftTemperature[static_cast<std::size_t>(j)], in);
    AssignReal(row[1], inverse, in);
    if (!(inverse > 0.0f)) in.Refuse("the inverse shift factor must be positive");
    table.shiftFactor[static_cast<std::size_t>(j)] = 1.0f / inverse;
  }
  RequireAscending(table, complyPath);
  const float d0 = readReal();
  std::vector<float> dk;
  std::vector<float> logTau;
  for (int k = 0; k < p; ++k) {
    dk.push_back(readReal());
    logTau.push_back(readReal());
  }
  const float logEtaV = readReal();
  for (int skip = 0; skip < 4; ++skip) in.SkipRecord();  // blank line, power-law title, D0, D1
  const float m = readReal();

  RelaxationModulus out = Convert(d0, dk, logTau, logEtaV, m, errorLog);
  out.shiftPointCount = table.shiftPointCount;
  out.shiftTemperature = table.shiftTemperature;
  out.shiftFactor = table.shiftFactor;
  return out;
}

std::string ModulusFileText(const RelaxationModulus& relaxation) {
  std::string text = platform::ListDirected(relaxation.termCount) + "\n";
  for (int i = 0; i < relaxation.termCount; ++i) {
    text += platform::ListDirected(relaxation.modulus[static_cast<std::size_t>(i)]) + "\n";
    text += platform::ListDirected(relaxation.relaxationTime[static_cast<std::size_t>(i)]) + "\n";
  }
  return text;
}

}  // namespace master
