#include "master/numerics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/console.h"

namespace master {

void ShowAndWaitForEnter(const std::string& text) {
  platform::PrintLine(" " + text);
  platform::PauseForEnter();
}

// ---------------------------------------------------------------------------
// Levenberg-Marquardt (single precision)

void MRQCOF(const float* x, const float* y, int ndata, const float* a, int ma, const int* lista,
            int mfit, float* alpha, float* beta, int nalp, float& chisq, const LmModel& funcs) {
  std::vector<float> dyda(static_cast<size_t>(ma), 0.0f);
  for (int j = 0; j < mfit; ++j) {
    for (int k = 0; k <= j; ++k) alpha[j * nalp + k] = 0.0f;
    beta[j] = 0.0f;
  }
  chisq = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    float ymod = 0.0f;
    funcs(x[i], a, ymod, dyda.data(), ma);
    const float dy = y[i] - ymod;
    for (int j = 0; j < mfit; ++j) {
      const float wt = dyda[lista[j]];  // weight 1: no division by sigma^2
      for (int k = 0; k <= j; ++k) alpha[j * nalp + k] += wt * dyda[lista[k]];
      beta[j] += dy * wt;
    }
    chisq += dy * dy;
  }
  for (int j = 1; j < mfit; ++j)
    for (int k = 0; k < j; ++k) alpha[k * nalp + j] = alpha[j * nalp + k];
}

void MRQMIN(const float* x, const float* y, int ndata, float* a, int ma, int* lista, int mfit,
            float* covar, float* alpha, int nca, float& chisq, const LmModel& funcs, float& alamda,
            MrqWork& work) {
  const size_t nma = static_cast<size_t>(ma);
  if (work.atry.size() < nma) {
    work.atry.assign(nma, 0.0f);
    work.beta.assign(nma, 0.0f);
    work.da.assign(nma, 0.0f);
  }
  if (alamda < 0.0f) {
    // The free parameters come first; the others complete the list once each.
    int filled = mfit;
    for (int j = 0; j < ma; ++j) {
      int hits = 0;
      for (int k = 0; k < mfit; ++k)
        if (lista[k] == j) ++hits;
      if (hits == 0) {
        if (filled < ma) lista[filled] = j;
        ++filled;
      } else if (hits > 1) {
        ShowAndWaitForEnter("Improper permutation in LISTA");
      }
    }
    if (filled != ma) ShowAndWaitForEnter("Improper permutation in LISTA");
    alamda = 0.001f;
    MRQCOF(x, y, ndata, a, ma, lista, mfit, alpha, work.beta.data(), nca, chisq, funcs);
    work.ochisq = chisq;
    for (int j = 0; j < ma; ++j) work.atry[j] = a[j];
  }

  // Damped normal equations: the diagonal grows with lambda.
  for (int j = 0; j < mfit; ++j) {
    for (int k = 0; k < mfit; ++k) covar[j * nca + k] = alpha[j * nca + k];
    covar[j * nca + j] = alpha[j * nca + j] * (1.0f + alamda);
    work.da[j] = work.beta[j];
  }
  GAUSSJ(covar, mfit, nca, work.da.data(), 1, 1);
  if (alamda == 0.0f) return;

  for (int j = 0; j < mfit; ++j) work.atry[lista[j]] = a[lista[j]] + work.da[j];
  MRQCOF(x, y, ndata, work.atry.data(), ma, lista, mfit, covar, work.da.data(), nca, chisq, funcs);
  if (chisq < work.ochisq) {
    alamda *= 0.1f;
    work.ochisq = chisq;
    for (int j = 0; j < mfit; ++j) {
      for (int k = 0; k < mfit; ++k) alpha[j * nca + k] = covar[j * nca + k];
      work.beta[j] = work.da[j];
      a[lista[j]] = work.atry[lista[j]];
    }
  } else {
    alamda *= 10.0f;
    chisq = work.ochisq;
  }
}

