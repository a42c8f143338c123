#include "response/band_solver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// A residual of an eliminated system against the size of its terms: a few
// roundings of the largest product in a row.
constexpr double kResidualPerTerm = 1e-12;

double& At(double* matrix, int N, int r, int c) { return matrix[(c - 1) * N + (r - 1)]; }

// A layer system with moderate growth factors for one m (depths in radii).
WorkingLayerSystem ThreeLayers(double bond) {
  WorkingLayerSystem sys;
  sys.nLayers = 3;
  const double depth[] = {0, 0.8, 2.5, 2.5};
  const double modulus[] = {0, 400000, 30000, 8000};
  const double poisson[] = {0, 0.35, 0.4, 0.45};
  for (int i = 1; i <= 3; ++i) {
    sys.sysDepth[i] = depth[i];
    sys.sysModulus[i] = modulus[i];
    sys.sysPoisson[i] = poisson[i];
    sys.sysBond[i] = bond;
  }
  sys.radius = 5.0;
  return sys;
}

// The full system rebuilt row by row, for residual checks.
std::vector<double> FullMatrix(WorkingLayerSystem& sys, int N) {
  std::vector<double> matrix(N * N, 0.0);
  const int n = sys.nLayers;
  SETROW(sys, 5, 1, matrix.data(), N, 1);
  SETROW(sys, 6, 1, matrix.data(), N, 2);
  SETROW(sys, 7, n, matrix.data(), N, N - 1);
  SETROW(sys, 8, n, matrix.data(), N, N);
  for (int i = 1; i <= n - 1; ++i)
    for (int k = 1; k <= 4; ++k) SETROW(sys, k, i, matrix.data(), N, 4 * i - 2 + k);
  return matrix;
}

TEST(BandSolver, LayerSystemSolutionSatisfiesEveryCondition) {
  for (double bond : {1.0, 0.5, 0.0}) {
    for (double m : {0.05, 0.7, 3.0, 20.0}) {
      WorkingLayerSystem sys = ThreeLayers(bond);
      const int n = sys.nLayers, N = 4 * n;
      sys.sysGrowth[1] = std::exp(2.0 * m * sys.sysDepth[1]);
      for (int i = 2; i <= n - 1; ++i)
        sys.sysGrowth[i] = std::exp(2.0 * m * (sys.sysDepth[i] - sys.sysDepth[i - 1]));
      sys.sysGrowth[n] = 1.0;
      BandSystem band;
      BANDWIDTH(sys, band.rowExtent, band.colExtent);
      int status = -1;
      LAYERSYS(sys, m, band, N, status);
      ASSERT_EQ(status, 0);
      std::vector<double> full = FullMatrix(sys, N);
      for (int r = 1; r <= N; ++r) {
        double sum = 0.0, scale = 0.0;
        for (int c = 1; c <= N; ++c) {
          sum += At(full.data(), N, r, c) * band.solution[c];
          scale += std::fabs(At(full.data(), N, r, c) * band.solution[c]);
        }
        EXPECT_NEAR(sum, r == 1 ? 1.0 : 0.0, kResidualPerTerm * std::max(1.0, scale))
            << "bond " << bond << ", m " << m << ", row " << r;
      }
    }
  }
}

// Growth factors of the layers of sys for m.
void SetGrowth(WorkingLayerSystem& sys, double m) {
  const int n = sys.nLayers;
  sys.sysGrowth[1] = std::exp(2.0 * m * sys.sysDepth[1]);
  for (int i = 2; i <= n - 1; ++i)
    sys.sysGrowth[i] = std::exp(2.0 * m * (sys.sysDepth[i] - sys.sysDepth[i - 1]));
  sys.sysGrowth[n] = 1.0;
}

int Solve(WorkingLayerSystem& sys, double m, bool scaled, double* solution) {
  BandSystem band;
  BANDWIDTH(sys, band.rowExtent, band.colExtent);
  sys.scaledUnknowns = scaled;
  int status = -1;
  LAYERSYS(sys, m, band, 4 * sys.nLayers, status);
  sys.scaledUnknowns = false;
  for (int r = 1; r <= 4 * sys.nLayers; ++r) solution[r] = band.solution[r];
  return status;
}

