// Multi-depth layered elastic solver.
//
// Horizontal linear elastic layers on a semi-infinite bottom layer, loaded at
// the surface by identical circular tire loads of uniform pressure. RESPMULTI
// computes the normal stresses sx, sy, sz and the strains derived from them
// at every evaluation point and depth of the call and writes them into the
// six response blocks of REHABSTRX (response_blocks.h); elements of other
// points and depths keep their old values.
//
// Units: lengths in inches, moduli, pressures and stresses in psi, loads in
// lbf, strains in in/in; compression positive. Interface bond: above 0.99999
// bonded, 0 frictionless, between partially bonded.
//
// Limits: at most 20 layers on input (35 after the solver's own subdivision),
// 70 points, 30 depths and 20 loads. The solver throws platform::RunError
// (NumericalLimit) and writes no block element of the failing depth when
// - the layer system of a transform node is singular,
// - the subdivision would need more than 35 layers (the count is printed),
// - a depth below 0.01 in lies within 0.1 a of the surface while the first
//   layer is thinner than 0.3375 a,
// - a stress comes out non-finite, or a vertical stress below the surface
//   exceeds 10 x pressure x number of loads.
// Counts beyond the capacities are refused the same way (never written past).
#pragma once

#include "response/response_blocks.h"

namespace velmo {

void RESPMULTI(int n, const double* thickness, const double* poisson, const double* modulus,
               int nDepth, const double* depths, const double* interfaceBond, int nPoints,
               const double* pointX, const double* pointY, int nLoads, double radius, double area,
               double pressure, double load, const double* loadX, const double* loadY, int month,
               int quintile);

}  // namespace velmo
