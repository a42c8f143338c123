// Box-constrained nonlinear least squares by a trust-region Gauss-Newton
// method, in double precision: minimise ||F(x)||_2 over lower <= x <= upper.
//
// Each iteration solves the linearised problem min ||F + J s|| exactly over
// the intersection of the box and a trust region |s_j| <= delta (a small
// box-constrained linear least-squares problem, solved by trying the faces of
// the box; meant for a handful of unknowns), then keeps the step when the
// actual decrease of the sum of squares is a fair share of the predicted one
// and adapts delta. A start outside the box is projected into it.
//
// Stopping tests (all absolute, in the units of x and F), in the order they
// are checked: iteration limit; ||F|| < residual tolerance; every Jacobian
// column norm < singularity tolerance; delta < region tolerance; ||s|| < step
// tolerance; ||F|| - ||F + J s|| < decrease tolerance; more refused trial
// steps in a row than the trial limit. Any of them ends a successful solve.
// The solve fails only on a bad set-up, a non-finite residual at the start or
// a non-finite Jacobian.
#pragma once

#include <functional>
#include <vector>

namespace master {

struct BoundedLeastSquaresProblem {
  int unknowns = 0;   // n
  int residuals = 0;  // m
  std::vector<double> lower, upper;  // n each
  // F(x), m values.
  std::function<void(const double* x, double* f)> residual;
  // dF_i/dx_j at x, row-major m x n: jac[i * n + j].
  std::function<void(const double* x, double* jac)> jacobian;
};

struct TrustRegionSettings {
  double regionTolerance = 1.0e-12;     // trust region smaller than this
  double residualTolerance = 1.0e-12;   // ||F|| below this
  double singularTolerance = 1.0e-12;   // every Jacobian column norm below this
  double stepTolerance = 1.0e-12;       // trial step norm below this
  double decreaseTolerance = 1.0e-12;   // predicted decrease of ||F|| below this
  double trialPrecision = 1.0e-12;      // kept for the interface: trial steps are exact
  int maxIterations = 50000;
  int maxTrialIterations = 5000;  // refused trial steps in a row
  double initialRegion = 100.0;
};

enum class BoundedSolveStatus {
  Success,
  InvalidSetup,       // sizes, bounds or settings unusable
  NonFiniteResidual,  // F not finite at the (projected) start
  NonFiniteJacobian,  // J not finite at an accepted point
};

enum class TrustRegionStop {
  None,
  IterationLimit,
  ResidualSmall,
  JacobianSingular,
  RegionTooSmall,
  StepTooSmall,
  NoPredictedDecrease,
  TrialLimit,
};

struct BoundedLeastSquaresResult {
  BoundedSolveStatus status = BoundedSolveStatus::InvalidSetup;
  TrustRegionStop stop = TrustRegionStop::None;
  std::vector<double> x;  // last accepted point
  int iterations = 0;
  double initialResidualNorm = 0.0;  // ||F|| at the projected start
  double finalResidualNorm = 0.0;    // ||F|| at x
};

BoundedLeastSquaresResult SolveBoundedLeastSquares(const BoundedLeastSquaresProblem& problem,
                                                   std::vector<double> start,
                                                   const TrustRegionSettings& settings = {});

}  // namespace master