TEST(BandSolver, GrowthScaledUnknownsSolveTheSameEquations) {
  for (double bond : {1.0, 0.0}) {
    for (double m : {0.3, 2.0, 9.0}) {
      WorkingLayerSystem sys = ThreeLayers(bond);
      SetGrowth(sys, m);
      double plain[kMaxUnknowns + 1], scaled[kMaxUnknowns + 1];
      ASSERT_EQ(Solve(sys, m, false, plain), 0);
      ASSERT_EQ(Solve(sys, m, true, scaled), 0);
      // Equal up to the round-off of the largest coefficient (the tiny ones of
      // deep layers carry that round-off in either form).
      double largest = 0.0;
      for (int r = 1; r <= 4 * sys.nLayers; ++r) largest = std::max(largest, std::fabs(plain[r]));
      for (int i = 1; i <= sys.nLayers; ++i) {
        const double e = sys.sysGrowth[i];
        const int c = 4 * i - 3;
        const double tol = 1e-9 * largest;
        EXPECT_NEAR(scaled[c], plain[c], tol) << "A of layer " << i;
        EXPECT_NEAR(scaled[c + 1] / e, plain[c + 1], tol) << "B of layer " << i;
        EXPECT_NEAR(scaled[c + 2], plain[c + 2], tol) << "C of layer " << i;
        EXPECT_NEAR(scaled[c + 3] / e, plain[c + 3], tol) << "D of layer " << i;
      }
    }
  }
}

// A random layer system as the solver meets them: 2 to 35 layers after
// subdivision, moduli over four decades, any bond, and m anywhere up to the
// exponent guard (2 m h < 700 for the thickest layer), where a stiff layer
// over a soft one overflows the literal rows.
WorkingLayerSystem RandomLayers(std::mt19937& random) {
  std::uniform_int_distribution<int> layers(2, kMaxSystemLayers);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  WorkingLayerSystem sys;
  sys.nLayers = layers(random);
  sys.radius = 3.0 + 3.0 * unit(random);
  double depth = 0.0, thickest = 0.0;
  for (int i = 1; i <= sys.nLayers; ++i) {
    if (i < sys.nLayers) {
      const double h = 0.05 + 3.0 * unit(random);
      depth += h;
      thickest = std::max(thickest, h);
    }
    sys.sysDepth[i] = depth;
    sys.sysModulus[i] = std::pow(10.0, 3.0 + 4.0 * unit(random));
    sys.sysPoisson[i] = 0.15 + 0.35 * unit(random);
    const double u = unit(random);
    sys.sysBond[i] = u < 0.6 ? 1.0 : u < 0.8 ? 0.0 : unit(random);
  }
  const double largestM = 700.0 / (2.0 * thickest);
  double m = largestM * std::pow(10.0, -5.0 * unit(random));
  if (unit(random) < 0.3) {  // a stiff layer on the thickest one, m near the guard
    m = largestM * (0.95 + 0.05 * unit(random));
    for (int i = 2; i < sys.nLayers; ++i)
      if (sys.sysDepth[i] - sys.sysDepth[i - 1] == thickest) {
        sys.sysModulus[i] = 5000.0 + 5000.0 * unit(random);
        sys.sysModulus[i - 1] = 1e6 + 3e6 * unit(random);
      }
  }
  SetGrowth(sys, m);
  sys.transformVar = m;
  return sys;
}