void GAUSSJ(float* a, int n, int np, float* b, int m, int mp) {
  std::vector<int> pivotUse(static_cast<size_t>(n), 0);
  std::vector<int> pivotRow(static_cast<size_t>(n), 0);
  std::vector<int> pivotCol(static_cast<size_t>(n), 0);
  auto A = [&](int i, int j) -> float& { return a[i * np + j]; };
  auto B = [&](int i, int j) -> float& { return b[i * mp + j]; };

  for (int step = 0; step < n; ++step) {
    // Largest remaining element; NaN entries are never chosen, so start from
    // a valid index rather than an undefined one.
    float big = 0.0f;
    int row = 0;
    int col = 0;
    for (int j = 0; j < n; ++j) {
      if (pivotUse[j] == 1) continue;
      for (int k = 0; k < n; ++k) {
        if (pivotUse[k] == 0) {
          if (std::fabs(A(j, k)) >= big) {
            big = std::fabs(A(j, k));
            row = j;
            col = k;
          }
        } else if (pivotUse[k] > 1) {
          ShowAndWaitForEnter("Singular matrix");
        }
      }
    }
    ++pivotUse[col];
    if (row != col) {
      for (int l = 0; l < n; ++l) std::swap(A(row, l), A(col, l));
      for (int l = 0; l < m; ++l) std::swap(B(row, l), B(col, l));
    }
    pivotRow[step] = row;
    pivotCol[step] = col;
    if (A(col, col) == 0.0f) ShowAndWaitForEnter("Singular matrix.");
    const float pivinv = 1.0f / A(col, col);
    A(col, col) = 1.0f;
    for (int l = 0; l < n; ++l) A(col, l) *= pivinv;
    for (int l = 0; l < m; ++l) B(col, l) *= pivinv;
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const float factor = A(r, col);
      A(r, col) = 0.0f;
      for (int l = 0; l < n; ++l) A(r, l) -= A(col, l) * factor;
      for (int l = 0; l < m; ++l) B(r, l) -= B(col, l) * factor;
    }
  }
  // Undo the column interchanges in reverse order.
  for (int l = n - 1; l >= 0; --l) {
    if (pivotRow[l] == pivotCol[l]) continue;
    for (int k = 0; k < n; ++k) std::swap(A(k, pivotRow[l]), A(k, pivotCol[l]));
  }
}

// ---------------------------------------------------------------------------
// Linear least squares by singular value decomposition (double precision)

double PYTHAG(double a, double b) {
  const double absa = std::fabs(a);
  const double absb = std::fabs(b);
  if (absa > absb) {
    const double r = absb / absa;
    return absa * std::sqrt(1.0 + r * r);
  }
  if (absb == 0.0) return 0.0;
  const double r = absa / absb;
  return absb * std::sqrt(1.0 + r * r);
}

void FPOLY(double x, double* f, int n) {
  if (n < 1) return;
  f[0] = 1.0;
  for (int j = 1; j < n; ++j) f[j] = f[j - 1] * x;
}

namespace {

// Larger of two magnitudes; a NaN wins, so that it reaches the results
// instead of being dropped as a zero.
double MaxKeepingNan(double a, double b) { return (b > a || std::isnan(b)) ? b : a; }

// Householder reflector H = I - beta v v^T with H x = alpha e1 for the
// vector x of length len with stride; v overwrites x. Returns alpha.
// The sign of alpha is opposite to x[0], so v[0] = x[0] - alpha has no
// cancellation. A zero vector gives beta = 0 (H = I) and alpha = 0.
double MakeReflector(double* x, int len, int stride, double& beta) {
  double scale = 0.0;
  for (int i = 0; i < len; ++i) scale = MaxKeepingNan(scale, std::fabs(x[i * stride]));
  if (scale == 0.0 || len < 1) {
    beta = 0.0;
    return 0.0;
  }
  double sum = 0.0;
  for (int i = 0; i < len; ++i) {
    const double t = x[i * stride] / scale;
    sum += t * t;
  }
  const double norm = scale * std::sqrt(sum);
  const double alpha = x[0] >= 0.0 ? -norm : norm;
  x[0] -= alpha;
  beta = -1.0 / (alpha * x[0]);
  return alpha;
}

// Plane rotation (c, s) with c y + s z = r and -s y + c z = 0.
void MakeRotation(double y, double z, double& c, double& s) {
  const double r = PYTHAG(y, z);
  if (r == 0.0) {
    c = 1.0;
    s = 0.0;
  } else {
    c = y / r;
    s = z / r;
  }
}

// Columns i and j of a row-major matrix (rows x stride) turned by (c, s):
// col_i' = c col_i + s col_j, col_j' = -s col_i + c col_j.
void RotateColumns(double* m, int rows, int stride, int i, int j, double c, double s) {
  for (int r = 0; r < rows; ++r) {
    const double p = m[r * stride + i];
    const double q = m[r * stride + j];
    m[r * stride + i] = c * p + s * q;
    m[r * stride + j] = -s * p + c * q;
  }
}

}  // namespace

