// The linear system of the layered elastic solver for one value m of the
// Hankel transform variable, and its banded Gaussian elimination.
//
// Each layer i = 1..n carries four coefficients A_i, B_i, C_i, D_i (columns
// 4i-3 .. 4i). Rows: 1 unit normal stress at the surface, 2 no shear at the
// surface, 4i-1 .. 4i+2 the four conditions of interface i (vertical stress,
// shear stress, vertical displacement, then radial displacement when bonded
// or the partial-bond condition otherwise), N-1 and N the bottom layer's
// A_n = 0 and C_n = 0. The right-hand side is 1 in row 1.
//
// Layer depths are in units of the contact radius a; the bond value I of an
// interface is bonded above 0.99999 (single precision), frictionless at 0.
//
// All arrays here are 1-based (entry 0 unused) so that rows, columns and
// layers carry the numbers of the equations. The matrix is N x N, column by
// column: element (r, c) is matrix[(c - 1) * N + (r - 1)].
#pragma once

#include <memory>

#include "response/vector_lanes.h"

namespace velmo {

// Layers after subdivision: room for a realistic structure of 20 sublayers
// on a stiff bottom layer some 30 ft down under a small tire; the analysis
// set-up refuses a structure that could need more (solver_room.h).
inline constexpr int kMaxSystemLayers = 64;
inline constexpr int kMaxUnknowns = 4 * kMaxSystemLayers;

// The layer system as the kernel sees it for one depth (and one m).
struct WorkingLayerSystem {
  int nLayers = 0;
  double sysPoisson[kMaxSystemLayers + 1] = {};
  double sysDepth[kMaxSystemLayers + 1] = {};    // bottom of layer i / a; D_n = D_(n-1)
  double sysModulus[kMaxSystemLayers + 1] = {};
  double sysBond[kMaxSystemLayers + 1] = {};     // interface under layer i
  double sysGrowth[kMaxSystemLayers + 1] = {};   // exp(2 m (D_i - D_(i-1))), e_n = 1
  double transformVar = 0.0;                     // m
  double depthRatio = 0.0;                       // t = depth / a
  double radius = 0.0;                           // a in inches (partial-bond term)
  // Solve for e_i B_i and e_i D_i instead of B_i and D_i (e_i = sysGrowth(i)):
  // the same equations without the products e x R x mD that can pass the
  // double range for a stiff layer over a much softer one.
  bool scaledUnknowns = false;
};

// Storage for one elimination: right-hand side (then solution), band, and
// the whole matrix. The block elimination needs no matrix, so it is made on
// first use (uninitialised: each elimination clears what it reads), by the
// reference form and the rare systems the blocks decline.
struct BandSystem {
  double solution[kMaxUnknowns + 1];
  int rowExtent[kMaxUnknowns + 1];  // last column that can be non-zero in row r (fill-in included)
  int colExtent[kMaxUnknowns + 1];  // last row that can be non-zero in column c

  double* Matrix() {
    if (!matrix_) matrix_ = std::make_unique_for_overwrite<double[]>(kMaxUnknowns * kMaxUnknowns);
    return matrix_.get();
  }