TEST(BandSolver, BlockEliminationGivesTheBandEliminationsBitsOnRandomSystems) {
  // Transform variables from far below the exponent guard to where the
  // literal rows overflow, so statuses 0 and 1 are both met. The reference is
  // the band elimination of the full matrix, bit for bit. Where its solution
  // is finite the whole-matrix form gives the same values; beyond the band
  // it subtracts products of +0, which can turn a coefficient that underflowed
  // to -0 into +0 (and a non-finite solution into NaN).
  std::mt19937 random(2024);
  int singular = 0, nonFinite = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    WorkingLayerSystem sys = RandomLayers(random);
    const double m = sys.transformVar;
    sys.scaledUnknowns = trial % 3 == 0;
    const int N = 4 * sys.nLayers;
    BandSystem band;
    BANDWIDTH(sys, band.rowExtent, band.colExtent);
    std::vector<double> full = FullMatrix(sys, N);
    std::copy(full.begin(), full.end(), band.Matrix());
    for (int r = 1; r <= N; ++r) band.solution[r] = r == 1 ? 1.0 : 0.0;
    int bandStatus = -1;
    BANDSOLVE(N, band.solution, band.Matrix(), bandStatus, band.rowExtent, band.colExtent, true);

    BandSystem shaped;  // the solver's form: by blocks, or the band where that declines
    BANDWIDTH(sys, shaped.rowExtent, shaped.colExtent);
    int blockStatus = -1;
    LAYERSYS(sys, m, shaped, N, blockStatus, true);
    const double* blocks = shaped.solution;
    ASSERT_EQ(blockStatus, bandStatus) << "trial " << trial;
    if (bandStatus != 0) {
      ++singular;
      continue;
    }
    ASSERT_EQ(std::memcmp(blocks + 1, band.solution + 1, N * sizeof(double)), 0)
        << "trial " << trial << ", " << sys.nLayers << " layers, m " << m;
    bool finite = true;
    for (int r = 1; r <= N; ++r) finite = finite && std::isfinite(blocks[r]);
    if (!finite) {
      ++nonFinite;
      continue;
    }
    BandSystem whole;
    BANDWIDTH(sys, whole.rowExtent, whole.colExtent);
    int wholeStatus = -1;
    LAYERSYS(sys, m, whole, N, wholeStatus, false);
    ASSERT_EQ(wholeStatus, 0);
    for (int r = 1; r <= N; ++r)
      ASSERT_EQ(blocks[r], whole.solution[r]) << "trial " << trial << ", row " << r;
  }
  // Overflowing rows end in a pivot that is NaN (status 1) long before a
  // non-finite multiplier could make the block form decline; either way the
  // outcome is the band form's.
  EXPECT_GT(singular, 0) << "no system overflowed";
  EXPECT_LT(singular + nonFinite, 300) << "too few ordinary systems";
}

TEST(BandSolver, SystemsSolvedInLanesGiveEachItsOwnBits) {
  // Transform values of one geometry, as neighbouring nodes of a walk (the
  // same pivot rows, nearly always) and far apart (rows exchanged lane by
  // lane), one to all lanes in use, in either width of vectors: every lane
  // gets the solution, status and decline of its own elimination, also where
  // some of them overflow and the others do not.
  std::mt19937 random(4242);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int allSolved = 0, mixed = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    WorkingLayerSystem sys = RandomLayers(random);
    const int n = sys.nLayers, N = 4 * n;
    LaneSystems lanes;
    lanes.count = 1 + trial % kSystemLanes;
    double growth[kSystemLanes][kMaxSystemLayers + 1];
    double alone[kSystemLanes][kMaxUnknowns + 1];
    int aloneStatus[kSystemLanes];
    bool aloneSolved[kSystemLanes];
    for (int k = 0; k < lanes.count; ++k) {
      const double step = trial % 3 == 0 ? 0.2 + 0.8 * unit(random) : 0.98;
      lanes.m[k] = sys.transformVar * std::pow(step, k);
      SetGrowth(sys, lanes.m[k]);
      std::copy(sys.sysGrowth, sys.sysGrowth + n + 1, growth[k]);
      growth[k][n] = 7.0;  // e_n is 1 by definition: a stray value must not be read
      lanes.growth[k] = growth[k];
      aloneStatus[k] = -1;
      aloneSolved[k] = SolveLayerSystemByBlocks(sys, lanes.m[k], alone[k], aloneStatus[k]);
    }
    LayerTerms terms;
    FormLayerTerms(sys, terms);
    SolveLayerSystemsInLanes(sys, terms, lanes, trial % 2 == 0);  // the widest vectors, or 128-bit
    int ok = 0;
    for (int k = 0; k < lanes.count; ++k) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", lane " + std::to_string(k));
      ASSERT_EQ(lanes.solved[k], aloneSolved[k]);
      if (!lanes.solved[k]) continue;
      ASSERT_EQ(lanes.status[k], aloneStatus[k]);
      if (lanes.status[k] != 0) continue;
      bool finite = true;
      for (int r = 1; r <= N; ++r) {
        ASSERT_EQ(std::memcmp(&lanes.solution[r][k], &alone[k][r], sizeof(double)), 0)
            << "unknown " << r;
        finite = finite && std::isfinite(alone[k][r]);
      }
      ASSERT_EQ(lanes.finite[k], finite);
      ++ok;
    }
    allSolved += ok == lanes.count;
    mixed += ok > 0 && ok < lanes.count;
  }
  EXPECT_GT(allSolved, 1000);
  EXPECT_GT(mixed, 0) << "no lane stopping alone";
}

