// Hankel integrals of a depth near the surface under a thin top layer, and
// of the pairs of an ordinary depth too far from their load for a Laguerre
// table (response_integration.h), over nodes in the transform variable m
// that follow the oscillation of the Bessel factors.
//
// At such a depth the integrands decay like exp(-m s) with s (in contact
// radii) a few hundredths or less, so they reach m of 40 / s and more. Their
// Bessel factors J1(m) J0(rho m) and J1(m) J1(rho m) oscillate with the
// frequencies 1 + rho and |1 - rho| (rho the distance from the load axis in
// contact radii): far from a load, thousands of periods before the integrand
// has decayed. A Gauss-Laguerre rule in x = m s puts too few nodes in each of
// them (5e-2 of the pressure lost at 10-30 radii, and near the loads as well
// under top layers of a few hundredths of an inch). Here the nodes are
// composite Gauss-Legendre panels in m, and each wave is integrated only as
// far as it contributes:
// - the layer terms are smooth in m and carry no oscillation; the panels are
//   graded towards m = 0, where layers far below make them vary on the scale
//   of 1 / their depth, and are no wider than two units of the decay and
//   one and a half periods of the fastest wave still in use;
// - where both Bessel arguments exceed 3 (m above 8 off the axis), the
//   product of two Bessel functions is the sum of a wave of the difference
//   and a wave of the sum of their phases (bessel.h);
// - a wave of frequency omega is faded out by a smooth window,
//   0.5 erfc((m - c) / sigma) with sigma = 7 / omega, from m = 8 on. The
//   integrand is smooth apart from its waves, so what a window drops is of
//   the order of the window's Fourier transform at omega,
//   exp(-(omega sigma)^2 / 4) of the wave. A wave slower than 0.2, the one
//   of a point near a load's rim, is integrated to m = 40 / s, where the
//   integrand has decayed by exp(-40).
// Against the closed-form half-space the integrals come within 3e-7 of the
// pressure (the Bessel forms' own accuracy) at every distance out to 30
// radii. A point far from every load uses nodes up to m of 10 to 20, one
// near a load's rim up to 40 / s; the depth takes 500 to 900 nodes.
//
// The nodes and the Bessel factors depend on s and the distances only, so a
// run keeps them (solver_cache.h); the layer terms are solved at every node
// each time. Sums run in one fixed order, so kept or computed anew, the
// results are the same to the last bit.
#pragma once

#include <cstddef>
#include <vector>

#include "response/laguerre_tables.h"

namespace velmo {


class WindowedNodes {
 public:
  // Nodes for integrands decaying like exp(-m s) at the distances rho[0 ..
  // count-1] (contact radii; at most kPointOnAxis: on the axis).
  WindowedNodes(double s, const double* rho, int count);

  bool Matches(double s, const double* rho, int count) const;
  int Count() const { return static_cast<int>(m_.size()); }
  double M(int k) const { return m_[k]; }
  // The node's weight as a Laguerre table would hold it for x = m s: its
  // Gauss weight in m times s exp(-m s).
  double Weight(int k) const { return weight_[k]; }
  // Distance q uses nodes 0 .. NodesOf(q) - 1, with the factors
  // F0 = m J1(m) J0(rho m) and F1 = J1(m) J1(rho m) / rho (on the axis
  // m J1(m) and m J1(m) / 2), windows included, at FactorsOf(q) + 2 k.
  int NodesOf(int q) const { return static_cast<int>(factors_[q].size() / 2); }
  const double* FactorsOf(int q) const { return factors_[q].data(); }
  std::size_t StoredValues() const;

 private:
  double s_;
  std::vector<double> rho_;
  std::vector<double> m_, weight_;
  std::vector<std::vector<double>> factors_;
};

// The run caches keep the windowed nodes of a depth ratio in the entry of
// this table; it holds no nodes itself (they are built per depth). A caller
// hands it to IntegrateResponses with a windowed wave form.
extern const QuadratureTable kWindowedNodes;

}  // namespace velmo
