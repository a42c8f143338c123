/*
 * Checks the numerical routines against known answers: singular value decomposition, the
 * overflow-free hypotenuse, linear least squares through the decomposition, Gauss-Jordan
 * elimination and Levenberg-Marquardt steps. Matrices are row-major doubles; each decomposition is
 * rebuilt from its factors and, when LAPACK is linked, its singular values are compared with
 * dgesvd_. Cases that must only print a message run through RunInChild, with standard input closed
 * or an empty pipe. There the child has to finish on its own, so a routine that waited for a key
 * would fail the test.
 */
#include "master/numerics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "child_process.h"

#ifdef MASTER_TESTS_HAVE_LAPACK
// The two trailing size_t arguments are the hidden lengths of the two character arguments, passed
// as 1 each.
extern "C" void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
                        const int* lda, double* s, double* u, const int* ldu, double* vt,
                        const int* ldvt, double* work, const int* lwork, int* info, size_t,
                        size_t);
#endif

namespace master {
namespace {

// Double-precision round-off of a few hundred operations on O(1) data.
constexpr double kSvdTolerance = 1.0e-12;

struct Shape {
  int m, n;
};

// Gives an m by n row-major matrix of entries uniform in [-1, 1); a fixed seed makes each shape
// reproducible from run to run.
std::vector<double> RandomMatrix(int m, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> a(static_cast<size_t>(m) * n);
  for (double& t : a) t = dist(gen);
  return a;
}

#ifdef MASTER_TESTS_HAVE_LAPACK
// Takes a by value and returns the min(m, n) singular values in descending order. With both jobs
// "N", U and VT are never referenced, so one dummy with leading dimension 1 serves for both.
std::vector<double> LapackSingularValues(std::vector<double> a, int m, int n) {
  // LAPACK wants column-major storage.
  std::vector<double> col(static_cast<size_t>(m) * n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) col[j * m + i] = a[i * n + j];
  std::vector<double> s(static_cast<size_t>(std::min(m, n)));
  int lwork = -1, info = 0;
  double query = 0.0, dummy = 0.0;
  const int one = 1;
  // The first call, with lwork = -1, only writes the optimal workspace size into query.
  dgesvd_("N", "N", &m, &n, col.data(), &m, s.data(), &dummy, &one, &dummy, &one, &query, &lwork,
          &info, 1, 1);
  lwork = static_cast<int>(query);
  std::vector<double> work(static_cast<size_t>(lwork));
  dgesvd_("N", "N", &m, &n, col.data(), &m, s.data(), &dummy, &one, &dummy, &one, work.data(),
          &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0);
  return s;
}
#endif

// Checks U diag(w) V^T = A, V orthogonal, U with orthonormal columns (when
// m >= n), w >= 0, and returns w sorted descending.
std::vector<double> CheckDecomposition(const std::vector<double>& a, int m, int n) {
  // SVDCMP overwrites its first argument with U, so it works on a copy and a stays intact for the
  // comparison; the physical sizes passed equal the logical ones.
  std::vector<double> u = a;
  std::vector<double> w(static_cast<size_t>(n)), v(static_cast<size_t>(n) * n);
  SVDCMP(u.data(), m, n, m, n, w.data(), v.data());
  // The reconstruction tolerance scales with the largest entry; for the all-zero matrix the scale
  // is 1, so the tolerance does not collapse to zero.
  double scale = 0.0;
  for (double t : a) scale = std::max(scale, std::fabs(t));
  if (scale == 0.0) scale = 1.0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      // Rebuilds A[i][j] as the sum over k of U[i][k] w[k] V[j][k], that is U diag(w) V^T.
      for (int k = 0; k < n; ++k) s += u[i * n + k] * w[k] * v[j * n + k];
      EXPECT_NEAR(s, a[i * n + j], kSvdTolerance * scale) << "element " << i << "," << j;
    }
  for (int j = 0; j < n; ++j) {
    EXPECT_GE(w[j], 0.0);
    for (int k = 0; k < n; ++k) {
      double vv = 0.0, uu = 0.0;
      for (int i = 0; i < n; ++i) vv += v[i * n + j] * v[i * n + k];
      for (int i = 0; i < m; ++i) uu += u[i * n + j] * u[i * n + k];
      EXPECT_NEAR(vv, j == k ? 1.0 : 0.0, kSvdTolerance);
      // When m < n, U has n columns of only m entries each, so they cannot all be orthonormal;
      // only V is checked then.
      if (m >= n) {
        EXPECT_NEAR(uu, j == k ? 1.0 : 0.0, kSvdTolerance);
      }
    }
  }
  // Sorted so that the values line up with LAPACK's descending order.
  std::sort(w.begin(), w.end(), std::greater<double>());
  return w;
}

TEST(Svdcmp, ReconstructsRandomMatricesOfManyShapes) {
  // Square, tall (30 x 2 and 30 x 6 like the fits), wide (4 x 7, 1 x 5) and single-column shapes.
  const Shape shapes[] = {{1, 1}, {2, 2}, {3, 3}, {30, 2}, {30, 6}, {10, 10},
                          {50, 20}, {4, 7}, {1, 5}, {7, 1}};
  unsigned seed = 1;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.m << " x " << s.n);
    const std::vector<double> a = RandomMatrix(s.m, s.n, seed++);
    const std::vector<double> w = CheckDecomposition(a, s.m, s.n);
#ifdef MASTER_TESTS_HAVE_LAPACK
    const std::vector<double> ref = LapackSingularValues(a, s.m, s.n);
    for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(w[k], ref[k], kSvdTolerance * ref[0]);
    // For wide matrices SVDCMP returns n values and LAPACK only m, so each extra value must be
    // zero relative to the largest.
    for (size_t k = ref.size(); k < w.size(); ++k) EXPECT_NEAR(w[k], 0.0, kSvdTolerance * ref[0]);
#endif
  }
}