void SVDCMP(double* u, int m, int n, int mp, int np, double* w, double* v) {
  (void)mp;
  if (n < 1) return;
  // Work on at least n rows: a short matrix is padded with zero rows, which
  // change neither the singular values nor V.
  const int rows = std::max(m, n);
  std::vector<double> b(static_cast<size_t>(rows) * n, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) b[i * n + j] = u[i * np + j];
  auto B = [&](int i, int j) -> double& { return b[i * n + j]; };

  // 1. Householder bidiagonalisation: B = H^T A G with d on the diagonal and
  // e on the superdiagonal (e[j] couples columns j - 1 and j; e[0] = 0).
  // The reflector vectors stay in B: left ones below the diagonal of their
  // column, right ones beyond the superdiagonal of their row.
  std::vector<double> d(static_cast<size_t>(n), 0.0);
  std::vector<double> e(static_cast<size_t>(n), 0.0);
  std::vector<double> leftBeta(static_cast<size_t>(n), 0.0);
  std::vector<double> rightBeta(static_cast<size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) {
    // Left reflector on column k, rows k..rows-1.
    double beta = 0.0;
    const double alpha = MakeReflector(&B(k, k), rows - k, n, beta);
    leftBeta[k] = beta;
    if (beta != 0.0) {
      for (int j = k + 1; j < n; ++j) {
        double s = 0.0;
        for (int i = k; i < rows; ++i) s += B(i, k) * B(i, j);
        s *= beta;
        for (int i = k; i < rows; ++i) B(i, j) -= s * B(i, k);
      }
    }
    d[k] = alpha;
    // Right reflector on row k, columns k+1..n-1.
    if (k + 1 < n) {
      double rbeta = 0.0;
      const double ralpha = MakeReflector(&B(k, k + 1), n - k - 1, 1, rbeta);
      rightBeta[k] = rbeta;
      if (rbeta != 0.0) {
        for (int i = k + 1; i < rows; ++i) {
          double s = 0.0;
          for (int j = k + 1; j < n; ++j) s += B(k, j) * B(i, j);
          s *= rbeta;
          for (int j = k + 1; j < n; ++j) B(i, j) -= s * B(k, j);
        }
      }
      e[k + 1] = ralpha;
    }
  }
  double anorm = 0.0;
  for (int k = 0; k < n; ++k) anorm = MaxKeepingNan(anorm, std::fabs(d[k]) + std::fabs(e[k]));

  // 2. V = G_0 G_1 ... from the right reflectors, accumulated backwards.
  auto V = [&](int i, int j) -> double& { return v[i * np + j]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) V(i, j) = i == j ? 1.0 : 0.0;
  for (int k = n - 2; k >= 0; --k) {
    if (rightBeta[k] == 0.0) continue;
    for (int j = k + 1; j < n; ++j) {
      double s = 0.0;
      for (int i = k + 1; i < n; ++i) s += B(k, i) * V(i, j);
      s *= rightBeta[k];
      for (int i = k + 1; i < n; ++i) V(i, j) -= s * B(k, i);
    }
  }

  // 3. U = H_0 H_1 ... applied to the first n columns of the identity.
  std::vector<double> q(static_cast<size_t>(rows) * n, 0.0);
  auto Q = [&](int i, int j) -> double& { return q[i * n + j]; };
  for (int j = 0; j < n; ++j) Q(j, j) = 1.0;
  for (int k = n - 1; k >= 0; --k) {
    if (leftBeta[k] == 0.0) continue;
    for (int j = k; j < n; ++j) {
      double s = 0.0;
      for (int i = k; i < rows; ++i) s += B(i, k) * Q(i, j);
      s *= leftBeta[k];
      for (int i = k; i < rows; ++i) Q(i, j) -= s * B(i, k);
    }
  }

  // 4. Diagonalise the bidiagonal matrix by implicitly shifted QR sweeps,
  // taking the singular values off from the bottom.
  const double tol = DBL_EPSILON * anorm;
  for (int k = n - 1; k >= 0; --k) {
    for (int sweep = 1; sweep <= 30; ++sweep) {
      // Split point l: e[l] negligible (the block l..k is unreduced), or
      // d[l - 1] negligible, in which case e[l] is rotated away first.
      int l = k;
      bool cancel = false;
      for (; l >= 0; --l) {
        if (l == 0 || std::fabs(e[l]) <= tol) break;
        if (std::fabs(d[l - 1]) <= tol) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // Row l - 1 holds only e[l]: chase it to the right with rotations of
        // rows (i, l - 1) against the diagonal.
        double f = e[l];
        e[l] = 0.0;
        for (int i = l; i <= k; ++i) {
          if (std::fabs(f) <= tol) break;
          double c = 1.0, s = 0.0;
          MakeRotation(d[i], f, c, s);
          d[i] = PYTHAG(d[i], f);
          RotateColumns(q.data(), rows, n, i, l - 1, c, s);
          if (i < k) {
            f = -s * e[i + 1];
            e[i + 1] = c * e[i + 1];
          }
        }
      }
      if (l == k) {
        if (d[k] < 0.0) {
          d[k] = -d[k];
          for (int i = 0; i < n; ++i) V(i, k) = -V(i, k);
        }
        break;
      }
      if (sweep == 30) ShowAndWaitForEnter("no convergence in svdcmp");

      // Wilkinson shift from the trailing 2 x 2 block of B^T B, computed on
      // values scaled by the block's largest entry to keep squares in range.
      double scale = 0.0;
      for (int i = l; i <= k; ++i) scale = MaxKeepingNan(scale, std::fabs(d[i]));
      for (int i = l + 1; i <= k; ++i) scale = MaxKeepingNan(scale, std::fabs(e[i]));
      if (scale == 0.0) scale = 1.0;
      const double dkm1 = d[k - 1] / scale;
      const double dk = d[k] / scale;
      const double ekm1 = k - 1 > l ? e[k - 1] / scale : 0.0;
      const double ek = e[k] / scale;
      const double t11 = dkm1 * dkm1 + ekm1 * ekm1;
      const double t12 = dkm1 * ek;
      const double t22 = dk * dk + ek * ek;
      double mu = t22;
      if (t12 != 0.0) {
        const double delta = 0.5 * (t11 - t22);
        const double root = PYTHAG(delta, t12);
        mu = t22 - t12 * t12 / (delta + (delta >= 0.0 ? root : -root));
      }
      double y = (d[l] / scale) * (d[l] / scale) - mu;
      double z = (d[l] / scale) * (e[l + 1] / scale);

      // Chase the bulge from the top of the block to its bottom.
      for (int i = l; i < k; ++i) {
        double c = 1.0, s = 0.0;
        MakeRotation(y, z, c, s);
        if (i > l) e[i] = PYTHAG(y, z);
        y = c * d[i] + s * e[i + 1];
        e[i + 1] = -s * d[i] + c * e[i + 1];
        z = s * d[i + 1];
        d[i + 1] = c * d[i + 1];
        RotateColumns(v, n, np, i, i + 1, c, s);

        MakeRotation(y, z, c, s);
        d[i] = PYTHAG(y, z);
        y = c * e[i + 1] + s * d[i + 1];
        d[i + 1] = -s * e[i + 1] + c * d[i + 1];
        if (i + 1 < k) {
          z = s * e[i + 2];
          e[i + 2] = c * e[i + 2];
        }
        RotateColumns(q.data(), rows, n, i, i + 1, c, s);
      }
      e[k] = y;
    }
  }

  for (int j = 0; j < n; ++j) w[j] = d[j];
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) u[i * np + j] = Q(i, j);
}

