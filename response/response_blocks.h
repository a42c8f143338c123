// Result areas of the layered elastic solver.
//
// The multi-depth solver (RESPMULTI) writes six response blocks, one per
// ResponseType, for every evaluation point and depth of its call; the
// single-depth solver (RESPPOINT) writes its two horizontal strains per point
// at the heads of REHABSTRX and REHABSTRY. One instance of each belongs to
// the solver session of a run (solver_session.h), where every call of the
// run writes and the response readers read; a call overwrites only the
// elements of its own points and depths, everything else keeps what an
// earlier call left.
//
// Units: stresses in psi, strains in in/in, compression positive (a tensile
// strain is negative). x across the lane, y along it, z the depth.
#pragma once

namespace velmo {

inline constexpr int kBlockPoints = 70;  // evaluation points per block
// Evaluation depths per block: every solver depth the depth set of a
// 20-sublayer structure may list (depths.h).
inline constexpr int kBlockDepths = 42;
inline constexpr int kSolverMaxLoads = 20;
inline constexpr int kSolverMaxInputLayers = 20;

// Index of a response block (the readers' response type).
enum ResponseType : int {
  StrainX = 0,  // (sx - nu (sy + sz)) / E
  StrainY = 1,  // (sy - nu (sx + sz)) / E
  StrainZ = 2,  // (sz - nu (sx + sy)) / E
  StressX = 3,  // sx
  StressY = 4,  // sy
  StressZ = 5,  // sz
};
inline constexpr int kResponseTypes = 6;
// A seventh block (type 6) exists beside the six; no solver of the run
// writes it (only a grid variant that is not built here would).
inline constexpr int kSeventhResponseType = 6;

// One response at up to 70 points by 42 depths, point-major: point p and
// depth d (both 0-based, the positions in the lists of the call) are
// element p * 42 + d.
struct ResponseBlock {
  double value[kBlockPoints * kBlockDepths] = {};

  double& at(int point, int depth) { return value[point * kBlockDepths + depth]; }
  double at(int point, int depth) const { return value[point * kBlockDepths + depth]; }
};

// What the last RESPMULTI call was given, after its own preparation (lengths
// of the layer depths divided by the contact radius; a one-layer structure
// already doubled into two bonded layers). Arrays are 0-based here: entry i
// is layer i + 1, point i + 1, ... of the call.
struct SolverInputCopy {
  int nLayers = 0;
  int nPoints = 0;
  int nLoads = 0;
  int nDepths = 0;
  double layerPoisson[kSolverMaxInputLayers] = {};
  double layerDepth[kSolverMaxInputLayers] = {};  // bottom of layer / a; last repeats the one above
  double layerModulus[kSolverMaxInputLayers] = {};
  double interfaceBond[kSolverMaxInputLayers] = {};  // interface under layer i
  double loadX[kSolverMaxLoads] = {};
  double loadY[kSolverMaxLoads] = {};
  double pointX[kBlockPoints] = {};
  double pointY[kBlockPoints] = {};
  double depthZ[kBlockDepths] = {};  // inches
  double loadRadius[kSolverMaxLoads] = {};
  double loadArea[kSolverMaxLoads] = {};
  double loadPressure[kSolverMaxLoads] = {};
  double loadForce[kSolverMaxLoads] = {};
  double radius = 0.0;  // a, the length unit of the computation
};

struct RehabStrX {
  double pointStrainX[kBlockPoints] = {};  // RESPPOINT: strain along x per point
  SolverInputCopy input;                   // RESPMULTI's copy of its last call
  ResponseBlock block[kResponseTypes + 1]; // indexed by ResponseType; [6] the seventh
};

struct RehabStrY {
  double pointStrainY[kBlockPoints] = {};  // RESPPOINT: strain along y per point
};

}  // namespace velmo
