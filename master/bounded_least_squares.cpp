/*
 * Minimises the residual norm of a nonlinear least-squares problem whose unknowns each lie in a
 * box, by a trust-region method. SolveBoundedLeastSquares calls the problem's residual and
 * Jacobian callbacks, and on each iteration intersects the box with a region of half-width delta
 * around x. BoxStep finds the exact minimiser of the linearised residual over that intersection by
 * trying every face, each solved by FreeStep's column-scaled SVD. A trial step is kept or refused,
 * and delta shrunk or doubled, by the ratio of actual to predicted decrease; the Jacobian is
 * evaluated again only after a step is kept.
 */
#include "master/bounded_least_squares.h"

#include <algorithm>
#include <cmath>

#include "master/numerics.h"

namespace master {

namespace {

// Divides by the largest magnitude before squaring, so entries near the largest double do not
// overflow and tiny ones do not underflow; an all-zero vector gives 0 and an infinite entry gives
// infinity.
double Norm(const std::vector<double>& v) {
  double scale = 0.0;
  for (double t : v) scale = std::max(scale, std::fabs(t));
  if (scale == 0.0 || !std::isfinite(scale)) return scale;
  double sum = 0.0;
  for (double t : v) sum += (t / scale) * (t / scale);
  return scale * std::sqrt(sum);
}

bool AllFinite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double t) { return std::isfinite(t); });
}

// min ||r + A z|| over z for the columns `cols` of the row-major m x n
// matrix jac, by a column-scaled SVD; directions with singular values below
// 1e-14 of the largest are left out (minimum-norm solution).
std::vector<double> FreeStep(const std::vector<double>& jac, int m, int n,
                             const std::vector<int>& cols, const std::vector<double>& r) {
  const int k = static_cast<int>(cols.size());
  std::vector<double> z(static_cast<size_t>(k), 0.0);
  // No free unknowns: the empty step.
  if (k == 0) return z;
  // Each column is divided by its largest magnitude so the 1e-14 cutoff weighs columns alike; a
  // zero column keeps scale 0, its entries become 0 and its step is set to 0.
  std::vector<double> scale(static_cast<size_t>(k), 0.0);
  for (int j = 0; j < k; ++j) {
    double s = 0.0;
    for (int i = 0; i < m; ++i) s = std::max(s, std::fabs(jac[i * n + cols[j]]));
    scale[j] = s;
  }
  // When there are more free columns than residuals the matrix is padded with zero rows up to k.
  const int rows = std::max(m, k);
  std::vector<double> u(static_cast<size_t>(rows) * k, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < k; ++j)
      u[i * k + j] = scale[j] > 0.0 ? jac[i * n + cols[j]] / scale[j] : 0.0;
  std::vector<double> w(static_cast<size_t>(k), 0.0);
  std::vector<double> v(static_cast<size_t>(k) * k, 0.0);
  SVDCMP(u.data(), rows, k, rows, k, w.data(), v.data());
  const double wmax = *std::max_element(w.begin(), w.end());
  for (double& t : w)
    if (t <= 1.0e-14 * wmax) t = 0.0;
  std::vector<double> rhs(static_cast<size_t>(rows), 0.0);
  for (int i = 0; i < m; ++i) rhs[i] = -r[i];
  SVBKSB(u.data(), w.data(), v.data(), rows, k, rows, k, rhs.data(), z.data());
  // Undoes the column scaling, turning the scaled solution back into a step in the unknowns
  // themselves.
  for (int j = 0; j < k; ++j) z[j] = scale[j] > 0.0 ? z[j] / scale[j] : 0.0;
  return z;
}

// ||F + J s||^2 for a step s.
double LinearisedSquare(const std::vector<double>& f, const std::vector<double>& jac, int m, int n,
                        const std::vector<double>& s) {
  double sum = 0.0;
  for (int i = 0; i < m; ++i) {
    double t = f[i];
    for (int j = 0; j < n; ++j) t += jac[i * n + j] * s[j];
    sum += t * t;
  }
  return sum;
}