TEST(Svdcmp, HandlesRankDeficiencyZeroColumnsAndPoorScaling) {
  // Rank 2 (third column the sum of the first two), a zero column, columns of
  // very different size as the power-law Jacobian has, and the zero matrix.
  std::vector<double> rankTwo = RandomMatrix(8, 3, 11);
  // The third column is the sum of the first two, so the smallest singular value must vanish.
  for (int i = 0; i < 8; ++i) rankTwo[i * 3 + 2] = rankTwo[i * 3] + rankTwo[i * 3 + 1];
  std::vector<double> zeroColumn = RandomMatrix(6, 3, 12);
  for (int i = 0; i < 6; ++i) zeroColumn[i * 3 + 1] = 0.0;
  std::vector<double> scaled(30 * 3);
  for (int i = 0; i < 30; ++i) {
    // t runs from 1 to 10^10.15, so the sqrt(t) column grows to about 1.2e5 while the first column
    // stays 1.
    const double t = std::pow(10.0, 0.35 * i);
    scaled[i * 3] = 1.0;
    scaled[i * 3 + 1] = std::sqrt(t);
    scaled[i * 3 + 2] = std::sqrt(t) * std::log(t);
  }
  const std::vector<double> zero(5 * 4, 0.0);

  std::vector<double> w = CheckDecomposition(rankTwo, 8, 3);
  EXPECT_NEAR(w[2], 0.0, kSvdTolerance * w[0]);
  w = CheckDecomposition(zeroColumn, 6, 3);
  EXPECT_NEAR(w[2], 0.0, kSvdTolerance * w[0]);
  w = CheckDecomposition(scaled, 30, 3);
#ifdef MASTER_TESTS_HAVE_LAPACK
  const std::vector<double> ref = LapackSingularValues(scaled, 30, 3);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], ref[k], kSvdTolerance * ref[0]);
#endif
  w = CheckDecomposition(zero, 5, 4);
  // Every singular value of the zero matrix is exactly zero, so the largest is compared exactly.
  EXPECT_EQ(w[0], 0.0);
}

TEST(Svdcmp, RepeatedSingularValuesOfAnOrthogonalMatrix) {
  // A rotation times 3: every singular value is 3.
  const double c = std::cos(0.7), s = std::sin(0.7);
  // A rotation by 0.7 rad in the first two coordinates, scaled by 3, with 3 on the last diagonal
  // entry.
  const std::vector<double> a = {3 * c, -3 * s, 0, 3 * s, 3 * c, 0, 0, 0, 3};
  const std::vector<double> w = CheckDecomposition(a, 3, 3);
  for (double t : w) EXPECT_NEAR(t, 3.0, kSvdTolerance);
}

