// Compliance models fitted to the creep-compliance master curve, and the
// parameter file COMPLY.IN that records them.
//
//   power law      D(t) = D0 + D1 t^m
//   Prony series   D(t) = D0 + sum_k Dk (1 - exp(-t / tau_k)) + t / etaV
//                  (generalized Voigt-Kelvin model, 4, 3 or 2 elements)
//
// Units: t in seconds of reduced time, D in 1/psi, etaV in psi-seconds; log
// is the decimal logarithm. The power law is fitted in single precision by
// Levenberg-Marquardt and refined by a bounded trust-region solve in double
// precision on scaled compliances; the Prony series by linear least squares
// with fixed retardation times.
//
// Model checks that fail (a negative viscosity, negative Prony coefficients
// after the two-element fit, a power-law exponent outside (0, 1]) write their
// records to the warning log and throw platform::RunError of kind
// ModelCheckFailed. An unwritable COMPLY.IN throws kind Io.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "master/creep_input.h"
#include "master/master_curve.h"
#include "platform/result_file.h"

namespace master {

// Receives one record of the warning log (MASTER~WARNING.LOG) as the whole
// line without its line end; a free-format record starts with one blank.
using WarningLogWriter = std::function<void(const std::string& record)>;

// Conversion factor from 1/MPa to 1/psi.
inline constexpr float kPsiPerMpa = 145033.0f;

// The power law D0 + D1 t^m: D0 in 1/psi, D1 in 1/psi per s^m.
using PowerLaw = PowerLawCurve;

// Prony-series fit: C[0] = D0, C[k] = Dk (k = 1..p), C[p + 1] = 1/etaV;
// entries past C[p + 1] are 0. L[k - 1] = log tau_k, 0 past p.
struct PronySeries {
  std::array<float, 6> C{};
  int elementCount = 0;  // NE = p + 2
  float logEtaV = 0.0f;
  std::array<float, 4> L{};
};

// Times and compliances of the power-law refinement, double precision.
struct PowerFitData {
  std::array<double, 30> time{};
  std::array<double, 30> compliance{};
};

// Model function of the Levenberg-Marquardt stage: y = a0 + a1 x^a2 and its
// derivatives (1, x^a2, a1 x^a2 ln x), single precision.
void POWERMODEL(float x, const float* a, float& y, float* dyda, int na);

// Residuals of the trust-region stage: f[i] = scale * compliance_i -
// (x0 + x1 t_i^x2), i < m (scale is the compliance scale factor, 1 for the
// raw data).
void POWERMODEL_DBLE(int m, int n, const double* x, double* f, const PowerFitData& data,
                     double scale = 1.0);

// Outcome of the bounded refinement of a power law.
struct PowerRefinement {
  bool accepted = false;     // fail = 0
  float A[3] = {};           // refined D0, D1, m when accepted
  double scale = 0.0;        // 10^(1 - trunc(log D0))
  double scaledStartD0 = 0.0;
  double finalResidualNorm = 0.0;  // of the scaled compliances
  double solution[3] = {};         // the solver's D0, D1, m, also when refused
  enum class Problem { None, BadStart, SetupFailed, SolveFailed, JacobianFailed } problem =
      Problem::None;
};

// Acceptance rule of the refinement: the final residual norm of the scaled
// compliances must be below 10 times the scaled start D0 (equal is refused).
bool RefinementAccepted(double finalResidualNorm, double scaledStartD0);

// Bounded refinement of A = (D0, D1, m) on the first n points: scaled D0 and
// D1 in [0.001, 100], m in [0.05, 1]. A start with D0 <= 0 or any non-finite
// parameter is not refined (BadStart); a start outside the box is projected.
PowerRefinement RefinePowerLaw(const float A[3], int n, const PowerFitData& data);

// The refinement as the fit uses it: on acceptance A is replaced and 0 is
// returned, else A stands and 1 is returned. A failed set-up or solve is
// reported on the console ("| ERROR IN DTRNLSPBC_INIT", "... _SOLVE"), a
// failed Jacobian on the warning log ("| ERROR IN DJACOBI").
int DTRNSPBC_MPOWER(float A[3], int n, const PowerFitData& data, const WarningLogWriter& log);

// Power-law fit of the points (X[i], Y[i]). Level 1: start D0 = start,
// D1 = start / 10, 30 points; any other level: 1e-6, 1e-7, the first 7
// points. m starts at 0.5. X and Y hold at least 30 values. An exponent that
// is not finite or not in (0, 1] fails the model check.
PowerLaw POWERFIT(const float* X, const float* Y, float start, int level,
                  const WarningLogWriter& log);

// Prony basis at t: f[0] = 1, f[k] = 1 - exp(-t / 10^L[k - 1]) for
// k = 1..ma - 2 (single-precision exponent and difference), f[ma - 1] = t.
void KELVIN(double t, double* f, int ma, const float* L);

// SVDFIT with the Prony basis of the log retardation times L.
void SVDFIT2(const float* x, const float* y, const float* sig, int ndata, float* a, int ma,
             double* u, double* v, double* w, int mp, int np, float& chisq, const float* L);

// log etaV = log(1 / inverseViscosity). A term that is not positive (a
// negative viscosity, or an infinite one when it is 0) writes the viscosity
// error to the log and fails the model check.
float CheckedLogViscosity(float inverseViscosity, int elements, const WarningLogWriter& log);

// Prony fit of the 30 master-curve points with 4 elements, falling back to 3
// and 2 when a coefficient comes out negative (with a notice on the log).
// Smax: largest shift factor, decades; npt: point count of the test (7 or
// 10, or 10 on the level-2 path). The start log retardation times are
// k (Smax + K) / (p + 1), K = (npt - 1) / 3.
PronySeries VKFIT(const float* X, const float* Y, const float* W, float Smax, int npt,
                  const WarningLogWriter& log);

// Parameter block handed on to the relaxation-modulus stage:
// s1, s2, C(1), C(2), L(1), C(3), L(2), C(4), L(3), C(5), L(4), log etaV.
using ParameterBlock = std::array<float, 12>;
ParameterBlock MakeParameterBlock(float s1, float s2, const PronySeries& prony);

// Text of COMPLY.IN (records joined by "\n", last one ended too).
std::string ComplyInText(const std::array<float, 3>& temperatures, const ParameterBlock& block,
                         int NE, const PowerLaw& power);
// Writes COMPLY.IN at path, whole or not at all (master/result_file.h);
// the failure, with the system's reason, when it could not be written.
std::optional<platform::ResultFailure> COMPLY_IN(const std::string& path,
                                                 const std::array<float, 3>& temperatures,
                                                 const ParameterBlock& block, int NE,
                                                 const PowerLaw& power);

// Compliances from 1/MPa to 1/psi: D1, D2, D3 (level 1) or D1 (other
// levels), n values each. Not part of the run.
void CONVERT_PSI(float* D1, float* D2, float* D3, int n, int level);

struct ComplianceFitResult {
  PronySeries prony;
  PowerLaw power;
  ParameterBlock block{};
  int elementCount = 0;  // NE
  std::optional<platform::ResultFailure> complyInFailure;  // COMPLY.IN not written
};

// The compliance-fit stage after the master curve: VKFIT on the master
// points, then POWERFIT started from the Prony coefficient C(3) (unless the
// level-2 path has fitted the power law already), the parameter block and
// COMPLY.IN at complyInPath (a file that cannot be written is reported in
// the result; the fits stand).
ComplianceFitResult FitComplianceModels(const MasterCurve& curve, int analysisLevel,
                                        const std::array<float, 3>& temperatures,
                                        const std::string& complyInPath,
                                        const WarningLogWriter& log);
// The same with the run's warning log and folder (COMPLY.IN in the folder).
ComplianceFitResult FitComplianceModels(const MasterCurve& curve, int analysisLevel,
                                        const std::array<float, 3>& temperatures,
                                        const RunFolder& folder, WarningLog& log);

// POWERFIT in the form the level-2 path of the master curve takes it.
PowerFitFunction MakePowerFit(WarningLog& log);

}  // namespace master
