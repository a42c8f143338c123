// Single-depth layered elastic solver.
//
// RESPPOINT computes the two horizontal normal strains at every evaluation
// point at one depth, by the same layered Hankel-transform solution as
// RESPMULTI (layered_solver.h) but with its own constants: the 500-node
// quadrature table for every depth, an exponent guard of 600, a stopping rule
// that also watches the shear stress and the two displacements, and
// near-surface levels at t = 0.2, 0.3, 0.45 and 0.675 (below t = 0.199).
// Results: REHABSTRX.pointStrainX[i] (along x) and REHABSTRY.pointStrainY[i]
// (along y) of the session (solver_session.h) for points i = 0..nPoints-1;
// the response blocks of RESPMULTI are not touched.
//
// Arguments as RESPMULTI, except that argument 5 is how many times the depth
// is evaluated (the analysis passes 1; each evaluation rewrites the same
// positions) and argument 6 the one depth. Area and load are checked against
// the radius and pressure; month and quintile are not used. Units and sign
// convention as RESPMULTI.
//
// Under a first layer thinner than 0.675 a, a depth deeper than 0.01 in and
// within 0.199 a of the surface is solved at the depth itself: inside that
// layer as the half-space of its material plus the layered remainder (as
// RESPMULTI does within 0.1 a), below it from 0.1 a on as an ordinary depth
// and nearer the surface as RESPMULTI solves such a depth (the waves
// normalised per layer); both take the windowed nodes of RESPMULTI
// (windowed_nodes.h).
// Deep in a thick layer the waves normalised per layer take over as in
// RESPMULTI.
//
// A call with the same arguments, bit for bit, as one of the last few calls
// of the session (the same depth of the same step, asked again for another
// axle type) returns that call's strains without solving again.
//
// Throws platform::RunError (NumericalLimit) when the contact area is more
// than 1 percent from pi a^2 (pi in single precision) or the load more than
// 1 percent from area x pressure, for more than 64 layers after
// subdivision, a singular layer
// system, a non-finite strain or an implausible vertical stress (as
// RESPMULTI), and for counts beyond the capacities.
#pragma once

#include <vector>

#include "response/solver_session.h"

namespace velmo {

void RESPPOINT(SolverSession& session, int n, const double* thickness, const double* poisson, const double* modulus,
               int nDepth, double depth, const double* interfaceBond, int nPoints,
               const double* pointX, const double* pointY, int nLoads, double radius, double area,
               double pressure, double load, const double* loadX, const double* loadY, int month,
               int quintile);

// The arguments of one RESPPOINT call with one evaluation: the layers
// (thickness, poisson and modulus n each, interfaceBond n - 1), the depth, and
// points and loads as RESPPOINT takes them (the arrays must outlive the call
// of SolveSingleDepthsAhead).
struct SingleDepthSolve {
  std::vector<double> thickness, poisson, modulus, interfaceBond;
  double depth = 0.0;
  int nPoints = 0;
  const double* pointX = nullptr;
  const double* pointY = nullptr;
  int nLoads = 0;
  double radius = 0.0, area = 0.0, pressure = 0.0, load = 0.0;
  const double* loadX = nullptr;
  const double* loadY = nullptr;
};

// Solves ahead, on the session's threads, the calls that RESPPOINT does not
// already hold among the session's recent solutions, and keeps their strains
// there: a RESPPOINT call with the same arguments afterwards takes them (the
// same bits as solving then). A call that would fail is left to RESPPOINT,
// which fails the same way in its turn. Does nothing without the run caches
// (SolverOptions::runCaches).
void SolveSingleDepthsAhead(SolverSession& session, const std::vector<SingleDepthSolve>& solves);

// Depth ratio at which RESPPOINT subdivides the layers for a depth of ratio
// t: t itself, or the shallowest near-surface level below 0.199 (see
// MultiDepthSubdivisionRatio, layered_solver.h).
double SingleDepthSubdivisionRatio(double t);

// The load check of the single-depth solver on its own: the contact area
// within 1 percent of pi a^2 and the load within 1 percent of area x
// pressure. Throws RunError (NumericalLimit) with the solver's message.
void CheckSingleDepthLoad(double radius, double area, double pressure, double load);

}  // namespace velmo
