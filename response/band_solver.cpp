#include "response/band_solver.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace velmo {

namespace {

// 0.99999 as the single-precision value the bond test always used.
constexpr double kBondedAbove = static_cast<double>(0.99999f);
constexpr double kTinyPivot = 1e-300;

inline double& At(double* matrix, int N, int r, int c) { return matrix[(c - 1) * N + (r - 1)]; }

// Interface condition `kind` of interface i into top[1..8] (layer i in 1..4,
// layer i + 1 in 5..8), with growth factor e of the layer below.
void InterfaceRow(const WorkingLayerSystem& sys, int kind, int i, double e, double* top) {
  const double m = sys.transformVar;
  const double mD = m * sys.sysDepth[i];
  const double nu1 = sys.sysPoisson[i], e1 = sys.sysModulus[i];
  const double nu2 = sys.sysPoisson[i + 1], e2 = sys.sysModulus[i + 1];
  switch (kind) {
    case 1:  // vertical stress continuous
      top[1] = 1.0;
      top[2] = 1.0;
      top[3] = -(1.0 - 2.0 * nu1 - mD);
      top[4] = 1.0 - 2.0 * nu1 + mD;
      top[5] = -1.0;
      top[6] = -e;
      top[7] = 1.0 - 2.0 * nu2 - mD;
      top[8] = -e * (1.0 - 2.0 * nu2 + mD);
      break;
    case 2:  // shear stress continuous
      top[1] = 1.0;
      top[2] = -1.0;
      top[3] = 2.0 * nu1 + mD;
      top[4] = 2.0 * nu1 - mD;
      top[5] = -1.0;
      top[6] = e;
      top[7] = -(2.0 * nu2 + mD);
      top[8] = -e * (2.0 * nu2 - mD);
      break;
    case 3: {  // vertical displacement continuous
      const double r = ((1.0 + nu2) / (2.0 * e2)) / ((1.0 + nu1) / (2.0 * e1));
      top[1] = 1.0;
      top[2] = -1.0;
      top[3] = -(2.0 - 4.0 * nu1 - mD);
      top[4] = -(2.0 - 4.0 * nu1 + mD);
      top[5] = -r;
      top[6] = e * r;
      top[7] = r * (2.0 - 4.0 * nu2 - mD);
      top[8] = e * r * (2.0 - 4.0 * nu2 + mD);
      break;
    }
    case 4: {
      const double bond = sys.sysBond[i];
      if (bond > kBondedAbove) {  // radial displacement continuous
        const double f1 = 2.0 * (1.0 + nu1) / (2.0 * e1);
        const double f2 = 2.0 * (1.0 + nu2) / (2.0 * e2);
        top[1] = f1;
        top[2] = f1;
        top[3] = f1 * (1.0 + mD);
        top[4] = -f1 * (1.0 - mD);
        top[5] = -f2;
        top[6] = -e * f2;
        top[7] = -f2 * (1.0 + mD);
        top[8] = e * f2 * (1.0 - mD);
      } else {  // partial bond: bond x radial slip + (1 - bond) x shear of layer i
        const double g1 = 2.0 * bond * (1.0 + nu1) / (2.0 * e1);
        const double g2 = 2.0 * bond * (1.0 + nu2) / (2.0 * e2);
        const double k = (1.0 - bond) * m / sys.radius;
        top[1] = g1 + k;
        top[2] = g1 - k;
        top[3] = g1 * (1.0 + mD) + k * (2.0 * nu1 + mD);
        top[4] = k * (2.0 * nu1 - mD) - g1 * (1.0 - mD);
        top[5] = -g2;
        top[6] = -e * g2;
        top[7] = -g2 * (1.0 + mD);
        top[8] = e * g2 * (1.0 - mD);
      }
      break;
    }
  }
}

}  // namespace

void ROWCOEF(const WorkingLayerSystem& sys, int kind, int i, double* rowBuffer, int firstColumn,
             int lastColumn) {
  for (int c = firstColumn; c <= lastColumn; ++c) rowBuffer[c] = 0.0;
  const double m = sys.transformVar;
  double* top = rowBuffer + (4 * i - 4);  // top[1..4] layer i, top[5..8] layer i + 1

  if (kind >= 1 && kind <= 4) {
    if (!sys.scaledUnknowns) {
      InterfaceRow(sys, kind, i, sys.sysGrowth[i + 1], top);
    } else {
      // Unknowns e_i B_i, e_i D_i: the growth factor leaves the layer below
      // and divides the B and D terms of the layer above.
      InterfaceRow(sys, kind, i, 1.0, top);
      top[2] /= sys.sysGrowth[i];
      top[4] /= sys.sysGrowth[i];
    }
    return;
  }

  const double e1 = sys.scaledUnknowns ? 1.0 : sys.sysGrowth[1];
  const double nu1 = sys.sysPoisson[1];
  switch (kind) {
    case 5:  // unit normal stress at the surface
      top[1] = m;
      top[2] = m * e1;
      top[3] = -m * (1.0 - 2.0 * nu1);
      top[4] = m * e1 * (1.0 - 2.0 * nu1);
      break;
    case 6:  // no shear at the surface
      top[1] = 1.0;
      top[2] = -e1;
      top[3] = 2.0 * nu1;
      top[4] = 2.0 * nu1 * e1;
      break;
    case 7:  // bottom layer: no term growing with depth (A_n = 0)
      top[1] = 1.0;
      break;
    case 8:  // bottom layer: C_n = 0
      top[3] = 1.0;
      break;
  }
}

