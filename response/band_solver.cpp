#include "response/band_solver.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "response/vector_lanes.h"

namespace velmo {

namespace {

// 0.99999 as the single-precision value the bond test always used.
constexpr double kBondedAbove = static_cast<double>(0.99999f);
constexpr double kTinyPivot = 1e-300;

inline double& At(double* matrix, int N, int r, int c) { return matrix[(c - 1) * N + (r - 1)]; }

// What differs between the systems of one layer geometry: the transform
// value m, the growth factors e_i (as sysGrowth), the unknowns, and the
// decay of the normalised waves (LAYERSYS; null: none).
struct NodeValues {
  double m;
  const double* growth;
  bool scaledUnknowns;
  const double* waveDecay;
};

NodeValues ValuesOf(const WorkingLayerSystem& sys, const double* waveDecay = nullptr) {
  return {sys.transformVar, sys.sysGrowth, sys.scaledUnknowns, waveDecay};
}

// The four conditions of interface i at transform value m, with e the
// growth factor of layer i + 1 (or 1), in the order of their rows (vertical
// stress, shear stress, vertical displacement, then radial displacement or
// partial bond), into row[0..3][0..7]: layer i in columns 0..3, layer i + 1
// in 4..7; a null row is skipped. Value as Splat.
template <class Value>
[[gnu::always_inline]] inline void InterfaceConditions(const InterfaceTerms& t, const Value& m,
                                                       const Value& e, Value* const row[4]) {
  const Value one = Splat<Value>(1.0);
  const Value mD = m * t.depth;
  if (Value* out = row[0]) {  // vertical stress continuous
    out[0] = one;
    out[1] = one;
    out[2] = -(t.oneLessTwoNu1 - mD);
    out[3] = t.oneLessTwoNu1 + mD;
    out[4] = -one;
    out[5] = -e;
    out[6] = t.oneLessTwoNu2 - mD;
    out[7] = -e * (t.oneLessTwoNu2 + mD);
  }
  if (Value* out = row[1]) {  // shear stress continuous
    out[0] = one;
    out[1] = -one;
    out[2] = t.twoNu1 + mD;
    out[3] = t.twoNu1 - mD;
    out[4] = -one;
    out[5] = e;
    out[6] = -(t.twoNu2 + mD);
    out[7] = -e * (t.twoNu2 - mD);
  }
  if (Value* out = row[2]) {  // vertical displacement continuous
    const double r = t.r;
    out[0] = one;
    out[1] = -one;
    out[2] = -(t.twoLessFourNu1 - mD);
    out[3] = -(t.twoLessFourNu1 + mD);
    out[4] = Splat<Value>(-r);
    out[5] = e * r;
    out[6] = r * (t.twoLessFourNu2 - mD);
    out[7] = e * r * (t.twoLessFourNu2 + mD);
  }
  if (Value* out = row[3]; out && t.bonded) {  // radial displacement continuous
    const double f1 = t.f1, f2 = t.f2;
    out[0] = Splat<Value>(f1);
    out[1] = Splat<Value>(f1);
    out[2] = f1 * (1.0 + mD);
    out[3] = -f1 * (1.0 - mD);
    out[4] = Splat<Value>(-f2);
    out[5] = -e * f2;
    out[6] = -f2 * (1.0 + mD);
    out[7] = e * f2 * (1.0 - mD);
  } else if (out) {  // partial bond: bond x radial slip + (1 - bond) x shear of layer i
    const double g1 = t.g1, g2 = t.g2;
    const Value k = t.slip * m / t.radius;
    out[0] = g1 + k;
    out[1] = g1 - k;
    out[2] = g1 * (1.0 + mD) + k * (t.twoNu1 + mD);
    out[3] = k * (t.twoNu1 - mD) - g1 * (1.0 - mD);
    out[4] = Splat<Value>(-g2);
    out[5] = -e * g2;
    out[6] = -g2 * (1.0 + mD);
    out[7] = e * g2 * (1.0 - mD);
  }
}

// The four conditions of interface i for the values v (InterfaceConditions).
// With scaledUnknowns the unknowns are e_i B_i and e_i D_i: the growth
// factor leaves the layer below and divides the B and D terms of the layer
// above.
void InterfaceRows(const InterfaceTerms& t, const NodeValues& v, int i, double* const row[4]) {
  InterfaceConditions<double>(t, v.m, v.scaledUnknowns ? 1.0 : v.growth[i + 1], row);
  if (v.scaledUnknowns) {
    for (int kind = 0; kind < 4; ++kind) {
      if (!row[kind]) continue;
      row[kind][1] /= v.growth[i];
      row[kind][3] /= v.growth[i];
    }
  }
}

// Condition `kind` of interface or layer i (1..4 interface i, 5..6 the
// surface, 7..8 the bottom layer) into out[0..7], the columns 4i-3 .. 4i+4;
// the columns a condition does not hold are +0.
void ConditionRow(const WorkingLayerSystem& sys, const NodeValues& v, int kind, int i, double* out) {
  if (kind >= 1 && kind <= 4) {
    double* row[4] = {nullptr, nullptr, nullptr, nullptr};
    row[kind - 1] = out;
    InterfaceRows(TermsOfInterface(sys, i), v, i, row);
    return;
  }
  for (int c = 0; c < 8; ++c) out[c] = 0.0;
  const double m = v.m;
  const double e1 = v.scaledUnknowns ? 1.0 : v.growth[1];
  const double nu1 = sys.sysPoisson[1];
  switch (kind) {
    case 5:  // unit normal stress at the surface
      out[0] = m;
      out[1] = m * e1;
      out[2] = -m * (1.0 - 2.0 * nu1);
      out[3] = m * e1 * (1.0 - 2.0 * nu1);
      break;
    case 6:  // no shear at the surface
      out[0] = 1.0;
      out[1] = -e1;
      out[2] = 2.0 * nu1;
      out[3] = 2.0 * nu1 * e1;
      break;
    case 7:  // bottom layer: no term growing with depth (A_n = 0)
      out[0] = 1.0;
      break;
    case 8:  // bottom layer: C_n = 0
      out[2] = 1.0;
      break;
  }
}

// The waves of the normalised system (waveDecay, see LAYERSYS) that cross
// a layer to reach condition `kind` of interface or layer i: its columns
// row[0..7] (4i-3 .. 4i+4) times their decay.
void DecayWaves(int kind, int i, const double* waveDecay, double* row) {
  if (kind >= 1 && kind <= 4) {
    row[1] *= waveDecay[i];
    row[3] *= waveDecay[i];
    row[4] *= waveDecay[i + 1];
    row[6] *= waveDecay[i + 1];
  } else if (kind == 5 || kind == 6) {
    row[0] *= waveDecay[1];
    row[2] *= waveDecay[1];
  }
}

// ROWCOEF for the values v.
void RowCoefficients(const WorkingLayerSystem& sys, const NodeValues& v, int kind, int i,
                     double* rowBuffer, int firstColumn, int lastColumn) {
  for (int c = firstColumn; c <= lastColumn; ++c) rowBuffer[c] = 0.0;
  double row[8];
  ConditionRow(sys, v, kind, i, row);
  double* top = rowBuffer + (4 * i - 4);  // top[1..4] layer i, top[5..8] layer i + 1
  if (kind >= 1 && kind <= 4) {
    for (int c = 0; c < 8; ++c) top[c + 1] = row[c];
  } else if (kind == 5 || kind == 6) {
    for (int c = 0; c < 4; ++c) top[c + 1] = row[c];
  } else if (kind == 7) {
    top[1] = row[0];
  } else if (kind == 8) {
    top[3] = row[2];
  }
}

// Condition kind of layer or interface i into row `row` of the whole matrix
// (SETROW), its waves decayed where v has a decay.
void PlaceRow(const WorkingLayerSystem& sys, const NodeValues& v, int kind, int i, double* matrix,
              int N, int row) {
  double buffer[kMaxUnknowns + 9];
  const int first = 4 * i - 3;
  const int last = 4 * i + 4;
  RowCoefficients(sys, v, kind, i, buffer, first, last);
  if (v.waveDecay) DecayWaves(kind, i, v.waveDecay, buffer + first);
  const int end = row == N ? 4 * i : last;
  for (int c = first; c <= end && c <= N; ++c) At(matrix, N, row, c) = buffer[c];
}

// ---- The elimination shaped to the block structure of the layer system.
//
// Interface i couples the 8 unknowns of layers i and i + 1 in rows 4i-1 ..
// 4i+2; the surface rows hold layer 1 only, the bottom rows layer n only.
// So pivot column k of block b (columns 4b+1 .. 4b+4) finds its candidate
// rows in 4b+1 .. 4b+6, and these hold nothing right of column 4b+8, with
// fill-in and row exchanges: block b is eliminated in a window of 6 rows by
// the 8 columns 4b+1 .. 4b+8. Four rows come out final; the other two pass
// to the next block, whose first 4 columns are their last 4.
//
// Every entry of a window receives the operations the band elimination
// gives it, in the same order, so the bits are the same. The band form also
// updates the two passing rows in columns 4b+9 .. 4b+12, where they and the
// pivot row hold +0; with a finite multiplier f these stay +0 (0 - f x 0).
// A multiplier that is not finite would leave NaN there instead, so then the
// band form is used.

constexpr int kWindowColumns = 8;
constexpr int kWindowRows = 6;
constexpr int kRhs = kWindowColumns;  // where a window row keeps its right-hand side

// A window row: the 8 columns from its block's first, the right-hand side
// and a spare entry. A pivot step works on pairs of doubles from the first
// live column (right of the pivot) to the right-hand side, taking the spare
// entry along where their count is odd; the spare is never read.
struct alignas(16) WindowRow {
  double v[10];
};
typedef double Pair __attribute__((vector_size(16)));
typedef double LoosePair __attribute__((vector_size(16), aligned(8)));  // on any double

// The pairs of pivot step s: from entry s + 1 through the right-hand side.
inline LoosePair* LivePairs(WindowRow* row, int s) {
  return reinterpret_cast<LoosePair*>(row->v + s + 1);
}
inline constexpr int LivePairCount(int s) { return (kRhs + 2 - (s + 1)) / 2; }

// One system's elimination block by block: every row of it, made as its
// block opens, the window, and the pivot row of each column.
struct BlockElimination {
  NodeValues values;
  double* solution = nullptr;
  int status = 0;          // 1: a pivot below 1e-300
  bool declined = false;   // a multiplier not finite: the band form takes over
  WindowRow pool[kMaxUnknowns];
  WindowRow* pivotRow[kMaxUnknowns + 1];  // of column k, from its block's first column
  WindowRow* rows[kWindowRows];
  WindowRow* next = pool;
  bool Stopped() const { return declined || status != 0; }
};

// Pivot step s on the window rows[0 .. kRows-1]: pivot search in column s,
// row exchange, unit pivot, elimination of the rows below. pivotRows[s]
// receives the pivot row. False, with status 1, when the largest candidate
// pivot is below 1e-300; multipliers turns NaN once a multiplier is not
// finite.
template <int kRows>
[[gnu::always_inline]] inline bool PivotStep(int s, WindowRow** rows, WindowRow** pivotRows,
                                             int& status, double& multipliers) {
  int q = s;
  double largest = std::fabs(rows[s]->v[s]);
  for (int r = s + 1; r < kRows; ++r) {
    const double v = std::fabs(rows[r]->v[s]);
    const bool larger = v > largest;  // selected without a branch
    q = larger ? r : q;
    largest = larger ? v : largest;
  }
  if (!(largest >= kTinyPivot)) {
    status = 1;
    return false;
  }
  std::swap(rows[s], rows[q]);
  pivotRows[s] = rows[s];
  LoosePair* pivotRow = LivePairs(rows[s], s);
  const double pivot = rows[s]->v[s];
  const Pair pivots = {pivot, pivot};
  const int pairs = LivePairCount(s);
  for (int e = 0; e < pairs; ++e) pivotRow[e] /= pivots;
  for (int r = s + 1; r < kRows; ++r) {
    const double f = rows[r]->v[s];
    multipliers += f * 0.0;
    const Pair fs = {f, f};
    LoosePair* target = LivePairs(rows[r], s);
    for (int e = 0; e < pairs; ++e) target[e] -= fs * pivotRow[e];
  }
  return true;
}

// Pivot steps 0 .. kSteps-1 on the window (its columns from firstColumn);
// then the system declines if a multiplier was not finite.
template <int kRows, int kSteps>
void EliminateWindow(BlockElimination& e, int firstColumn) {
  double multipliers = 0.0;
#pragma GCC unroll 4
  for (int s = 0; s < kSteps; ++s)
    if (!PivotStep<kRows>(s, e.rows, e.pivotRow + firstColumn, e.status, multipliers)) return;
  if (std::isnan(multipliers)) e.declined = true;
}

// Rows 4 and 5 of a finished block become rows 0 and 1 of the next: their
// columns 4..7 move to 0..3, and 4..7 of the next block start at +0.
void PassRowsOn(WindowRow** rows) {
  std::swap(rows[0], rows[4]);
  std::swap(rows[1], rows[5]);
  for (int e = 0; e < 2; ++e) {
    double* row = rows[e]->v;
    for (int c = 0; c < 4; ++c) row[c] = row[c + 4];
    for (int c = 4; c < kWindowColumns; ++c) row[c] = 0.0;
  }
}

// A new row of the window for condition `kind` (5..8) of layer i.
WindowRow* ConditionWindowRow(const WorkingLayerSystem& sys, const NodeValues& v, int kind, int i,
                              double rhs, WindowRow*& next) {
  WindowRow* row = next++;
  ConditionRow(sys, v, kind, i, row->v);
  if (v.waveDecay) DecayWaves(kind, i, v.waveDecay, row->v);
  row->v[kRhs] = rhs;
  row->v[kRhs + 1] = 0.0;
  return row;
}

// The four new rows of the window for interface i, into rows[2..5].
void InterfaceWindowRows(const InterfaceTerms& t, const NodeValues& v, int i, WindowRow** rows,
                         WindowRow*& next) {
  double* out[4];
  for (int kind = 0; kind < 4; ++kind) {
    WindowRow* row = next++;
    row->v[kRhs] = 0.0;
    row->v[kRhs + 1] = 0.0;
    rows[2 + kind] = row;
    out[kind] = row->v;
  }
  InterfaceRows(t, v, i, out);
  if (v.waveDecay)
    for (int kind = 0; kind < 4; ++kind) DecayWaves(kind + 1, i, v.waveDecay, out[kind]);
}

// Back substitution over each pivot row's window, columns in increasing
// order: the last block's own columns, then block by block its 8 columns.
// Value is a double, or lanes of them; G systems (or groups of lanes) side
// by side, system g with pivotRow[g] and solution[g].
template <int G, class Row, class Value>
[[gnu::always_inline]] inline void BackSubstitute(Row* const* const* pivotRow,
                                                  Value* const* solution, int N) {
  for (int k = N - 1; k > N - 4; --k)
    for (int g = 0; g < G; ++g) {
      const Value* row = pivotRow[g][k]->v;  // column c at row[c - (N - 3)]
      Value value = row[kRhs];
      for (int c = k + 1; c <= N; ++c) value -= row[c - (N - 3)] * solution[g][c];
      solution[g][k] = value;
    }
  for (int first = N - 7; first >= 1; first -= 4) {
#pragma GCC unroll 4
    for (int position = 3; position >= 0; --position)
      for (int g = 0; g < G; ++g) {
        const Value* row = pivotRow[g][first + position]->v;  // column first + c at row[c]
        Value value = row[kRhs];
        for (int c = position + 1; c < kWindowColumns; ++c)
          value -= row[c] * solution[g][first + c];
        solution[g][first + position] = value;
      }
  }
}

// The system block by block.
void SolveByBlocks(const WorkingLayerSystem& sys, BlockElimination& e) {
  const int n = sys.nLayers;
  const int N = 4 * n;
  // Block 0 opens with the two surface rows (right-hand side 1 in row 1).
  e.rows[0] = ConditionWindowRow(sys, e.values, 5, 1, 1.0, e.next);
  e.rows[1] = ConditionWindowRow(sys, e.values, 6, 1, 0.0, e.next);
  for (int b = 0; b <= n - 2; ++b) {
    InterfaceWindowRows(TermsOfInterface(sys, b + 1), e.values, b + 1, e.rows, e.next);
    EliminateWindow<kWindowRows, 4>(e, 4 * b + 1);
    if (e.Stopped()) return;
    PassRowsOn(e.rows);
  }
  // The last block: the two passed rows and the bottom conditions, 4 by 4.
  e.rows[2] = ConditionWindowRow(sys, e.values, 7, n, 0.0, e.next);
  e.rows[3] = ConditionWindowRow(sys, e.values, 8, n, 0.0, e.next);
  EliminateWindow<4, 3>(e, N - 3);
  if (e.Stopped()) return;
  const double* last = e.rows[3]->v;
  if (!(std::fabs(last[3]) >= kTinyPivot)) {
    e.status = 1;
    return;
  }
  e.solution[N] = last[kRhs] / last[3];
  WindowRow* const* const pivotRows[1] = {e.pivotRow};
  double* const solutions[1] = {e.solution};
  BackSubstitute<1>(pivotRows, solutions, N);
}

// ---- Several systems of one geometry side by side, one per lane of a
// vector (the transform values of neighbouring nodes of a walk). Each lane
// does what the block elimination above does for its system, operation for
// operation; only what every lane shares (the row pointers, the loops) is
// done once. Neighbouring nodes nearly always choose the same pivot rows, so
// rows are exchanged as pointers; where the lanes differ, the entries are
// exchanged lane by lane.

template <class V>
struct LaneRow {
  Lanes<V> v[kWindowColumns + 1];  // 8 columns from its block's first, then the right-hand side
};

// BlockElimination for the systems in lanes: the transform value and growth
// factors of each, and lane by lane the pivot status and the decline.
template <class V>
struct LaneElimination {
  Lanes<V> m;
  const double* growth[kVectorLanes];
  const double* decay[kVectorLanes];  // all null, or none (waveDecay)
  LaneMaskOf<V> failed;    // a pivot below 1e-300 (status 1)
  LaneMaskOf<V> declined;  // a multiplier not finite, before any failed pivot
  LaneRow<V> pool[kMaxUnknowns];
  LaneRow<V>* pivotRow[kMaxUnknowns + 1];  // of column k, from its block's first column
  LaneRow<V>* rows[kWindowRows];
  LaneRow<V>* next = pool;

