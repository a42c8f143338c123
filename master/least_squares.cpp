/*
 * Solves linear least squares by Householder QR done in place on a copy of the matrix: each column
 * in turn is checked for a new direction, reduced to one diagonal element, and the same reflection
 * is applied to the later columns and to b. The diagonal of R is kept apart because column k then
 * holds the reflector; back substitution reads it together with the part of R above the diagonal.
 * RegressWithIntercept only builds the design matrix, a one before each observation's regressors,
 * and hands it to LeastSquares.
 */
#include "master/least_squares.h"

#include <cmath>
#include <string>

#include "platform/run_error.h"

namespace master {

namespace {

// A diagonal element of R this small against the column's original size
// means the column adds no new direction.
constexpr double kRankTolerance = 1.0e-12;

[[noreturn]] void Fail(const std::string& what) {
  throw platform::RunError(platform::ErrorKind::NumericalLimit, "", 0, "least-squares regression: " + what);
}

}  // namespace

// a and b are taken by value because both are overwritten; at the end, b's rows past columns hold
// the residual components and are not used.
std::vector<double> LeastSquares(std::vector<double> a, int rows, int columns, std::vector<double> b) {
  if (columns < 1 || rows < columns) Fail("fewer observations than coefficients");
  const auto at = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i * columns + j)]; };
  for (double v : a) {
    if (!std::isfinite(v)) Fail("a regressor is not a finite number");
  }
  for (double v : b) {
    if (!std::isfinite(v)) Fail("a response is not a finite number");
  }

  std::vector<double> diagonal(static_cast<std::size_t>(columns));
  for (int k = 0; k < columns; ++k) {
    // The largest entry of the whole column, the yardstick for both rank tests below.
    double columnScale = 0.0;
    for (int i = 0; i < rows; ++i) columnScale = std::max(columnScale, std::fabs(at(i, k)));
    // Norm of the part of column k below the diagonal, scaled against overflow.
    double scale = 0.0;
    for (int i = k; i < rows; ++i) scale = std::max(scale, std::fabs(at(i, k)));
    // First rank test: nothing, or too little against the column's original size, is left on or
    // below the diagonal.
    if (scale == 0.0 || scale <= kRankTolerance * columnScale) Fail("the regressors are linearly dependent");
    double sum = 0.0;
    for (int i = k; i < rows; ++i) sum += (at(i, k) / scale) * (at(i, k) / scale);
    double norm = scale * std::sqrt(sum);
    if (norm <= kRankTolerance * columnScale * std::sqrt(static_cast<double>(rows))) {
      Fail("the regressors are linearly dependent");
    }
    // Reflector v = x + sign(x_k) |x| e_k, stored in place of column k.
    if (at(k, k) < 0.0) norm = -norm;
    for (int i = k; i < rows; ++i) at(i, k) /= norm;
    at(k, k) += 1.0;
    for (int j = k + 1; j < columns; ++j) {
      double dot = 0.0;
      for (int i = k; i < rows; ++i) dot += at(i, k) * at(i, j);
      // Applies H = I - v v^T / v_k. Example: column (3, 4) gives norm 5 and v = (1.6, 0.8);
      // applied to (3, 4) itself, dot = 8, factor = -5, and the column becomes (-5, 0), so R's
      // diagonal element is -5, the value stored below.
      const double factor = -dot / at(k, k);
      for (int i = k; i < rows; ++i) at(i, j) += factor * at(i, k);
    }
    double dot = 0.0;
    for (int i = k; i < rows; ++i) dot += at(i, k) * b[static_cast<std::size_t>(i)];
    const double factor = -dot / at(k, k);
    for (int i = k; i < rows; ++i) b[static_cast<std::size_t>(i)] += factor * at(i, k);
    diagonal[static_cast<std::size_t>(k)] = -norm;
  }

  // Back substitution with R (diagonal apart, the rest above the diagonal).
  std::vector<double> x(static_cast<std::size_t>(columns));
  for (int k = columns - 1; k >= 0; --k) {
    double sum = b[static_cast<std::size_t>(k)];
    for (int j = k + 1; j < columns; ++j) sum -= at(k, j) * x[static_cast<std::size_t>(j)];
    // The divisor is -norm, and the rank tests refuse every column whose norm is zero or near it.
    x[static_cast<std::size_t>(k)] = sum / diagonal[static_cast<std::size_t>(k)];
  }
  return x;
}

std::vector<double> RegressWithIntercept(const std::vector<std::vector<double>>& regressors,
                                         const std::vector<double>& response) {
  const int rows = static_cast<int>(response.size());
  if (regressors.size() != response.size()) Fail("one regressor row per observation is needed");
  // With no observations k is 0, and LeastSquares refuses one coefficient for zero rows.
  const int k = rows > 0 ? static_cast<int>(regressors[0].size()) : 0;
  const int columns = k + 1;
  std::vector<double> a(static_cast<std::size_t>(rows * columns));
  for (int i = 0; i < rows; ++i) {
    if (static_cast<int>(regressors[static_cast<std::size_t>(i)].size()) != k) Fail("ragged regressor rows");
    // Row i is (1, x1, ..., xk): regressors (log t, (log t)^2) give rows of three columns and
    // three coefficients.
    a[static_cast<std::size_t>(i * columns)] = 1.0;
    for (int j = 0; j < k; ++j) {
      a[static_cast<std::size_t>(i * columns + 1 + j)] = regressors[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }
  }
  return LeastSquares(std::move(a), rows, columns, response);
}

}  // namespace master