 private:
  std::unique_ptr<double[]> matrix_;
};

// Coefficients of condition kind (1..4 interface i, 5..6 surface, 7..8
// bottom) into rowBuffer[firstColumn..lastColumn] (indexed by matrix column),
// clearing that range first.
void ROWCOEF(const WorkingLayerSystem& sys, int kind, int i, double* rowBuffer, int firstColumn,
             int lastColumn);

// Condition kind of layer or interface i into row `row`: columns 4i-3..4i+4,
// those beyond N skipped.
void SETROW(const WorkingLayerSystem& sys, int kind, int i, double* matrix, int N, int row);

// Band extents for sys.nLayers layers.
void BANDWIDTH(const WorkingLayerSystem& sys, int* rowExtent, int* colExtent);

// Gaussian elimination with partial pivoting inside the band, each pivot row
// normalised to a unit pivot. The extents are those of BANDWIDTH: neither
// ever falls from one row (column) to the next. rhsAndSolution[1..N] holds the right-hand side
// and receives the solution. status 0 solved, 1 a pivot below 1e-300.
// bandOnly: the back substitution sums row k over its band only; otherwise
// over every column to N. The entries left out are exact zeros, so both give
// the same bits; the full sum is kept as the reference form.
void BANDSOLVE(int N, double* rhsAndSolution, double* matrix, int& status, const int* rowExtent,
               const int* colExtent, bool bandOnly = true);

// Zeroes every matrix entry that the elimination can read or write for
// these band extents: row r from the first pivot column whose rows reach r
// to the band end of the lowest row that can be swapped into r. Entries
// outside are never read, so they may hold anything.
void CLEARBAND(int N, double* matrix, const int* rowExtent, const int* colExtent);

// Builds the system for m (stored as sys.transformVar; sys.sysGrowth must
// already hold the growth factors for this m) and solves it: band.solution
// [1..N] = A_1, B_1, C_1, D_1, A_2, ... (with sys.scaledUnknowns: A_1,
// e_1 B_1, C_1, e_1 D_1, ...); band's extents those of BANDWIDTH. status as
// BANDSOLVE. bandOnly: the elimination shaped to the system's blocks
// (SolveLayerSystemByBlocks), or where that declines, the band of the full
// matrix; the same bits either way. Otherwise the whole matrix is cleared
// and the band elimination runs on it as stated.
// waveDecay (null: none): the system of waves that each decay from the
// boundary they start at (normalised_layers.h); waveDecay[i] = exp(-m h_i)
// multiplies the columns of the waves that cross layer i to reach a row:
// B_i, D_i in the rows of interface i, A_(i+1), C_(i+1) there and A_1, C_1
// in the surface rows. The caller sets every growth factor to 1.
void LAYERSYS(WorkingLayerSystem& sys, double m, BandSystem& band, int N, int& status,
              bool bandOnly = true, const double* waveDecay = nullptr);

// The same system solved block by block: each interface block of 4 layer
// coefficients is eliminated in a window of 6 rows by 8 columns (the rows
// that can hold its pivots, the columns those rows can reach), with the
// band elimination's pivot choices and operations, so solution and status
// are those of BANDSOLVE to the last bit. Declines (returns false, the
// solution undefined) for fewer than 2 layers and when a multiplier of the
// elimination is not finite, where the band form writes NaN beyond the
// window.
bool SolveLayerSystemByBlocks(WorkingLayerSystem& sys, double m, double* solution, int& status,
                              const double* waveDecay = nullptr);

// What the conditions of interface i take from the layers on either side
// of it, whatever the transform value.
struct InterfaceTerms {
  double oneLessTwoNu1, oneLessTwoNu2;   // 1 - 2 nu
  double twoNu1, twoNu2;                 // 2 nu
  double twoLessFourNu1, twoLessFourNu2; // 2 - 4 nu
  double r;                              // compliance ratio of the vertical displacements
  double f1 = 0.0, f2 = 0.0;             // bonded: radial displacement factors
  double g1 = 0.0, g2 = 0.0, slip = 0.0; // partial bond: bond factors and 1 - bond
  bool bonded;
  double depth, radius;
};
InterfaceTerms TermsOfInterface(const WorkingLayerSystem& sys, int i);

// The terms of every interface of a layer system (interface[1 .. n-1]):
// the same for all the transform values of a depth.
struct LayerTerms {
  InterfaceTerms interface[kMaxSystemLayers];
};
void FormLayerTerms(const WorkingLayerSystem& sys, LayerTerms& terms);

// Up to kSystemLanes systems of one layer geometry, each in one lane of a
// vector, solved block by block together: every lane does exactly the
// operations SolveLayerSystemByBlocks does for its system, in the same
// order, so each gets its solution, status and decline to the last bit.
// Pivot rows are exchanged as pointers while the lanes choose the same row,
// lane by lane where they differ. Lanes beyond `count` repeat system 0.
inline constexpr int kSystemLanes = 2 * kVectorLanes;  // two groups of lanes
struct LaneSystems {
  // Input: the transform values m[k] and growth factors growth[k] (laid out
  // as sysGrowth; e_n, always 1, is not read) of systems k = 0..count-1.
  int count = 0;
  double m[kSystemLanes] = {};
  const double* growth[kSystemLanes] = {};
  // The normalised systems instead (LAYERSYS's waveDecay, with every growth
  // factor 1): decay[k] of system k, laid out as waveDecay; null: none.
  const double* decay[kSystemLanes] = {};
  // Output, as SolveLayerSystemByBlocks gives it: unknown r of system k at
  // solution[r][k] (r = 1..N), status[k], solved[k] false where the blocks
  // decline; finite[k]: every unknown finite.
  alignas(32) double solution[kMaxUnknowns + 1][kSystemLanes];
  int status[kSystemLanes];
  bool solved[kSystemLanes];
  bool finite[kSystemLanes];
};
// layerTerms: FormLayerTerms of sys. wideVectors: the widest vectors the
// processor has, else 128-bit ones (the same bits either way).
void SolveLayerSystemsInLanes(const WorkingLayerSystem& sys, const LayerTerms& layerTerms,
                              LaneSystems& systems, bool wideVectors = true);

}  // namespace velmo