void SVBKSB(const double* u, const double* w, const double* v, int m, int n, int mp, int np,
            const double* b, double* x) {
  (void)mp;
  std::vector<double> tmp(static_cast<size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) {
    if (w[j] == 0.0) continue;
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += u[i * np + j] * b[i];
    tmp[j] = s / w[j];
  }
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += v[j * np + k] * tmp[k];
    x[j] = s;
  }
}

void SVDFIT(const float* x, const float* y, const float* sig, int ndata, float* a, int ma,
            double* u, double* v, double* w, int mp, int np, float& chisq,
            const LinearBasis& funcs) {
  // Singular values this far below the largest carry no information.
  const double kTolerance = static_cast<double>(1.0e-12f);
  std::vector<double> basis(static_cast<size_t>(ma), 0.0);
  std::vector<double> rhs(static_cast<size_t>(ndata), 0.0);
  for (int i = 0; i < ndata; ++i) {
    funcs(static_cast<double>(x[i]), basis.data(), ma);
    const double inv = 1.0 / static_cast<double>(sig[i]);
    for (int j = 0; j < ma; ++j) u[i * np + j] = basis[j] * inv;
    rhs[i] = static_cast<double>(y[i]) * inv;
  }
  SVDCMP(u, ndata, ma, mp, np, w, v);
  double wmax = 0.0;
  for (int j = 0; j < ma; ++j) wmax = std::max(wmax, w[j]);
  const double thresh = kTolerance * wmax;
  for (int j = 0; j < ma; ++j)
    if (w[j] < thresh) w[j] = 0.0;
  std::vector<double> coef(static_cast<size_t>(ma), 0.0);
  SVBKSB(u, w, v, ndata, ma, mp, np, rhs.data(), coef.data());
  for (int j = 0; j < ma; ++j) a[j] = static_cast<float>(coef[j]);

  chisq = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    funcs(static_cast<double>(x[i]), basis.data(), ma);
    double sum = 0.0;
    for (int j = 0; j < ma; ++j) sum += static_cast<double>(a[j]) * basis[j];
    const double r = (static_cast<double>(y[i]) - sum) / static_cast<double>(sig[i]);
    chisq = static_cast<float>(static_cast<double>(chisq) + r * r);
  }
}

}  // namespace master