// Exact minimiser of ||F + J s|| over lo <= s <= hi (lo <= 0 <= hi). The
// minimiser of a convex quadratic over a box is the unconstrained minimiser
// on the face that holds it, so every face (each unknown free, at its lower
// or at its upper limit) is tried and the best feasible candidate kept.
std::vector<double> BoxStep(const std::vector<double>& f, const std::vector<double>& jac, int m,
                            int n, const std::vector<double>& lo, const std::vector<double>& hi) {
  auto feasible = [&](const std::vector<double>& s) {
    for (int j = 0; j < n; ++j) {
      // The slack grows with the box width, so rounding in FreeStep does not refuse a step that
      // lies on a face; clamp then puts it exactly inside.
      const double slack = 1.0e-12 * std::max(1.0, hi[j] - lo[j]);
      if (s[j] < lo[j] - slack || s[j] > hi[j] + slack) return false;
    }
    return true;
  };
  auto clamp = [&](std::vector<double>& s) {
    for (int j = 0; j < n; ++j) s[j] = std::clamp(s[j], lo[j], hi[j]);
  };

  std::vector<int> all(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) all[j] = j;
  // The unconstrained minimiser is tried first: if it lies in the box it is the answer and no face
  // is searched.
  std::vector<double> best = FreeStep(jac, m, n, all, f);
  if (feasible(best)) {
    clamp(best);
    return best;
  }
  // The zero step is always feasible because lo <= 0 <= hi, so it is the fallback that every face
  // candidate must beat.
  best.assign(static_cast<size_t>(n), 0.0);
  double bestValue = LinearisedSquare(f, jac, m, n, best);

  // 3^n faces, each code read as base-3 digits per unknown: for n = 2, code 5 gives unknown 0 at
  // its upper limit (5 % 3 = 2) and unknown 1 at its lower (1 % 3 = 1).
  int faces = 1;
  for (int j = 0; j < n; ++j) faces *= 3;
  std::vector<double> s(static_cast<size_t>(n));
  std::vector<double> r(static_cast<size_t>(m));
  for (int face = 0; face < faces; ++face) {
    std::vector<int> freeCols;
    int code = face;
    for (int j = 0; j < n; ++j, code /= 3) {
      const int state = code % 3;  // 0 free, 1 at lower, 2 at upper
      s[j] = state == 1 ? lo[j] : state == 2 ? hi[j] : 0.0;
      if (state == 0) freeCols.push_back(j);
    }
    // Residual with the fixed unknowns at their limits and the free ones at 0; FreeStep then
    // minimises over the free ones from there.
    for (int i = 0; i < m; ++i) {
      double t = f[i];
      for (int j = 0; j < n; ++j) t += jac[i * n + j] * s[j];
      r[i] = t;
    }
    const std::vector<double> z = FreeStep(jac, m, n, freeCols, r);
    for (size_t q = 0; q < freeCols.size(); ++q) s[freeCols[q]] = z[q];
    if (!feasible(s)) continue;
    clamp(s);
    const double value = LinearisedSquare(f, jac, m, n, s);
    if (value < bestValue) {
      bestValue = value;
      best = s;
    }
  }
  return best;
}

}  // namespace