TEST(Svdcmp, NonConvergenceIsReportedAndTheRoutineGoesOn) {
  // A NaN never lets a superdiagonal element become negligible.
  const auto outcome = master_test::RunInChild(master_test::StdinKind::EmptyPipe, [] {
    // The NaN sits at row 0, column 1 of a 3 x 2 matrix.
    std::vector<double> u = {1.0, std::nan(""), 3.0, 4.0, 5.0, 6.0};
    std::vector<double> w(2), v(4);
    SVDCMP(u.data(), 3, 2, 3, 2, w.data(), v.data());
  });
  EXPECT_TRUE(outcome.exitedNormally) << "the routine waited for input";
  EXPECT_NE(outcome.output.find("no convergence in svdcmp"), std::string::npos);
}

TEST(Pythag, IsTheHypotenuseWithoutOverflow) {
  // 3, 4, 5 is exact in doubles, and the sign of an argument must not matter.
  EXPECT_EQ(PYTHAG(3.0, 4.0), 5.0);
  EXPECT_EQ(PYTHAG(-3.0, 4.0), 5.0);
  EXPECT_EQ(PYTHAG(0.0, 0.0), 0.0);
  constexpr double kRelative = 1e-15;  // a rounding or two of the scaled square root
  // Squaring 3e300 directly would overflow to infinity, and squaring 3e-300 would underflow to
  // zero.
  EXPECT_NEAR(PYTHAG(3.0e300, 4.0e300), 5.0e300, kRelative * 5.0e300);
  EXPECT_NEAR(PYTHAG(3.0e-300, 4.0e-300), 5.0e-300, kRelative * 5.0e-300);
}

TEST(Svdfit, RecoversAQuadraticAndZeroesAnEmptyBasisColumn) {
  // Twelve points x = 0, 0.25, ..., 2.75 with unit standard deviations; y follows the quadratic
  // exactly.
  std::vector<float> x(12), y(12), sig(12, 1.0f);
  for (int i = 0; i < 12; ++i) {
    x[i] = 0.25f * static_cast<float>(i);
    y[i] = 1.5f - 0.75f * x[i] + 0.5f * x[i] * x[i];
  }
  std::vector<double> u(12 * 4), v(4 * 4), w(4);
  float a[4] = {};
  float chisq = -1.0f;
  // Three coefficients are fitted; u is 12 x 4 and v is 4 x 4 physically, larger in columns than
  // the three used.
  SVDFIT(x.data(), y.data(), sig.data(), 12, a, 3, u.data(), v.data(), w.data(), 12, 4, chisq,
         FPOLY);
  constexpr float kFloatFit = 1e-5f;  // exact data in floats: the coefficients to float rounding
  EXPECT_NEAR(a[0], 1.5f, kFloatFit);
  EXPECT_NEAR(a[1], -0.75f, kFloatFit);
  EXPECT_NEAR(a[2], 0.5f, kFloatFit);
  constexpr float kExactDataChiSquare = 1e-9f;  // twelve float residuals of about 1e-7
  EXPECT_LT(chisq, kExactDataChiSquare);

  // A basis whose middle function is identically zero.
  auto basis = [](double t, double* f, int) {
    f[0] = 1.0;
    f[1] = 0.0;
    f[2] = t;
  };
  SVDFIT(x.data(), y.data(), sig.data(), 12, a, 3, u.data(), v.data(), w.data(), 12, 4, chisq,
         basis);
  // A basis function that is zero everywhere leaves a zero singular value, and its coefficient
  // must come out exactly zero, not a huge value.
  EXPECT_EQ(a[1], 0.0f);
  EXPECT_EQ(*std::min_element(w.begin(), w.begin() + 3), 0.0);
}

TEST(Gaussj, InvertsAndSolvesWithFullPivoting) {
  // A matrix that needs pivoting (zero leading element).
  float a[9] = {0, 2, 1, 1, 1, 1, 2, 1, 3};
  const float original[9] = {0, 2, 1, 1, 1, 1, 2, 1, 3};
  float b[6] = {3, 1, 3, 2, 6, 3};  // two right-hand sides, 3 x 2
  // On return a holds the inverse and b the solutions, which the checks below verify.
  GAUSSJ(a, 3, 3, b, 2, 2);
  constexpr float kFloatSolve = 1e-6f;  // a well-conditioned 3 x 3 system in floats
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      // The original matrix times the returned a must give the identity.
      for (int k = 0; k < 3; ++k) s += original[i * 3 + k] * a[k * 3 + j];
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, kFloatSolve);
    }
  // First right-hand side solved by x = (1, 1, 1).
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i * 2], 1.0f, kFloatSolve);
}