  // Growth factor e_i (i < n) of every lane.
  Lanes<V> Growth(int i) const {
    double e[kVectorLanes];
    for (int k = 0; k < kVectorLanes; ++k) e[k] = growth[k][i];
    return LoadLanes<V>(e);
  }
  // Decay exp(-m h_i) (i <= n) of every lane.
  Lanes<V> Decay(int i) const {
    double d[kVectorLanes];
    for (int k = 0; k < kVectorLanes; ++k) d[k] = decay[k][i];
    return LoadLanes<V>(d);
  }
  LaneRow<V>* NewRow(const Lanes<V>& rhs) {
    LaneRow<V>* row = next++;
    row->v[kRhs] = rhs;
    return row;
  }
};

// The surface rows (ConditionRow kinds 5 and 6) of every lane.
template <class V>
[[gnu::always_inline]] inline void LaneSurfaceRows(double nu1, const Lanes<V>& m,
                                                   const Lanes<V>& e1, LaneRow<V>* stress,
                                                   LaneRow<V>* shear) {
  const Lanes<V> zero = Splat<Lanes<V>>(0.0);
  for (int c = 4; c < kWindowColumns; ++c) stress->v[c] = shear->v[c] = zero;
  stress->v[0] = m;
  stress->v[1] = m * e1;
  stress->v[2] = -m * (1.0 - 2.0 * nu1);
  stress->v[3] = m * e1 * (1.0 - 2.0 * nu1);
  shear->v[0] = Splat<Lanes<V>>(1.0);
  shear->v[1] = -e1;
  shear->v[2] = Splat<Lanes<V>>(2.0 * nu1);
  shear->v[3] = 2.0 * nu1 * e1;
}

// A bottom row (ConditionRow kinds 7 and 8): 1 in column `column`.
template <class V>
[[gnu::always_inline]] inline void LaneBottomRow(int column, LaneRow<V>* row) {
  for (int c = 0; c < kWindowColumns; ++c) row->v[c] = Splat<Lanes<V>>(c == column ? 1.0 : 0.0);
}

// PivotStep for every lane. A lane whose pivot fails goes on with values
// nobody reads; `failed` keeps the first stop of each lane.
template <int kRows, class V>
[[gnu::always_inline]] inline void LanePivotStep(int s, LaneElimination<V>& e,
                                                 LaneRow<V>** pivotRows, Lanes<V>& multipliers) {
  LaneRow<V>** rows = e.rows;
  Lanes<V> largest = Magnitude(rows[s]->v[s]);
  Lanes<V> q = Splat<Lanes<V>>(s);
  for (int r = s + 1; r < kRows; ++r) {
    const Lanes<V> v = Magnitude(rows[r]->v[s]);
    const LaneMaskOf<V> larger = v > largest;
    q = Select(larger, Splat<Lanes<V>>(r), q);
    largest = Select(larger, v, largest);
  }
  e.failed |= ~(largest >= kTinyPivot) & ~e.declined;
  const bool oneChoice = !AnyLane(~(q == Splat<Lanes<V>>(q[0])));
  if (oneChoice) {
    std::swap(rows[s], rows[static_cast<int>(q[0])]);
  } else {
    // Columns left of s hold spent multipliers, which nothing reads again.
    for (int r = s + 1; r < kRows; ++r) {
      const LaneMaskOf<V> take = q == static_cast<double>(r);
      for (int c = s; c <= kRhs; ++c) {
        const Lanes<V> a = rows[s]->v[c], b = rows[r]->v[c];
        rows[s]->v[c] = Select(take, b, a);
        rows[r]->v[c] = Select(take, a, b);
      }
    }
  }
  pivotRows[s] = rows[s];
  Lanes<V>* pivotRow = rows[s]->v;
  const Lanes<V> pivot = pivotRow[s];
  for (int c = s + 1; c <= kRhs; ++c) pivotRow[c] /= pivot;
  for (int r = s + 1; r < kRows; ++r) {
    Lanes<V>* target = rows[r]->v;
    const Lanes<V> f = target[s];
    multipliers += f * 0.0;
    for (int c = s + 1; c <= kRhs; ++c) target[c] -= f * pivotRow[c];
  }
}

// Pivot steps 0 .. kSteps-1 of the windows of G groups of lanes, step by
// step one group after the other (so the processor overlaps one group's
// waits with the other's work); then a lane still running whose multipliers
// were not all finite declines.
template <int kRows, int kSteps, int G, class V>
[[gnu::always_inline]] inline void EliminateLaneWindows(LaneElimination<V>* e, int firstColumn) {
  Lanes<V> multipliers[G];
  for (int g = 0; g < G; ++g) multipliers[g] = Splat<Lanes<V>>(0.0);
#pragma GCC unroll 4
  for (int s = 0; s < kSteps; ++s)
    for (int g = 0; g < G; ++g)
      LanePivotStep<kRows>(s, e[g], e[g].pivotRow + firstColumn, multipliers[g]);
  for (int g = 0; g < G; ++g)
    e[g].declined |= (multipliers[g] != multipliers[g]) & ~e[g].failed;
}

// SolveByBlocks for the systems in G groups of lanes, kept in vectors V:
// system 4 g + l in lane l of group g; lanes beyond out.count repeat
// system 0.
template <class V, int G>
[[gnu::always_inline]] inline void SolveInLanes(const WorkingLayerSystem& sys,
                                                const LayerTerms& layerTerms, LaneSystems& out) {
  const int n = sys.nLayers;
  const int N = 4 * n;
  LaneElimination<V> e[G];
  const Lanes<V> zero = Splat<Lanes<V>>(0.0);
  const bool decaying = out.decay[0] != nullptr;
  for (int g = 0; g < G; ++g) {
    double m[kVectorLanes];
    for (int l = 0; l < kVectorLanes; ++l) {
      const int k = kVectorLanes * g + l;
      const int from = k < out.count ? k : 0;
      m[l] = out.m[from];
      e[g].growth[l] = out.growth[from];
      e[g].decay[l] = out.decay[from];
    }
    e[g].m = LoadLanes<V>(m);
    e[g].failed = e[g].declined = MaskWhere<V>([](int) { return false; });
    e[g].rows[0] = e[g].NewRow(Splat<Lanes<V>>(1.0));
    e[g].rows[1] = e[g].NewRow(zero);
    LaneSurfaceRows(sys.sysPoisson[1], e[g].m, e[g].Growth(1), e[g].rows[0], e[g].rows[1]);
    if (decaying) {
      // DecayWaves of the surface rows.
      const Lanes<V> d1 = e[g].Decay(1);
      for (int r = 0; r < 2; ++r) {
        e[g].rows[r]->v[0] *= d1;
        e[g].rows[r]->v[2] *= d1;
      }
    }
  }
  for (int b = 0; b <= n - 2; ++b) {
    const InterfaceTerms& terms = layerTerms.interface[b + 1];
    for (int g = 0; g < G; ++g) {
      for (int r = 2; r < kWindowRows; ++r) e[g].rows[r] = e[g].NewRow(zero);
      Lanes<V>* const rows[4] = {e[g].rows[2]->v, e[g].rows[3]->v, e[g].rows[4]->v,
                                 e[g].rows[5]->v};
      InterfaceConditions<Lanes<V>>(terms, e[g].m,
                                    b + 2 < n ? e[g].Growth(b + 2) : Splat<Lanes<V>>(1.0), rows);
      if (decaying) {
        // DecayWaves of the rows of interface b + 1.
        const Lanes<V> above = e[g].Decay(b + 1), below = e[g].Decay(b + 2);
        for (int r = 0; r < 4; ++r) {
          rows[r][1] *= above;
          rows[r][3] *= above;
          rows[r][4] *= below;
          rows[r][6] *= below;
        }
      }
    }
    EliminateLaneWindows<kWindowRows, 4, G>(e, 4 * b + 1);
    for (int g = 0; g < G; ++g) {
      // Rows 4 and 5 pass on to the next block (PassRowsOn).
      std::swap(e[g].rows[0], e[g].rows[4]);
      std::swap(e[g].rows[1], e[g].rows[5]);
      for (int r = 0; r < 2; ++r) {
        Lanes<V>* row = e[g].rows[r]->v;
        for (int c = 0; c < 4; ++c) row[c] = row[c + 4];
        for (int c = 4; c < kWindowColumns; ++c) row[c] = zero;
      }
    }
  }
  for (int g = 0; g < G; ++g) {
    e[g].rows[2] = e[g].NewRow(zero);
    e[g].rows[3] = e[g].NewRow(zero);
    LaneBottomRow(0, e[g].rows[2]);
    LaneBottomRow(2, e[g].rows[3]);
  }
  EliminateLaneWindows<4, 3, G>(e, N - 3);

  Lanes<V> solution[G][kMaxUnknowns + 1];
  LaneRow<V>* const* pivotRows[G];
  Lanes<V>* solutions[G];
  for (int g = 0; g < G; ++g) {
    const Lanes<V>* last = e[g].rows[3]->v;
    e[g].failed |= ~(Magnitude(last[3]) >= kTinyPivot) & ~e[g].declined;
    solution[g][N] = last[kRhs] / last[3];
    pivotRows[g] = e[g].pivotRow;
    solutions[g] = solution[g];
  }
  BackSubstitute<G>(pivotRows, solutions, N);
  for (int g = 0; g < G; ++g) {
    Lanes<V> finite = zero;
    for (int r = 1; r <= N; ++r) {
      finite += solution[g][r] * 0.0;
      StoreLanes(solution[g][r], out.solution[r] + kVectorLanes * g);
    }
    for (int l = 0; l < kVectorLanes; ++l) {
      const int k = kVectorLanes * g + l;
      out.status[k] = e[g].failed[l] ? 1 : 0;
      out.solved[k] = !e[g].declined[l];
      out.finite[k] = finite[l] == 0.0;
    }
  }
}

// One group of four lanes, or two side by side for more systems.
template <class V>
[[gnu::always_inline]] inline void SolveInGroups(const WorkingLayerSystem& sys,
                                                 const LayerTerms& layerTerms, LaneSystems& out) {
  if (out.count > kVectorLanes)
    SolveInLanes<V, 2>(sys, layerTerms, out);
  else
    SolveInLanes<V, 1>(sys, layerTerms, out);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void SolveInWideLanes(const WorkingLayerSystem& sys,
                                               const LayerTerms& layerTerms, LaneSystems& out) {
  SolveInGroups<WideVector>(sys, layerTerms, out);
}
#endif

}  // namespace

InterfaceTerms TermsOfInterface(const WorkingLayerSystem& sys, int i) {
  const double nu1 = sys.sysPoisson[i], e1 = sys.sysModulus[i];
  const double nu2 = sys.sysPoisson[i + 1], e2 = sys.sysModulus[i + 1];
  const double bond = sys.sysBond[i];
  InterfaceTerms t;
  t.oneLessTwoNu1 = 1.0 - 2.0 * nu1;
  t.oneLessTwoNu2 = 1.0 - 2.0 * nu2;
  t.twoNu1 = 2.0 * nu1;
  t.twoNu2 = 2.0 * nu2;
  t.twoLessFourNu1 = 2.0 - 4.0 * nu1;
  t.twoLessFourNu2 = 2.0 - 4.0 * nu2;
  t.r = ((1.0 + nu2) / (2.0 * e2)) / ((1.0 + nu1) / (2.0 * e1));
  t.bonded = bond > kBondedAbove;
  if (t.bonded) {
    t.f1 = 2.0 * (1.0 + nu1) / (2.0 * e1);
    t.f2 = 2.0 * (1.0 + nu2) / (2.0 * e2);
  } else {
    t.g1 = 2.0 * bond * (1.0 + nu1) / (2.0 * e1);
    t.g2 = 2.0 * bond * (1.0 + nu2) / (2.0 * e2);
    t.slip = 1.0 - bond;
  }
  t.depth = sys.sysDepth[i];
  t.radius = sys.radius;
  return t;
}

void FormLayerTerms(const WorkingLayerSystem& sys, LayerTerms& terms) {
  for (int i = 1; i <= sys.nLayers - 1; ++i) terms.interface[i] = TermsOfInterface(sys, i);
}

void ROWCOEF(const WorkingLayerSystem& sys, int kind, int i, double* rowBuffer, int firstColumn,
             int lastColumn) {
  RowCoefficients(sys, ValuesOf(sys), kind, i, rowBuffer, firstColumn, lastColumn);
}

void SETROW(const WorkingLayerSystem& sys, int kind, int i, double* matrix, int N, int row) {
  PlaceRow(sys, ValuesOf(sys), kind, i, matrix, N, row);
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

bool SolveLayerSystemByBlocks(WorkingLayerSystem& sys, double m, double* solution, int& status,
                              const double* waveDecay) {
  sys.transformVar = m;
  const int n = sys.nLayers;
  if (n < 2 || n > kMaxSystemLayers) return false;
  BlockElimination e;
  e.values = ValuesOf(sys, waveDecay);
  e.solution = solution;
  SolveByBlocks(sys, e);
  status = e.status;
  return !e.declined;
}

void LAYERSYS(WorkingLayerSystem& sys, double m, BandSystem& band, int N, int& status,
              bool bandOnly, const double* waveDecay) {
  double* solution = band.solution;
  if (bandOnly && N == 4 * sys.nLayers &&
      SolveLayerSystemByBlocks(sys, m, solution, status, waveDecay))
    return;
  sys.transformVar = m;
  const int n = sys.nLayers;
  double* matrix = band.Matrix();
  if (bandOnly)
    CLEARBAND(N, matrix, band.rowExtent, band.colExtent);
  else
    for (int e = 0; e < N * N; ++e) matrix[e] = 0.0;
  for (int r = 1; r <= N; ++r) solution[r] = 0.0;
  solution[1] = 1.0;
  const NodeValues v = ValuesOf(sys, waveDecay);
  PlaceRow(sys, v, 5, 1, matrix, N, 1);
  PlaceRow(sys, v, 6, 1, matrix, N, 2);
  PlaceRow(sys, v, 7, n, matrix, N, N - 1);
  PlaceRow(sys, v, 8, n, matrix, N, N);
  for (int i = 1; i <= n - 1; ++i)
    for (int k = 1; k <= 4; ++k) PlaceRow(sys, v, k, i, matrix, N, 4 * i - 2 + k);
  BANDSOLVE(N, solution, matrix, status, band.rowExtent, band.colExtent, bandOnly);
}

}  // namespace velmo

namespace velmo {

void SolveLayerSystemsInLanes(const WorkingLayerSystem& sys, const LayerTerms& layerTerms,
                              LaneSystems& systems, bool wideVectors) {
  const int n = sys.nLayers;
  if (n < 2 || n > kMaxSystemLayers) {
    for (int k = 0; k < kSystemLanes; ++k) systems.solved[k] = false;
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  if (wideVectors && WideVectorsAvailable()) {
    SolveInWideLanes(sys, layerTerms, systems);
    return;
  }
#endif
  SolveInGroups<NarrowVector>(sys, layerTerms, systems);
}

}  // namespace velmo