TEST(BandSolver, NormalisedWavesSolvedByBlocksEqualTheWholeMatrixElimination) {
  // The system whose waves decay from the boundary they start at: every
  // growth factor 1, the crossing waves' columns times exp(-m h). Block by
  // block it is solved as the whole matrix is, value for value.
  std::mt19937 random(99);
  int solved = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    WorkingLayerSystem sys = RandomLayers(random);
    const double m = sys.transformVar;
    const int n = sys.nLayers, N = 4 * n;
    double decay[kMaxSystemLayers + 1];
    decay[1] = std::exp(-m * sys.sysDepth[1]);
    for (int i = 2; i <= n - 1; ++i) decay[i] = std::exp(-m * (sys.sysDepth[i] - sys.sysDepth[i - 1]));
    decay[n] = 1.0;
    for (int i = 1; i <= n; ++i) sys.sysGrowth[i] = 1.0;
    BandSystem blocks, whole;
    BANDWIDTH(sys, blocks.rowExtent, blocks.colExtent);
    BANDWIDTH(sys, whole.rowExtent, whole.colExtent);
    int blockStatus = -1, wholeStatus = -1;
    LAYERSYS(sys, m, blocks, N, blockStatus, true, decay);
    LAYERSYS(sys, m, whole, N, wholeStatus, false, decay);
    ASSERT_EQ(blockStatus, wholeStatus) << "trial " << trial;
    if (wholeStatus != 0) continue;
    ++solved;
    for (int r = 1; r <= N; ++r)
      ASSERT_EQ(blocks.solution[r], whole.solution[r]) << "trial " << trial << ", row " << r;
  }
  EXPECT_GT(solved, 900) << "the normalised systems are well conditioned";
}

TEST(BandSolver, StiffLayerOverSoftOneNeedsTheScaledUnknownsAtLargeM) {
  // A cement-treated base (1.47e6 psi) over a subgrade of 8928 psi, depths in
  // contact radii, at the largest m the exponent guard admits: the literal
  // rows of the interface under the base hold e x R x mD beyond 1.8e308.
  WorkingLayerSystem sys;
  sys.nLayers = 6;
  const double depth[] = {0, 0.434, 1.158, 3.473, 6.078, 8.683, 8.683};
  const double modulus[] = {0, 3652068, 3321820, 1474819, 8928, 8928, 11040};
  const double poisson[] = {0, 0.15, 0.35, 0.2, 0.4, 0.4, 0.4};
  for (int i = 1; i <= 6; ++i) {
    sys.sysDepth[i] = depth[i];
    sys.sysModulus[i] = modulus[i];
    sys.sysPoisson[i] = poisson[i];
    sys.sysBond[i] = 1.0;
  }
  sys.radius = 3.4549;
  const double m = 134.3;  // 2 m h of the 2.605 sublayers: 699.7
  SetGrowth(sys, m);
  double plain[kMaxUnknowns + 1], scaled[kMaxUnknowns + 1];
  const int plainStatus = Solve(sys, m, false, plain);
  bool plainFinite = plainStatus == 0;
  for (int r = 1; r <= 24 && plainFinite; ++r) plainFinite = std::isfinite(plain[r]);
  EXPECT_FALSE(plainFinite) << "the literal system overflows";
  ASSERT_EQ(Solve(sys, m, true, scaled), 0);
  // The scaled solution satisfies the scaled equations.
  sys.scaledUnknowns = true;
  sys.transformVar = m;
  std::vector<double> full = FullMatrix(sys, 24);
  for (int r = 1; r <= 24; ++r) {
    double sum = 0.0, scale = 0.0;
    for (int c = 1; c <= 24; ++c) {
      ASSERT_TRUE(std::isfinite(At(full.data(), 24, r, c)));
      sum += At(full.data(), 24, r, c) * scaled[c];
      scale += std::fabs(At(full.data(), 24, r, c) * scaled[c]);
    }
    EXPECT_NEAR(sum, r == 1 ? 1.0 : 0.0, kResidualPerTerm * std::max(1.0, scale)) << "row " << r;
  }
}