TEST(Gaussj, SingularMatrixShowsItsMessageAndNeverWaitsWithoutATerminal) {
  // Both a closed standard input and one that gives end of file at once are tried.
  for (auto kind : {master_test::StdinKind::Closed, master_test::StdinKind::EmptyPipe}) {
    const auto outcome = master_test::RunInChild(kind, [] {
      // The second row is twice the first, so the matrix is singular.
      float a[4] = {1, 2, 2, 4};
      float b[2] = {1, 1};
      GAUSSJ(a, 2, 2, b, 1, 1);
    });
    EXPECT_TRUE(outcome.exitedNormally) << "the routine waited for input";
    // The routine reports the singular matrix and returns; the child must still exit with 0.
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.output.find("Singular matrix."), std::string::npos) << outcome.output;
  }
}

TEST(Mrqmin, ImproperParameterListIsReportedAndTheFitGoesOn) {
  const auto outcome = master_test::RunInChild(master_test::StdinKind::EmptyPipe, [] {
    const float x[3] = {1, 2, 3}, y[3] = {1, 2, 3};
    float a[2] = {0, 1};
    // Index 0 appears twice, which is the improper list the message names.
    int lista[2] = {0, 0};  // parameter 0 twice
    // alamda = -1 makes this the first, initialising call.
    float covar[4], alpha[4], chisq = 0.0f, alamda = -1.0f;
    MrqWork work;
    MRQMIN(x, y, 3, a, 2, lista, 2, covar, alpha, 2, chisq,
           [](float t, const float* p, float& f, float* d, int) {
             f = p[0] + p[1] * t;
             d[0] = 1.0f;
             d[1] = t;
           },
           alamda, work);
  });
  EXPECT_TRUE(outcome.exitedNormally);
  EXPECT_NE(outcome.output.find("Improper permutation in LISTA"), std::string::npos);
}

TEST(Mrqmin, ExactPowerLawDataDriveChiSquareToZeroAndTheFinalSolveKeepsParameters) {
  // The model f = p0 + p1 t^p2 fills d with its partial derivatives; d[2] = p1 t^p2 ln t.
  auto model = [](float t, const float* p, float& f, float* d, int) {
    const float power = std::pow(t, p[2]);
    f = p[0] + p[1] * power;
    d[0] = 1.0f;
    d[1] = power;
    d[2] = p[1] * power * std::log(t);
  };
  const float truth[3] = {0.5f, 2.0f, 0.3f};
  std::vector<float> x(20), y(20);
  for (int i = 0; i < 20; ++i) {
    // x = 10^(0.1 i) spans 1 to about 79.4.
    x[i] = std::pow(10.0f, 0.1f * static_cast<float>(i));
    float d[3];
    model(x[i], truth, y[i], d, 3);
  }
  float a[3] = {0.3f, 1.5f, 0.45f};
  int lista[3] = {0, 1, 2};
  float covar[9], alpha[9], chisq = 0.0f, alamda = -1.0f;
  MrqWork work;
  // At most 200 calls. The test stops early once chi-square falls below 1e-30, but not on the
  // first pass, where chisq still holds its starting 0.
  for (int call = 0; call < 200 && !(chisq < 1.0e-30f && call > 0); ++call)
    MRQMIN(x.data(), y.data(), 20, a, 3, lista, 3, covar, alpha, 3, chisq, model, alamda, work);
  constexpr float kConvergedChiSquare = 1.0e-10f;  // twenty float residuals near rounding
  EXPECT_LT(chisq, kConvergedChiSquare);
  constexpr float kConvergedFit = 1e-4f;  // stopped at chi-square 1e-10 on exact float data
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], truth[k], kConvergedFit);

  const float before[3] = {a[0], a[1], a[2]};
  // alamda = 0 asks for the final call: covariance and curvature are filled in while the
  // parameters must stay exactly as they were.
  alamda = 0.0f;
  MRQMIN(x.data(), y.data(), 20, a, 3, lista, 3, covar, alpha, 3, chisq, model, alamda, work);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], before[k]);
  // covar now holds the inverse of the curvature matrix.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      // The sum is done in double, so only the float inverse in covar limits the match with the
      // identity.
      for (int k = 0; k < 3; ++k) s += double(alpha[i * 3 + k]) * double(covar[k * 3 + j]);
      // The covariance is the float inverse of a curvature matrix whose
      // condition is near 1e4: the product meets the identity to 1e-2.
      constexpr double kFloatInverse = 1e-2;
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, kFloatInverse);
    }
}

}  // namespace
}  // namespace master
