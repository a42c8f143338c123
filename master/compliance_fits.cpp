/*
 * Fits two compliance models to the 30 master-curve points and writes them to COMPLY.IN.
 * FitComplianceModels runs VKFIT, a linear SVD fit of a Prony series with fixed retardation times
 * that drops from 4 to 3 to 2 elements while coefficients come out negative. It then runs
 * POWERFIT, unless the curve already carries a power law: up to 50 single-precision
 * Levenberg-Marquardt calls, then a bounded trust-region refinement on scaled compliances that
 * replaces the start only when its residual passes RefinementAccepted. Failed model checks write
 * their records through the log callback and throw RunError with an empty file name. NamingTheLog
 * catches that error and throws it again naming the warning log.
 */
#include "master/compliance_fits.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "master/bounded_least_squares.h"
#include "master/numerics.h"
#include "platform/console.h"
#include "platform/fortran_format.h"
#include "platform/run_error.h"

namespace master {

namespace {

[[noreturn]] void FailModelCheck(const std::string& what) {
  throw platform::RunError(platform::ErrorKind::ModelCheckFailed, "", 0, what);
}

// A failed check of a fit says why in the warning log: the error line names
// the log, as a failed check of the master curve does.
template <class Fit>
auto NamingTheLog(const WarningLog& log, Fit fit) {
  try {
    return fit();
  } catch (const platform::RunError& error) {
    // Errors of other kinds, and errors that already name a file, pass through unchanged, so
    // nested wrappers never rename a file twice.
    if (error.kind() != platform::ErrorKind::ModelCheckFailed || !error.file().empty()) throw;
    throw platform::RunError(error.kind(), log.path(), 0, error.what());
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Power law

void POWERMODEL(float x, const float* a, float& y, float* dyda, int na) {
  (void)na;
  const float power = std::pow(x, a[2]);
  y = a[0] + a[1] * power;
  dyda[0] = 1.0f;
  // The same power x^a2 serves the a1 derivative and, times a1 ln x, the a2 derivative.
  dyda[1] = power;
  dyda[2] = a[1] * power * std::log(x);
}

void POWERMODEL_DBLE(int m, int n, const double* x, double* f, const PowerFitData& data,
                     double scale) {
  (void)n;
  // The residual is data minus model, so the Jacobian below carries the model derivatives negated.
  for (int i = 0; i < m; ++i)
    f[i] = scale * data.compliance[i] - (x[0] + x[1] * std::pow(data.time[i], x[2]));
}

bool RefinementAccepted(double finalResidualNorm, double scaledStartD0) {
  // Example: a scaled start D0 of 3.2 accepts any final norm below 32.
  return finalResidualNorm < 10.0 * scaledStartD0;
}

PowerRefinement RefinePowerLaw(const float A[3], int n, const PowerFitData& data) {
  PowerRefinement out;
  for (int k = 0; k < 3; ++k) out.A[k] = A[k];
  // The scale needs log D0: a non-positive or non-finite start cannot be
  // refined, and must not turn into a NaN scale factor.
  if (!(A[0] > 0.0f) || !std::isfinite(A[0]) || !std::isfinite(A[1]) || !std::isfinite(A[2]) ||
      n < 1 || n > static_cast<int>(data.time.size())) {
    out.problem = PowerRefinement::Problem::BadStart;
    return out;
  }
  // Compliances scaled so that D0 lies in [1, 10): the bounds and the
  // absolute tolerances of the solver are set for that range.
  const double exponent = 1.0 - std::trunc(std::log10(static_cast<double>(A[0])));
  const double scale = std::pow(10.0, exponent);
  out.scale = scale;
  out.scaledStartD0 = static_cast<double>(A[0]) * scale;

  BoundedLeastSquaresProblem problem;
  problem.unknowns = 3;
  problem.residuals = n;
  // The bounds are in scaled units for D0 and D1; m is never scaled, and its upper bound 1 matches
  // the (0, 1] check in POWERFIT.
  problem.lower = {0.001, 0.001, 0.05};
  problem.upper = {100.0, 100.0, 1.0};
  // Both lambdas capture n, data and scale by reference. They are called only inside
  // SolveBoundedLeastSquares below, while those locals live.
  problem.residual = [&](const double* x, double* f) {
    POWERMODEL_DBLE(n, 3, x, f, data, scale);
  };
  problem.jacobian = [&](const double* x, double* jac) {
    for (int i = 0; i < n; ++i) {
      const double t = data.time[i];
      const double power = std::pow(t, x[2]);
      // The D0 column is always -1, so its norm is sqrt(n) >= 1 and the solver's
      // all-columns-singular stop cannot fire.
      jac[i * 3 + 0] = -1.0;
      jac[i * 3 + 1] = -power;
      jac[i * 3 + 2] = -x[1] * power * std::log(t);
    }
  };
  TrustRegionSettings settings;  // tolerances 1e-12, 50000 / 5000 iterations, region 100
  const std::vector<double> start = {static_cast<double>(A[0]) * scale,
                                     static_cast<double>(A[1]) * scale,
                                     static_cast<double>(A[2])};
  // The solver's stop reason is not looked at. Any Success goes on to the acceptance test.
  const BoundedLeastSquaresResult solved = SolveBoundedLeastSquares(problem, start, settings);
  switch (solved.status) {
    case BoundedSolveStatus::InvalidSetup:
      out.problem = PowerRefinement::Problem::SetupFailed;
      return out;
    case BoundedSolveStatus::NonFiniteResidual:
      out.problem = PowerRefinement::Problem::SolveFailed;
      return out;
    case BoundedSolveStatus::NonFiniteJacobian:
      out.problem = PowerRefinement::Problem::JacobianFailed;
      return out;
    case BoundedSolveStatus::Success:
      break;
  }
  out.finalResidualNorm = solved.finalResidualNorm;
  // D1 is divided by the same scale as D0 because both multiply the compliance scale; m is
  // independent of it.
  out.solution[0] = solved.x[0] / scale;
  out.solution[1] = solved.x[1] / scale;
  out.solution[2] = solved.x[2];
  // On refusal, out.A keeps the start copied in at the top, and the unscaled solution is still
  // reported.
  if (!RefinementAccepted(solved.finalResidualNorm, out.scaledStartD0)) return out;
  out.accepted = true;
  out.A[0] = static_cast<float>(solved.x[0] / scale);
  out.A[1] = static_cast<float>(solved.x[1] / scale);
  out.A[2] = static_cast<float>(solved.x[2]);
  return out;
}

// Set-up and solve failures go to the console, a Jacobian failure goes to the warning log, and a
// bad start is silent. All of them return 1, because none is accepted.
int DTRNSPBC_MPOWER(float A[3], int n, const PowerFitData& data, const WarningLogWriter& log) {
  const PowerRefinement refined = RefinePowerLaw(A, n, data);
  switch (refined.problem) {
    case PowerRefinement::Problem::SetupFailed:
      platform::PrintLine("| ERROR IN DTRNLSPBC_INIT");
      break;
    case PowerRefinement::Problem::SolveFailed:
      platform::PrintLine("| ERROR IN DTRNLSPBC_SOLVE");
      break;
    case PowerRefinement::Problem::JacobianFailed:
      log(platform::ListDirected("| ERROR IN DJACOBI"));
      break;
    case PowerRefinement::Problem::BadStart:
    case PowerRefinement::Problem::None:
      break;
  }
  if (!refined.accepted) return 1;
  for (int k = 0; k < 3; ++k) A[k] = refined.A[k];
  return 0;
}

PowerLaw POWERFIT(const float* X, const float* Y, float start, int level,
                  const WarningLogWriter& log) {
  float A[3];
  int n;
  if (level == 1) {
    A[0] = start;
    A[1] = start / 10.0f;
    n = 30;
  } else {
    A[0] = 1.0e-6f;
    A[1] = 1.0e-7f;
    n = 7;
  }
  A[2] = 0.5f;

  // Levenberg-Marquardt: at most 50 steps; an exact fit ends early with one
  // solve at lambda = 0 (the covariance), which leaves A unchanged.
  int lista[3] = {0, 1, 2};
  float covar[9] = {};
  float alpha[9] = {};
  float chisq = 0.0f;
  // A negative alamda on the first call asks MRQMIN to set up the iteration.
  float alamda = -1.0f;
  MrqWork work;
  // There is no convergence test: the loop makes all 50 calls unless chisq falls below 1e-30.
  for (int call = 1; call <= 50; ++call) {
    MRQMIN(X, Y, n, A, 3, lista, 3, covar, alpha, 3, chisq, POWERMODEL, alamda, work);
    if (chisq < 1.0e-30f) {
      alamda = 0.0f;
      MRQMIN(X, Y, n, A, 3, lista, 3, covar, alpha, 3, chisq, POWERMODEL, alamda, work);
      break;
    }
  }

  PowerFitData data;
  // All 30 points are copied whatever n is; the refinement reads only the first n.
  for (int i = 0; i < 30; ++i) {
    data.time[i] = static_cast<double>(X[i]);
    data.compliance[i] = static_cast<double>(Y[i]);
  }
  // The return code is not needed: A is either replaced or left as the Levenberg-Marquardt result.
  DTRNSPBC_MPOWER(A, n, data, log);

  PowerLaw power{A[0], A[1], A[2]};
  // The exponent feeds the crack-growth law and the F6.4 field of COMPLY.IN:
  // a creep compliance rises with time no faster than linearly.
  if (!std::isfinite(power.m) || !(power.m > 0.0f) || !(power.m <= 1.0f)) {
    log(platform::ListDirected("ERROR: POWER MODEL EXPONENT m =", power.m,
                               "IS NOT IN (0, 1]"));
    log(platform::ListDirected("PROGRAM TERMINATING"));
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(power.m));
    FailModelCheck(std::string("power-law exponent m = ") + value + " is not in (0, 1]");
  }
  return power;
}

// ---------------------------------------------------------------------------
// Prony series

void KELVIN(double t, double* f, int ma, const float* L) {
  // f[0] multiplies D0, the middle ma - 2 entries multiply the Kelvin terms, and the last entry is
  // t, so its coefficient is 1/etaV. Example: ma = 6 uses L[0..3].
  f[0] = 1.0;
  const float tf = static_cast<float>(t);
  for (int k = 1; k < ma - 1; ++k) {
    const float tau = std::pow(10.0f, L[k - 1]);
    f[k] = static_cast<double>(1.0f - std::exp(-tf / tau));
  }
  f[ma - 1] = t;
}

void SVDFIT2(const float* x, const float* y, const float* sig, int ndata, float* a, int ma,
             double* u, double* v, double* w, int mp, int np, float& chisq, const float* L) {
  // L is captured as a pointer by value, so the array it points to must outlive the SVDFIT call.
  SVDFIT(x, y, sig, ndata, a, ma, u, v, w, mp, np, chisq,
         [L](double t, double* f, int m) { KELVIN(t, f, m, L); });
}

float CheckedLogViscosity(float inverseViscosity, int elements, const WarningLogWriter& log) {
  // 1/etaV of zero (an infinite viscosity) has no logarithm either.
  if (!(inverseViscosity > 0.0f)) {
    log(platform::ListDirected("ERROR: ETAv IS A NEGATIVE NUMBER, CAN NOT",
                               " TAKE THE LOG OF ETAv!"));
    log(platform::ListDirected("ETAv =", 1.0f / inverseViscosity));
    log(platform::ListDirected("PROGRAM TERMINATING"));
    FailModelCheck("Prony fit with " + std::to_string(elements) +
                   " elements: viscosity term 1/etaV is not positive");
  }
  return std::log10(1.0f / inverseViscosity);
}

namespace {

// Fits p elements with log retardation times k (Smax + K) / (p + 1) and
// checks the viscosity term, the last coefficient.
void FitElements(PronySeries& prony, int p, const float* X, const float* Y, const float* W,
                 float Smax, int K, const WarningLogWriter& log) {
  // L is cleared so that entries past p read 0 after a fallback from more elements. Example: p =
  // 4, Smax = 6, K = 3 gives 9k/5, that is 1.8, 3.6, 5.4, 7.2.
  prony.L = {};
  for (int k = 1; k <= p; ++k)
    prony.L[k - 1] =
        static_cast<float>(k) * (Smax + static_cast<float>(K)) / static_cast<float>(p + 1);
  // The fit has NE = p + 2 coefficients: D0, p element compliances, and 1/etaV.
  prony.elementCount = p + 2;
  // The work arrays are sized for 30 points and the largest NE, 6.
  std::array<double, 30 * 6> u{};
  std::array<double, 6 * 6> v{};
  std::array<double, 6> w{};
  float chisq = 0.0f;
  // C is cleared for the same reason as L: with fewer elements, the slots past C[NE - 1] must be
  // 0.
  prony.C = {};
  SVDFIT2(X, Y, W, 30, prony.C.data(), prony.elementCount, u.data(), v.data(), w.data(), 30, 6,
          chisq, prony.L.data());

  // The last coefficient multiplies t in KELVIN, so it is 1/etaV. Its sign is checked here, apart
  // from the others.
  prony.logEtaV = CheckedLogViscosity(prony.C[prony.elementCount - 1], p, log);
}

bool AnyNegative(const PronySeries& prony, int count) {
  for (int k = 0; k < count; ++k)
    if (prony.C[k] < 0.0f) return true;
  return false;
}

}  // namespace

PronySeries VKFIT(const float* X, const float* Y, const float* W, float Smax, int npt,
                  const WarningLogWriter& log) {
  // Integer division: npt = 7 gives K = 2, and npt = 10 gives K = 3.
  const int K = (npt - 1) / 3;
  PronySeries prony;
  FitElements(prony, 4, X, Y, W, Smax, K, log);
  // 5 is elementCount - 1 for four elements: C[0..4], leaving out the viscosity term already
  // checked in FitElements.
  if (AnyNegative(prony, 5)) {
    log(platform::ListDirected("NOTICE MASTER.EXE IS ATTEMPTING TO ELIMINATE ",
                               "NEGATIVE V-K PARAMETERS BY USING 3 ", "SPRING-DASHPOT PAIRS"));
    FitElements(prony, 3, X, Y, W, Smax, K, log);
  }
  // After a clean four-element fit this repeats the check above with the same count, so no refit
  // happens.
  if (AnyNegative(prony, prony.elementCount - 1)) {
    log(platform::ListDirected("NOTICE MASTER.EXE IS ATTEMPTING TO ELIMINATE ",
                               "NEGATIVE V-K PARAMETERS. THIS TIME BY USING 2 ",
                               "SPRING-DASHPOT PAIRS"));
    FitElements(prony, 2, X, Y, W, Smax, K, log);
  }
  if (AnyNegative(prony, prony.elementCount - 1)) {
    log(platform::ListDirected("ALERT: NEGATIVE PRONY SERIES PARAMETERS STILL ",
                               "EXIST.  PROGRAM TERMINATING"));
    FailModelCheck("negative Prony series coefficients remain with 2 elements");
  }
  return prony;
}

// ---------------------------------------------------------------------------
// Parameter block and COMPLY.IN

ParameterBlock MakeParameterBlock(float s1, float s2, const PronySeries& prony) {
  const auto& C = prony.C;
  const auto& L = prony.L;
  // The block interleaves C and L by position. With fewer than four elements, the trailing L slots
  // are 0.
  return {s1, s2, C[0], C[1], L[0], C[2], L[1], C[3], L[2], C[4], L[3], prony.logEtaV};
}

std::string ComplyInText(const std::array<float, 3>& temperatures, const ParameterBlock& block,
                         int NE, const PowerLaw& power) {
  using platform::FormatF;
  using platform::ListDirected;
  std::string text;
  auto record = [&text](const std::string& line) {
    text += line;
    text += '\n';
  };
  const char* shiftLabel = "   [Temp (C), 1/(Shift Factor)]";
  // NE - 2 is the element count p. The first temperature gets the factor 1.0, and the next two get
  // 10^s1 and 10^s2.
  record(ListDirected(NE - 2, 3, "   [No. of Maxwell Elements, No. of Test Temps]"));
  record(FormatF(temperatures[0], 12, 1) + FormatF(1.0, 12, 3) + shiftLabel);
  record(FormatF(temperatures[1], 12, 1) + FormatF(std::pow(10.0f, block[0]), 12, 3) +
         shiftLabel);
  record(FormatF(temperatures[2], 12, 1) + FormatF(std::pow(10.0f, block[1]), 12, 3) +
         shiftLabel);
  record(ListDirected(block[2], "           [D0 (1/psi)]"));
  record(ListDirected(block[3], "           [D1 (1/psi)]"));
  record(ListDirected(block[4], "           [LOG Tau1 (sec)]"));
  record(ListDirected(block[5], "           [D2 (1/psi)]"));
  record(ListDirected(block[6], "           [LOG Tau2 (sec)]"));
  // D3/tau3 is written only for NE >= 5 (three or more elements), and D4/tau4 only for NE = 6.
  if (NE > 4) {
    record(ListDirected(block[7], "           [D3 (1/psi)]"));
    record(ListDirected(block[8], "           [LOG Tau3 (sec)]"));
  }
  if (NE > 5) {
    record(ListDirected(block[9], "           [D4 (1/psi)]"));
    record(ListDirected(block[10], "           [LOG Tau4 (sec)]"));
  }
  record(ListDirected(block[11], "           [Log{EtaV} (psi-sec)]"));
  record(ListDirected());
  record(ListDirected("POWER MODEL PARAMETERS"));
  record(ListDirected(power.d0, "           [D0 (1/psi)]"));
  record(ListDirected(power.d1, "           [D1 (1/psi)]"));
  // Four blanks, then m in an F6.4 field; POWERFIT's check keeps m in (0, 1].
  record(platform::FormatX(4) + FormatF(power.m, 6, 4) + "                 [m]");
  record(ListDirected());
  return text;
}

std::optional<platform::ResultFailure> COMPLY_IN(const std::string& path,
                                                 const std::array<float, 3>& temperatures,
                                                 const ParameterBlock& block, int NE,
                                                 const PowerLaw& power) {
  // Builds the whole text first, so a write failure leaves no partial file from this code.
  return platform::WriteResultText(path, ComplyInText(temperatures, block, NE, power));
}

void CONVERT_PSI(float* D1, float* D2, float* D3, int n, int level) {
  for (int i = 0; i < n; ++i) {
    // D1 is always converted; D2 and D3 are converted only at level 1.
    D1[i] /= kPsiPerMpa;
    if (level == 1) {
      D2[i] /= kPsiPerMpa;
      D3[i] /= kPsiPerMpa;
    }
  }
}

// ---------------------------------------------------------------------------
// The stage

ComplianceFitResult FitComplianceModels(const MasterCurve& curve, int analysisLevel,
                                        const std::array<float, 3>& temperatures,
                                        const std::string& complyInPath,
                                        const WarningLogWriter& log) {
  ComplianceFitResult result;
  // Every point gets weight 1, so SVDFIT's fit is unweighted.
  std::array<float, 30> weights;
  weights.fill(1.0f);
  result.prony = VKFIT(curve.reducedTimes.data(), curve.compliances.data(), weights.data(),
                       curve.smax, curve.pronyPointCount, log);
  if (curve.powerLawFitted) {
    result.power = curve.powerLaw;
  } else {
    // The start D0 is the Prony coefficient C(3), as the fit has always taken it.
    result.power = POWERFIT(curve.reducedTimes.data(), curve.compliances.data(),
                            result.prony.C[2], analysisLevel, log);
  }
  result.elementCount = result.prony.elementCount;
  result.block = MakeParameterBlock(curve.s1, curve.s2, result.prony);
  // A COMPLY.IN failure is stored in the result instead of thrown, and the fitted models are still
  // returned.
  result.complyInFailure =
      COMPLY_IN(complyInPath, temperatures, result.block, result.elementCount, result.power);
  return result;
}

ComplianceFitResult FitComplianceModels(const MasterCurve& curve, int analysisLevel,
                                        const std::array<float, 3>& temperatures,
                                        const RunFolder& folder, WarningLog& log) {
  // The string-path overload runs inside NamingTheLog, so its model-check errors name the warning
  // log's path.
  return NamingTheLog(log, [&] {
    return FitComplianceModels(curve, analysisLevel, temperatures,
                               folder.PathOf(kComplianceFileName),
                               [&log](const std::string& record) { log.Write(record); });
  });
}

PowerFitFunction MakePowerFit(WarningLog& log) {
  // The returned function captures log by reference, so the WarningLog must outlive every call to
  // it.
  return [&log](const std::array<float, 30>& times, const std::array<float, 30>& compliances,
                float start, int analysisLevel) {
    return NamingTheLog(log, [&] {
      return POWERFIT(times.data(), compliances.data(), start, analysisLevel,
                      [&log](const std::string& record) { log.Write(record); });
    });
  };
}

}  // namespace master