void SETROW(const WorkingLayerSystem& sys, int kind, int i, double* matrix, int N, int row) {
  double buffer[kMaxUnknowns + 9];
  const int first = 4 * i - 3;
  const int last = 4 * i + 4;
  ROWCOEF(sys, kind, i, buffer, first, last);
  const int end = row == N ? 4 * i : last;
  for (int c = first; c <= end && c <= N; ++c) At(matrix, N, row, c) = buffer[c];
}

void BANDWIDTH(const WorkingLayerSystem& sys, int* rowExtent, int* colExtent) {
  const int n = sys.nLayers;
  for (int b = 0; b <= n - 2; ++b) {
    for (int r = 4 * b + 1; r <= 4 * b + 4; ++r) {
      rowExtent[r] = 4 * b + 8;
      colExtent[r] = 4 * b + 6;
    }
  }
  for (int r = 4 * n - 3; r <= 4 * n; ++r) {
    rowExtent[r] = 4 * n;
    colExtent[r] = 4 * n;
  }
}

void BANDSOLVE(int N, double* rhs, double* matrix, int& status, const int* rowExtent,
               const int* colExtent, bool bandOnly) {
  for (int k = 1; k <= N - 1; ++k) {
    int q = k;
    double largest = std::fabs(At(matrix, N, k, k));
    for (int r = k + 1; r <= colExtent[k]; ++r) {
      const double v = std::fabs(At(matrix, N, r, k));
      if (v > largest) {
        largest = v;
        q = r;
      }
    }
    if (!(largest >= kTinyPivot)) {
      status = 1;
      return;
    }
    if (q != k) {
      for (int c = k; c <= rowExtent[q]; ++c) {
        const double swap = At(matrix, N, k, c);
        At(matrix, N, k, c) = At(matrix, N, q, c);
        At(matrix, N, q, c) = swap;
      }
      const double swap = rhs[k];
      rhs[k] = rhs[q];
      rhs[q] = swap;
    }
    // Row k is divided by its pivot in columns k+1..rowExtent(k); then row
    // r = k+1..colExtent(k) loses f_r = (r, k) times row k in its columns
    // k+1..rowExtent(r). Each entry gets its one update, after the entry of
    // row k in its column, so the entries may go column by column, as the
    // matrix is stored. The band of a row never ends before that of the row
    // above it, so the rows that reach column c are the last ones.
    const double pivot = At(matrix, N, k, k);
    rhs[k] /= pivot;
    const int lastRow = colExtent[k];
    const double* f = &At(matrix, N, 1, k) - 1;  // f[r] = (r, k)
    int first = k + 1;
    for (int c = k + 1; c <= rowExtent[lastRow]; ++c) {
      while (rowExtent[first] < c) ++first;
      if (c <= rowExtent[k]) At(matrix, N, k, c) /= pivot;
      const double fromPivotRow = At(matrix, N, k, c);
      double* column = &At(matrix, N, 1, c) - 1;  // column[r] = (r, c)
      for (int r = first; r <= lastRow; ++r) column[r] -= f[r] * fromPivotRow;
    }
    for (int r = k + 1; r <= lastRow; ++r) rhs[r] -= f[r] * rhs[k];
  }
  if (!(std::fabs(At(matrix, N, N, N)) >= kTinyPivot)) {
    status = 1;
    return;
  }
  rhs[N] /= At(matrix, N, N, N);
  // Entries of row k beyond its band are zero and would add nothing.
  for (int k = N - 1; k >= 1; --k) {
    const int end = bandOnly && rowExtent[k] < N ? rowExtent[k] : N;
    double value = rhs[k];
    for (int c = k + 1; c <= end; ++c) value -= At(matrix, N, k, c) * rhs[c];
    rhs[k] = value;
  }
  status = 0;
}

void CLEARBAND(int N, double* matrix, const int* rowExtent, const int* colExtent) {
  // Column c is read and written in rows first..colExtent(c): a row r takes
  // part from the first pivot column k with colExtent(k) >= r, and reaches
  // as far as rowExtent(colExtent(r)) through a row exchange. Both extents
  // grow with the row, so the first row of a column only moves down.
  int first = 1;
  for (int c = 1; c <= N; ++c) {
    while (first < N && rowExtent[colExtent[first]] < c) ++first;
    for (int r = first; r <= colExtent[c] && r <= N; ++r) At(matrix, N, r, c) = 0.0;
  }
}

void LAYERSYS(WorkingLayerSystem& sys, double m, double* solution, int N, double* matrix,
              const int* rowExtent, const int* colExtent, int& status, bool bandOnly) {
  sys.transformVar = m;
  const int n = sys.nLayers;
  if (bandOnly)
    CLEARBAND(N, matrix, rowExtent, colExtent);
  else
    for (int e = 0; e < N * N; ++e) matrix[e] = 0.0;
  for (int r = 1; r <= N; ++r) solution[r] = 0.0;
  solution[1] = 1.0;
  SETROW(sys, 5, 1, matrix, N, 1);
  SETROW(sys, 6, 1, matrix, N, 2);
  SETROW(sys, 7, n, matrix, N, N - 1);
  SETROW(sys, 8, n, matrix, N, N);
  for (int i = 1; i <= n - 1; ++i)
    for (int k = 1; k <= 4; ++k) SETROW(sys, k, i, matrix, N, 4 * i - 2 + k);
  BANDSOLVE(N, solution, matrix, status, rowExtent, colExtent, bandOnly);
}

}  // namespace velmo
