/*
 * Checks the least-squares solvers. RegressWithIntercept returns the intercept first, then one
 * coefficient per regressor. LeastSquares takes a row-major matrix with its row and column counts
 * and a right-hand side. Exact data must be fitted to within kExactFit, an inconsistent system
 * must leave a residual orthogonal to the columns, and dependent, non-finite or underdetermined
 * input must be refused. Noisy, badly scaled fits must agree with LAPACK's dgels when it is
 * linked.
 */
#include "master/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/run_error.h"

#ifdef MASTER_TESTS_HAVE_LAPACK
// The Fortran LAPACK least-squares driver takes every argument by pointer and reads the matrix
// column by column.
extern "C" void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a, const int* lda,
                       double* b, const int* ldb, double* work, const int* lwork, int* info);
#endif

namespace master {
namespace {

// Coefficients of an exact fit agree with the truth to a few ulps of the
// data's size, far below any float rounding of the curve coefficients.
constexpr double kExactFit = 1.0e-12;

// Ten points of c0 + c1 x + c2 x^2, with x = log10 t running from 0 to 3. The regressors are x and
// x squared, so the fit must return c0, c1 and c2 in that order.
TEST(LeastSquares, RecoversAnExactParabolaInLogTime) {
  const double c0 = -6.7, c1 = 0.23, c2 = 0.031;
  std::vector<std::vector<double>> regressors;
  std::vector<double> response;
  for (double t : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0}) {
    const double x = std::log10(t);
    regressors.push_back({x, x * x});
    response.push_back(c0 + c1 * x + c2 * x * x);
  }
  const std::vector<double> c = RegressWithIntercept(regressors, response);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[0], c0, kExactFit);
  EXPECT_NEAR(c[1], c1, kExactFit);
  EXPECT_NEAR(c[2], c2, kExactFit);
}

TEST(LeastSquares, ResidualIsOrthogonalToTheColumns) {
  // Inconsistent system: the least-squares residual is orthogonal to every column.
  const std::vector<double> a = {1, 0, 1, 1, 1, 2, 1, 3, 1, 4};
  const std::vector<double> b = {0.1, 0.9, 2.2, 2.8, 4.1};
  const std::vector<double> x = LeastSquares(a, 5, 2, b);
  for (int j = 0; j < 2; ++j) {
    double dot = 0.0;
    for (int i = 0; i < 5; ++i) dot += a[static_cast<std::size_t>(2 * i + j)] * (b[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(2 * i)] * x[0] - a[static_cast<std::size_t>(2 * i + 1)] * x[1]);
    constexpr double kOrthogonal = 1e-13;  // sums of five products of values up to 16
    EXPECT_NEAR(dot, 0.0, kOrthogonal);
  }
}

TEST(LeastSquares, RefusesDependentColumnsAndNonFiniteData) {
  // The first matrix has proportional columns, since every row is (1, 2); the second case has a
  // NaN in b; the third has one row for two unknowns.
  EXPECT_THROW(LeastSquares({1, 2, 1, 2, 1, 2}, 3, 2, {1, 2, 3}), platform::RunError);
  EXPECT_THROW(LeastSquares({1, 0, 1, 1}, 2, 2, {1, NAN}), platform::RunError);
  EXPECT_THROW(LeastSquares({1, 1}, 1, 2, {1}), platform::RunError);
}

TEST(LeastSquares, AgreesWithLapackOnNoisyRegressions) {
#ifndef MASTER_TESTS_HAVE_LAPACK
  GTEST_SKIP() << "LAPACK is not installed";
#else
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  // One to six columns over 30 rows, with t spaced evenly in log from 1 to 1000. The same values
  // are kept row-major in a for LeastSquares and column-major for dgels.
  for (int columns = 1; columns <= 6; ++columns) {
    const int rows = 30;
    std::vector<double> a(static_cast<std::size_t>(rows * columns));
    std::vector<double> b(static_cast<std::size_t>(rows));
    std::vector<double> columnMajor(a.size());
    for (int i = 0; i < rows; ++i) {
      const double t = std::pow(10.0, 3.0 * i / (rows - 1));
      for (int j = 0; j < columns; ++j) {
        // Prony-like basis: badly scaled, nearly dependent columns.
        const double value = j == 0 ? 1.0 : 1.0 - std::exp(-t / std::pow(10.0, 0.7 * j));
        a[static_cast<std::size_t>(i * columns + j)] = value;
        columnMajor[static_cast<std::size_t>(j * rows + i)] = value;
      }
      b[static_cast<std::size_t>(i)] = 1.0e-6 * (1.0 + 0.3 * std::log10(t)) * (1.0 + noise(random));
    }
    const std::vector<double> x = LeastSquares(a, rows, columns, b);

    std::vector<double> rhs = b;
    // An lwork of -1 makes dgels return only its workspace size, in query. The second call solves
    // the system and leaves the coefficients in the first columns entries of rhs.
    int info = 0, lwork = -1, nrhs = 1;
    double query = 0.0;
    dgels_("N", &rows, &columns, &nrhs, columnMajor.data(), &rows, rhs.data(), &rows, &query, &lwork, &info);
    lwork = static_cast<int>(query);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dgels_("N", &rows, &columns, &nrhs, columnMajor.data(), &rows, rhs.data(), &rows, work.data(), &lwork, &info);
    ASSERT_EQ(info, 0);
    for (int j = 0; j < columns; ++j) {
      // Two factorizations of an ill-conditioned Vandermonde-like system
      // agree to its condition times the rounding; a floor for zero entries.
      constexpr double kSmallestScale = 1.0e-6;
      constexpr double kTwoFactorizations = 1.0e-8;
      // The tolerance is relative to each LAPACK coefficient. For example, a coefficient of 2e-6
      // allows a difference of 2e-14, while a coefficient near zero still allows 1e-14.
      const double scale = std::max(kSmallestScale, std::fabs(rhs[static_cast<std::size_t>(j)]));
      EXPECT_NEAR(x[static_cast<std::size_t>(j)], rhs[static_cast<std::size_t>(j)], kTwoFactorizations * scale)
          << columns << " columns, coefficient " << j;
    }
  }
#endif
}

}  // namespace
}  // namespace master