TEST(BandSolver, FrictionlessInterfaceRowIsShearFreeAndBondedFormsCoincideAtOne) {
  WorkingLayerSystem sys = ThreeLayers(0.0);
  sys.transformVar = 1.3;
  sys.sysGrowth[2] = 4.0;
  double partial[20] = {}, shear[20] = {};
  ROWCOEF(sys, 4, 1, partial, 1, 8);
  ROWCOEF(sys, 2, 1, shear, 1, 8);
  // With bond 0 the row is (m / a) times the shear of layer 1 at the interface.
  constexpr double kOneProduct = 1e-15;  // coefficients of order 1 scaled once
  for (int c = 1; c <= 4; ++c) EXPECT_NEAR(partial[c], 1.3 / 5.0 * shear[c], kOneProduct) << c;
  for (int c = 5; c <= 8; ++c) EXPECT_EQ(partial[c], 0.0);

  WorkingLayerSystem bonded = ThreeLayers(1.0), justBelow = ThreeLayers(0.99999);
  for (WorkingLayerSystem* s : {&bonded, &justBelow}) {
    s->transformVar = 1.3;
    s->sysGrowth[2] = 4.0;
  }
  double a[20] = {}, b[20] = {};
  ROWCOEF(bonded, 4, 1, a, 1, 8);
  ROWCOEF(justBelow, 4, 1, b, 1, 8);  // 0.99999 is not above 0.99999f: partial form
  // The partial form at a bond of 0.99999 meets the bonded form to 1e-9 of
  // each coefficient; an absolute floor for the zero entries.
  constexpr double kBondedForms = 1e-9;
  constexpr double kZeroEntry = 1e-18;
  for (int c = 1; c <= 8; ++c) EXPECT_NEAR(a[c], b[c], kBondedForms * std::fabs(a[c]) + kZeroEntry) << c;
}

TEST(BandSolver, MatchesDenseEliminationOnARandomBandedSystem) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  WorkingLayerSystem sys;
  sys.nLayers = 5;
  const int N = 20;
  BandSystem band;
  BANDWIDTH(sys, band.rowExtent, band.colExtent);
  // Fill the layered pattern: rows of block b use columns of layers b and b+1.
  std::vector<double> dense(N * N, 0.0), rhs(N + 1);
  auto fill = [&](int row, int firstCol, int lastCol) {
    for (int c = firstCol; c <= std::min(lastCol, N); ++c) dense[(c - 1) * N + row - 1] = value(random);
  };
  fill(1, 1, 4);
  fill(2, 1, 4);
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 4; ++k) fill(4 * i - 2 + k, 4 * i - 3, 4 * i + 4);
  fill(N - 1, N - 3, N);
  fill(N, N - 3, N);
  for (int r = 1; r <= N; ++r) rhs[r] = value(random);
  std::copy(dense.begin(), dense.end(), band.Matrix());
  for (int r = 1; r <= N; ++r) band.solution[r] = rhs[r];
  int status = -1;
  BANDSOLVE(N, band.solution, band.Matrix(), status, band.rowExtent, band.colExtent);
  ASSERT_EQ(status, 0);
  for (int r = 1; r <= N; ++r) {
    double sum = 0.0;
    for (int c = 1; c <= N; ++c) sum += dense[(c - 1) * N + r - 1] * band.solution[c];
    constexpr double kDenseResidual = 1e-10;  // entries and right side of order 1, 40 unknowns
    EXPECT_NEAR(sum, rhs[r], kDenseResidual) << r;
  }
}

TEST(BandSolver, ZeroColumnReportsSingular) {
  WorkingLayerSystem sys;
  sys.nLayers = 2;
  const int N = 8;
  BandSystem band;
  BANDWIDTH(sys, band.rowExtent, band.colExtent);
  std::fill(band.Matrix(), band.Matrix() + N * N, 0.0);
  for (int r = 1; r <= N; ++r) {
    band.solution[r] = 1.0;
    if (r != 3) At(band.Matrix(), N, r, r) = 2.0;  // column 3 empty
  }
  int status = 0;
  BANDSOLVE(N, band.solution, band.Matrix(), status, band.rowExtent, band.colExtent);
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace velmo