BoundedLeastSquaresResult SolveBoundedLeastSquares(const BoundedLeastSquaresProblem& problem,
                                                   std::vector<double> start,
                                                   const TrustRegionSettings& settings) {
  BoundedLeastSquaresResult result;
  const int n = problem.unknowns;
  const int m = problem.residuals;
  const size_t nn = static_cast<size_t>(n);
  // Any malformed problem or setting returns the default result at once, without calling either
  // callback.
  bool usable = n >= 1 && m >= 1 && problem.lower.size() == nn && problem.upper.size() == nn &&
                start.size() == nn && problem.residual && problem.jacobian &&
                settings.maxIterations > 0 && settings.maxTrialIterations > 0 &&
                settings.initialRegion > 0.0;
  for (int j = 0; usable && j < n; ++j)
    usable = std::isfinite(problem.lower[j]) && std::isfinite(problem.upper[j]) &&
             problem.lower[j] <= problem.upper[j];
  if (!usable) return result;

  std::vector<double> x = std::move(start);
  for (int j = 0; j < n; ++j) {
    // Project the start into the box; a non-finite start goes to mid-box.
    x[j] = std::isfinite(x[j]) ? std::clamp(x[j], problem.lower[j], problem.upper[j])
                               : 0.5 * (problem.lower[j] + problem.upper[j]);
  }
  result.x = x;

  std::vector<double> f(static_cast<size_t>(m));
  std::vector<double> jac(static_cast<size_t>(m) * nn);
  problem.residual(x.data(), f.data());
  // A start whose residual is not finite cannot be improved on: the solve ends before any
  // Jacobian.
  if (!AllFinite(f)) {
    result.status = BoundedSolveStatus::NonFiniteResidual;
    return result;
  }
  double fnorm = Norm(f);
  result.initialResidualNorm = fnorm;
  result.finalResidualNorm = fnorm;

  double delta = settings.initialRegion;
  std::vector<double> lo(nn), hi(nn), trialX(nn), trialF(static_cast<size_t>(m));
  bool needJacobian = true;
  int iteration = 0;
  TrustRegionStop stop = TrustRegionStop::None;

  while (stop == TrustRegionStop::None) {
    if (iteration >= settings.maxIterations) {
      stop = TrustRegionStop::IterationLimit;
      break;
    }
    if (fnorm < settings.residualTolerance) {
      stop = TrustRegionStop::ResidualSmall;
      break;
    }
    if (needJacobian) {
      problem.jacobian(x.data(), jac.data());
      if (!AllFinite(jac)) {
        result.status = BoundedSolveStatus::NonFiniteJacobian;
        result.x = x;
        result.iterations = iteration;
        result.finalResidualNorm = fnorm;
        return result;
      }
      needJacobian = false;
    }
    // The step is stopped as singular only when every column's norm is below singularTolerance;
    // one usable column is enough to go on.
    bool anyColumn = false;
    for (int j = 0; j < n && !anyColumn; ++j) {
      double sum = 0.0;
      for (int i = 0; i < m; ++i) sum += jac[i * n + j] * jac[i * n + j];
      anyColumn = std::sqrt(sum) >= settings.singularTolerance;
    }
    if (!anyColumn) {
      stop = TrustRegionStop::JacobianSingular;
      break;
    }

    // Trial steps until one is kept or a stopping test fires.
    int refused = 0;
    while (true) {
      if (delta < settings.regionTolerance) {
        stop = TrustRegionStop::RegionTooSmall;
        break;
      }
      // The region is the box shifted to x cut to [-delta, delta]; the clamps keep lo <= 0 <= hi,
      // which BoxStep needs.
      for (int j = 0; j < n; ++j) {
        lo[j] = std::max(problem.lower[j] - x[j], -delta);
        hi[j] = std::min(problem.upper[j] - x[j], delta);
        lo[j] = std::min(lo[j], 0.0);
        hi[j] = std::max(hi[j], 0.0);
      }
      const std::vector<double> s = BoxStep(f, jac, m, n, lo, hi);
      if (Norm(s) < settings.stepTolerance) {
        stop = TrustRegionStop::StepTooSmall;
        break;
      }
      const double linearSquare = LinearisedSquare(f, jac, m, n, s);
      const double fsquare = fnorm * fnorm;
      const double linearNorm = std::sqrt(linearSquare);
      // The predicted decrease is measured in the norm, not its square, against decreaseTolerance.
      if (fnorm - linearNorm < settings.decreaseTolerance) {
        stop = TrustRegionStop::NoPredictedDecrease;
        break;
      }
      double stepMax = 0.0;
      for (int j = 0; j < n; ++j) {
        // The trial point is clamped into the box, so rounding of x + s never leaves it.
        trialX[j] = std::clamp(x[j] + s[j], problem.lower[j], problem.upper[j]);
        stepMax = std::max(stepMax, std::fabs(s[j]));
      }
      problem.residual(trialX.data(), trialF.data());
      // A non-finite trial residual counts as infinite, so actual is not finite and the ratio is
      // -1: the step is refused and delta shrinks.
      const double trialNorm = AllFinite(trialF) ? Norm(trialF) : HUGE_VAL;
      const double predicted = fsquare - linearSquare;
      const double actual = fsquare - trialNorm * trialNorm;
      // Example: fsquare 4, linearSquare 1 gives predicted 3; a trial norm of 1.5 gives actual 4 -
      // 2.25 = 1.75, ratio about 0.58: delta is kept and the step accepted.
      const double ratio = std::isfinite(actual) ? actual / predicted : -1.0;

      // Shrinks to a quarter of the step's largest component, not of delta, so a short step cut
      // well inside the region shrinks it at once; it doubles only when the step reached the
      // region's edge.
      if (ratio < 0.25) {
        delta = 0.25 * stepMax;
      } else if (ratio > 0.75 && stepMax >= 0.99 * delta) {
        delta = 2.0 * delta;
      }
      if (ratio > 1.0e-4) {
        x = trialX;
        f = trialF;
        fnorm = trialNorm;
        needJacobian = true;
        break;
      }
      // Counts refused trials of this iteration; after maxTrialIterations + 1 refusals the solve
      // stops.
      if (++refused > settings.maxTrialIterations) {
        stop = TrustRegionStop::TrialLimit;
        break;
      }
    }
    ++iteration;
  }

  // Success means the iteration ran without a non-finite Jacobian; `stop` tells which test ended
  // it, a limit included.
  result.status = BoundedSolveStatus::Success;
  result.stop = stop;
  result.x = x;
  result.iterations = iteration;
  result.finalResidualNorm = fnorm;
  return result;
}

}  // namespace master
