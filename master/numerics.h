// Small numerical library behind the compliance fits of the thermal cracking
// program: Levenberg-Marquardt nonlinear least squares in single precision
// (MRQMIN, MRQCOF, GAUSSJ) and linear least squares by singular value
// decomposition in double precision (SVDFIT, SVDCMP, SVBKSB, PYTHAG, FPOLY).
//
// Conventions: indices are 0-based; matrices are stored row by row with the
// row length given by the "physical" column dimension (nca, np, mp), so
// element (i, j) of U(mp x np) is u[i * np + j]. Every data point has weight 1
// in the Levenberg-Marquardt routines.
//
// Trouble (a singular system, a non-converging decomposition, a bad list of
// free parameters) never stops the run: the routine shows a line on the
// console, waits for Enter only when standard input is a terminal, and goes on
// with the numbers it has (they may be infinite or NaN after a zero pivot).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace master {

// Shows a numerical-routine message on the console (stdout, flushed) and waits
// for Enter when standard input is a terminal; returns at once otherwise, so a
// batch run with stdin closed or piped never hangs.
void ShowAndWaitForEnter(const std::string& text);

// Model function of a Levenberg-Marquardt fit: y(x; a) and dy/da(k), k < na.
using LmModel = std::function<void(float x, const float* a, float& y, float* dyda, int na)>;

// Working state that one Levenberg-Marquardt fit carries between its calls
// (trial parameters, gradient, step, the last accepted chi-square). One object
// per fit: the caller owns it, so the routine is reentrant.
struct MrqWork {
  std::vector<float> atry, beta, da;
  float ochisq = 0.0f;
};

// One Levenberg-Marquardt step on the points (x[i], y[i]), i < ndata.
// a[ma]: parameters (in/out); lista[ma]: its first mfit entries name the free
// parameters, the rest are completed by the routine on the first call;
// covar, alpha: nca x nca. alamda < 0 starts a fit (alamda becomes 0.001);
// alamda == 0 only solves with the current curvature matrix, leaving covar as
// its inverse and a unchanged. Otherwise a trial step is taken and kept when
// chi-square falls (alamda / 10), else refused (alamda * 10, chisq unchanged).
void MRQMIN(const float* x, const float* y, int ndata, float* a, int ma, int* lista, int mfit,
            float* covar, float* alpha, int nca, float& chisq, const LmModel& funcs, float& alamda,
            MrqWork& work);

// Curvature matrix alpha (nalp x nalp), gradient beta[mfit] and chi-square of
// the free parameters at a, every point with weight 1.
void MRQCOF(const float* x, const float* y, int ndata, const float* a, int ma, const int* lista,
            int mfit, float* alpha, float* beta, int nalp, float& chisq, const LmModel& funcs);

// Gauss-Jordan elimination with full pivoting: a (n x n in np x np) is
// replaced by its inverse, b (n x m in np x mp) by the solutions of a x = b.
// A pivot column met twice shows "Singular matrix", a zero pivot
// "Singular matrix."; both continue.
void GAUSSJ(float* a, int n, int np, float* b, int m, int mp);

// Basis of a linear least-squares fit: f[j], j < ma, at x.
using LinearBasis = std::function<void(double x, double* f, int ma)>;

// Linear least squares y ~ sum a[j] f_j(x) by singular value decomposition.
// sig: point errors (1.0 from every caller). u (mp x np), v (np x np), w[np]
// receive the decomposition of the design matrix; singular values below
// 1e-12 (single-precision constant) times the largest are zeroed, so a
// basis column that is all zeros gets coefficient 0.
void SVDFIT(const float* x, const float* y, const float* sig, int ndata, float* a, int ma,
            double* u, double* v, double* w, int mp, int np, float& chisq,
            const LinearBasis& funcs);

// Singular value decomposition A = U diag(w) V^T by Householder
// bidiagonalisation and implicitly shifted QR (Golub-Reinsch). u holds A
// (m x n) on entry and U (m x n) on return; w[n] >= 0, unsorted; v (n x n).
// At most 30 QR sweeps per singular value ("no convergence in svdcmp").
void SVDCMP(double* u, int m, int n, int mp, int np, double* w, double* v);

// x = V diag(1/w) U^T b, skipping zero singular values.
void SVBKSB(const double* u, const double* w, const double* v, int m, int n, int mp, int np,
            const double* b, double* x);

// sqrt(a^2 + b^2) without destructive overflow or underflow; 0 for (0, 0).
double PYTHAG(double a, double b);

// Polynomial basis: f[0] = 1, f[j] = f[j - 1] * x.
void FPOLY(double x, double* f, int n);

}  // namespace master
