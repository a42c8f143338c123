// Layer coefficients of the layered elastic solution from a system whose
// exponentials are normalised per layer.
//
// The layer system of band_solver.h carries the growth factors
// e_i = exp(2 m h_i) (h_i the thickness of layer i, in contact radii) in its
// rows. Its coefficients A_i, C_i of a layer above the bottom one are then
// tiny numbers that the elimination delivers with an absolute round-off of
// the size of the waves at the top of the layer; the factor exp(2 m t) of
// the integrand magnifies that round-off by about exp(2 m (t - D_(i-1))),
// which deep in a thick layer passes any physical stress.
//
// Here each wave of a layer is written decaying from the boundary it starts
// at (the classic well-conditioned form of reference solutions):
//   alpha_i = A_i exp(m D_i),  beta_i  = B_i exp(m (2 D_i - D_(i-1))),
//   gamma_i = C_i exp(m D_i),  delta_i = D_i exp(m (2 D_i - D_(i-1))),
// D_0 = 0 and D_n = D_(n-1) for the bottom layer. The equations are the same
// conditions, each multiplied by exp(m D) at its interface depth D, so every
// exponential in the matrix is exp(-m h_i) <= 1 and the coefficients come out
// with relative round-off. The stress of a depth is the same integral as
// before; only its integrand terms P1..P4 are formed from these coefficients.
#pragma once

#include "response/band_solver.h"

namespace velmo {

// Growth terms of one node for layer L at depth ratio t, in the form the
// integrands take them (the Laguerre weight carries exp(-m t)):
// P1 = A_L exp(2 m t), P2 = B_L exp(2 m D_L), P3 = C_L exp(2 m t),
// P4 = D_L exp(2 m D_L); P1 = P3 = 0 in the bottom layer.
struct LayerWaves {
  double p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0;
};

// Solves the normalised system of sys (already subdivided; band extents of
// BANDWIDTH in band) for transform value m and returns the growth terms of
// layer L at depth ratio t. sys.sysGrowth and sys.transformVar are
// overwritten. status as BANDSOLVE (1: singular); bandOnly as LAYERSYS.
LayerWaves NormalisedLayerWaves(WorkingLayerSystem& sys, BandSystem& band, double m, double t,
                                int L, int& status, bool bandOnly);

// The same coefficients with the waves of a homogeneous half-space of layer
// 1's Poisson ratio taken away, for a depth ratio t inside layer 1, as the
// terms of a quadrature in x = m s (the remainder decays like exp(-m s) for
// s = 2 D_1 - t): (P - P_halfspace) exp(m (s - t)), shifted so that the
// integrands' factors in x = m s give those of depth t. It integrates
// accurately however close t is to the surface.
LayerWaves TopLayerRemainderWaves(WorkingLayerSystem& sys, BandSystem& band, double m, double s,
                                  double t, int& status, bool bandOnly);

// The same two forms from coefficients already solved: c[1 .. 4 n] as
// band.solution holds them after the normalised system's solve (for systems
// solved side by side, SolveLayerSystemsInLanes with LayerWaveDecay).
LayerWaves NormalisedWavesOf(const WorkingLayerSystem& sys, const double* c, double m, double t,
                             int L);
LayerWaves TopLayerRemainderWavesOf(const WorkingLayerSystem& sys, const double* c, double m,
                                    double s, double t);
// decay[1 .. n] = exp(-m h_i) (1 for the bottom layer): the waveDecay of the
// normalised system at m (LAYERSYS).
void LayerWaveDecay(const WorkingLayerSystem& sys, double m, double* decay);

// The half-space of Poisson ratio nu: P2 = 2 nu / m, P4 = 1 / m.
LayerWaves HalfSpaceWaves(double m, double nu);

}  // namespace velmo
