// Independent reference for the layered elastic solver tests.
//
// The classic four-coefficient stress-function solution of a layered elastic
// half-space, written from the physical stresses and displacements of each
// layer (coefficients scaled to the top and bottom of their own layer, so
// nothing overflows), with the interface conditions imposed directly:
// vertical stress and vertical displacement continuous; bonded: shear and
// radial displacement continuous; frictionless: no shear on either face.
// Per transform value m the 4n x 4n system is solved densely in long double
// with partial pivoting, and the Hankel integrals over m are taken by
// composite Gauss-Legendre quadrature with the standard library's Bessel
// functions. Slow, but shares nothing with the solver under test except the
// physics.
//
// Lengths in units of the contact radius; stresses per unit pressure,
// compression positive.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace reference {

using Real = long double;

struct Layer {
  double thickness;  // in contact radii; ignored for the bottom layer
  double modulus;
  double poisson;
  bool bondedBelow;  // interface under this layer
};

struct Stresses {
  double sz, sr, st;  // vertical, radial, tangential, per unit pressure
};

namespace detail {

// Coefficient vectors (for A, B, C, D of one layer) of the bracketed terms.
struct Terms {
  Real vertical[4];    // sz / (-m J0)
  Real shear[4];       // tau / (m J1)
  Real radial[4];      // common factor of sr, st and u
  Real hoop[4];        // factor of 2 nu m J0 in sr and st
  Real vDisp[4];       // w / (-(1 + nu) / E J0)
  Real rDisp[4];       // u / ((1 + nu) / E J1)
};

inline Terms LayerTerms(Real m, Real lambda, Real top, Real bottom, bool semiInfinite, Real nu) {
  const Real ea = semiInfinite ? 0.0L : std::exp(-m * (bottom - lambda));
  const Real eb = std::exp(-m * (lambda - top));
  const Real ml = m * lambda;
  Terms t{};
  const Real v[4] = {ea, eb, -(1 - 2 * nu - ml) * ea, (1 - 2 * nu + ml) * eb};
  const Real s[4] = {ea, -eb, (2 * nu + ml) * ea, (2 * nu - ml) * eb};
  const Real r[4] = {ea, eb, (1 + ml) * ea, -(1 - ml) * eb};
  const Real h[4] = {0, 0, ea, -eb};
  const Real w[4] = {ea, -eb, -(2 - 4 * nu - ml) * ea, -(2 - 4 * nu + ml) * eb};
  for (int k = 0; k < 4; ++k) {
    t.vertical[k] = v[k];
    t.shear[k] = s[k];
    t.radial[k] = r[k];
    t.hoop[k] = h[k];
    t.vDisp[k] = w[k];
    t.rDisp[k] = r[k];
  }
  return t;
}

inline std::vector<Real> Solve(std::vector<Real> a, std::vector<Real> b, int N) {
  for (int k = 0; k < N; ++k) {
    int q = k;
    for (int r = k + 1; r < N; ++r)
      if (std::fabs(a[r * N + k]) > std::fabs(a[q * N + k])) q = r;
    if (q != k) {
      for (int c = 0; c < N; ++c) std::swap(a[k * N + c], a[q * N + c]);
      std::swap(b[k], b[q]);
    }
    for (int r = k + 1; r < N; ++r) {
      const Real f = a[r * N + k] / a[k * N + k];
      if (f == 0) continue;
      for (int c = k; c < N; ++c) a[r * N + c] -= f * a[k * N + c];
      b[r] -= f * b[k];
    }
  }
  std::vector<Real> x(N);
  for (int k = N - 1; k >= 0; --k) {
    Real s = b[k];
    for (int c = k + 1; c < N; ++c) s -= a[k * N + c] * x[c];
    x[k] = s / a[k * N + k];
  }
  return x;
}

// J0 or J1 (order 0 or 1) in long double. From x = 25 on by Hankel's
// expansion, J = sqrt(2 / (pi x)) (P cos(chi) - Q sin(chi)) with
// chi = x - (2 order + 1) pi / 4, whose terms shrink until about the 2x-th
// (below 1e-21 of the sum from x = 25); below that the standard library's
// series, which it also takes up to x = 1000 (some 20 times slower).
inline Real BesselJ(int order, Real x) {
  constexpr Real kHankelFrom = 25.0L;
  if (x < kHankelFrom) return std::cyl_bessel_j(static_cast<Real>(order), x);
  const Real mu = 4.0L * order * order;
  Real P = 0.0L, Q = 0.0L, term = 1.0L;
  for (int k = 0; k < 200; ++k) {
    // term = a_k / x^k with a_k = (mu - 1)(mu - 9)...(mu - (2k - 1)^2) / (k! 8^k).
    const Real signed_ = (k / 2) % 2 == 0 ? term : -term;
    if (k % 2 == 0)
      P += signed_;
    else
      Q += signed_;
    const Real next = term * (mu - (2.0L * k + 1.0L) * (2.0L * k + 1.0L)) / ((k + 1.0L) * 8.0L * x);
    if (std::fabs(next) < 1e-21L || std::fabs(next) >= std::fabs(term)) break;
    term = next;
  }
  const Real pi = 3.141592653589793238462643383279502884L;
  // chi = r + k pi / 4 with |r| <= pi / 4 and k odd: the library's own
  // reduction of a large argument costs more than all the rest. The phase
  // keeps about 1e-15 at x of 1e5.
  const Real quarters = std::floor(x / (0.5L * pi) + 0.5L);
  const Real r = x - quarters * (0.5L * pi);
  const long long k = ((2 * static_cast<long long>(quarters) - 2 * order - 1) % 8 + 8) % 8;
  const Real half = std::sqrt(0.5L);  // cos and sin of pi / 4
  const Real cosK = k == 1 || k == 7 ? half : -half, sinK = k == 1 || k == 3 ? half : -half;
  const Real cosChi = std::cos(r) * cosK - std::sin(r) * sinK;
  const Real sinChi = std::sin(r) * cosK + std::cos(r) * sinK;
  return std::sqrt(2.0L / (pi * x)) * (P * cosChi - Q * sinChi);
}

}  // namespace detail

class LayeredHalfSpace {
 public:
  explicit LayeredHalfSpace(std::vector<Layer> layers) : layers_(std::move(layers)) {
    Real z = 0;
    depth_.push_back(0);
    for (size_t i = 0; i + 1 < layers_.size(); ++i) {
      z += layers_[i].thickness;
      depth_.push_back(z);
    }
  }

  // Layer holding depth lambda; a depth on an interface belongs to the layer
  // below unless `upperFace` asks for the face above it.
  int LayerAt(double lambda, bool upperFace) const {
    const int n = static_cast<int>(layers_.size());
    for (int i = 0; i < n - 1; ++i) {
      const double bottom = static_cast<double>(depth_[i + 1]);
      if (upperFace ? lambda <= bottom : lambda < bottom) return i;
    }
    return n - 1;
  }

  // Stresses of one unit-pressure load of unit radius at horizontal distance
  // rho and depth lambda (> 0). Panels of 0.25 in m resolve the oscillation
  // of the Bessel factors for rho up to about 10; on the axis wider ones do.
  Stresses At(double rho, double lambda, bool upperFace = false, double panelWidth = 0.25) const {
    const Real mMax = std::max<Real>(60.0L, 44.0L / lambda);
    const int panels = static_cast<int>(std::ceil(mMax / panelWidth));
    return Integrate({rho}, lambda, LayerAt(lambda, upperFace), {{0.0L, mMax, panels}})[0];
  }

  // The same stresses at depth lambda (> 0) for every distance of rhos, the
  // layer system solved once per transform value for all of them. Every
  // wave has decayed by exp(-m lambda) at the depth, so the integral stops
  // at m = 46 / lambda (a part in 1e20 left). The panels grow from
  // m = 1e-8 by half their width each (a stiff plate on a soft support
  // bends on a length of hundreds of contact radii, whose waves live at
  // such small m) until they are a half wide, two units of that decay
  // (m lambda) or 2.5 radians of the Bessel phase m rho; while m is below
  // 30 / D, D the depth of the deepest interface, also no wider than 2 / D,
  // where the waves reflected there (exp(-2 m D)) still count. This
  // resolves deep structures and depths and points out to any distance to
  // about 1e-7 of the pressure. widest > 0 sets the panels' width instead
  // (where the reflected waves allow): near the surface, where the
  // integrals run to thousands in m, panels of 1.25 periods of the fastest
  // Bessel factor hold 8 Gauss points to about 1e-15 of the wave at a third
  // of the cost.
  std::vector<Stresses> AtDistances(const std::vector<double>& rhos, double lambda,
                                    bool upperFace = false, double widest = 0.0) const {
    double farthest = 0.0;
    for (double rho : rhos) farthest = std::max(farthest, rho);
    const Real mMax = 46.0L / lambda;
    Real width = widest;
    if (!(widest > 0.0)) {
      width = std::min<Real>(0.5L, 2.0L / lambda);
      if (farthest > 0.0) width = std::min<Real>(width, 2.5L / farthest);
    }
    const Real deepest = std::max<Real>(depth_.back(), lambda);
    const Real reflected = 30.0L / deepest;
    std::vector<Segment> segments;
    Real from = 0.0L, to = 1e-8L;
    while (from < mMax) {
      segments.push_back({from, std::min(to, mMax), 1});
      from = to;
      const Real widestHere = from < reflected ? std::min<Real>(width, 2.0L / deepest) : width;
      to = from + std::min(0.5L * from, widestHere);
    }
    return Integrate(rhos, lambda, LayerAt(lambda, upperFace), segments);
  }

  // Modulus and Poisson ratio of the layer holding depth lambda.
  double ModulusAt(double lambda, bool upperFace = false) const {
    return layers_[LayerAt(lambda, upperFace)].modulus;
  }
  double PoissonAt(double lambda, bool upperFace = false) const {
    return layers_[LayerAt(lambda, upperFace)].poisson;
  }

 private:
  static constexpr Real kGaussX[8] = {-0.960289856497536231684L, -0.796666477413626739592L,
                                      -0.525532409916328985818L, -0.183434642495649804939L,
                                      0.183434642495649804939L,  0.525532409916328985818L,
                                      0.796666477413626739592L,  0.960289856497536231684L};
  static constexpr Real kGaussW[8] = {0.101228536290376259153L, 0.222381034453374470544L,
                                      0.313706645877887287338L, 0.362683783378361982965L,
                                      0.362683783378361982965L, 0.313706645877887287338L,
                                      0.222381034453374470544L, 0.101228536290376259153L};

  // A stretch of m from `from` to `to` in equal panels.
  struct Segment {
    Real from, to;
    int panels;
  };

  // The Hankel integrals of layer L at depth lambda over the segments of m
  // by 8-point Gauss-Legendre per panel, for each distance of rhos.
  std::vector<Stresses> Integrate(const std::vector<double>& rhos, double lambda, int L,
                                  const std::vector<Segment>& segments) const {
    const Real nu = layers_[L].poisson;
    std::vector<Real> sz(rhos.size(), 0.0L), sr(rhos.size(), 0.0L), st(rhos.size(), 0.0L);
    for (const Segment& segment : segments) {
      const Real width = (segment.to - segment.from) / segment.panels;
      for (int panel = 0; panel < segment.panels; ++panel) {
        for (int g = 0; g < 8; ++g) {
          const Real m = segment.from + width * (panel + 0.5L + 0.5L * kGaussX[g]);
          const Real weight = 0.5L * width * kGaussW[g];
          const std::vector<Real> c = Coefficients(m);
          const detail::Terms t = TermsAt(m, lambda, L);
          Real v = 0, r = 0, h = 0;
          for (int k = 0; k < 4; ++k) {
            v += t.vertical[k] * c[4 * L + k];
            r += t.radial[k] * c[4 * L + k];
            h += t.hoop[k] * c[4 * L + k];
          }
          const Real j1 = detail::BesselJ(1, m);
          for (size_t q = 0; q < rhos.size(); ++q) {
            const Real rho = rhos[q];
            const Real j0r = detail::BesselJ(0, m * rho);
            const Real j1r_over_rho = rho > 0 ? detail::BesselJ(1, m * rho) / rho : 0.5L * m;
            sz[q] += weight * j1 * j0r * v;
            sr[q] -= weight * j1 / m * ((m * j0r - j1r_over_rho) * r + 2 * nu * m * j0r * h);
            st[q] -= weight * j1 / m * (j1r_over_rho * r + 2 * nu * m * j0r * h);
          }
        }
      }
    }
    std::vector<Stresses> out;
    for (size_t q = 0; q < rhos.size(); ++q)
      out.push_back({static_cast<double>(sz[q]), static_cast<double>(sr[q]),
                     static_cast<double>(st[q])});
    return out;
  }

  detail::Terms TermsAt(Real m, Real lambda, int i) const {
    const bool last = i + 1 == static_cast<int>(layers_.size());
    return detail::LayerTerms(m, lambda, depth_[i], last ? depth_[i] : depth_[i + 1], last,
                              layers_[i].poisson);
  }

  std::vector<Real> Coefficients(Real m) const {
    const int n = static_cast<int>(layers_.size());
    const int N = 4 * n;
    std::vector<Real> a(N * N, 0.0L), b(N, 0.0L);
    int row = 0;
    auto put = [&](int layer, const Real* terms, Real factor) {
      for (int k = 0; k < 4; ++k) a[row * N + 4 * layer + k] += factor * terms[k];
    };
    const detail::Terms surface = TermsAt(m, 0.0L, 0);
    put(0, surface.vertical, 1);
    b[row++] = 1;
    put(0, surface.shear, 1);
    ++row;
    for (int i = 0; i + 1 < n; ++i) {
      const Real z = depth_[i + 1];
      const detail::Terms up = TermsAt(m, z, i), down = TermsAt(m, z, i + 1);
      const Real f1 = (1 + layers_[i].poisson) / layers_[i].modulus;
      const Real f2 = (1 + layers_[i + 1].poisson) / layers_[i + 1].modulus;
      put(i, up.vertical, 1);
      put(i + 1, down.vertical, -1);
      ++row;
      put(i, up.vDisp, f1);
      put(i + 1, down.vDisp, -f2);
      ++row;
      if (layers_[i].bondedBelow) {
        put(i, up.shear, 1);
        put(i + 1, down.shear, -1);
        ++row;
        put(i, up.rDisp, f1);
        put(i + 1, down.rDisp, -f2);
        ++row;
      } else {
        put(i, up.shear, 1);
        ++row;
        put(i + 1, down.shear, 1);
        ++row;
      }
    }
    a[row * N + 4 * (n - 1) + 0] = 1;  // no term growing with depth in the bottom layer
    ++row;
    a[row * N + 4 * (n - 1) + 2] = 1;
    return detail::Solve(a, b, N);
  }

  std::vector<Layer> layers_;
  std::vector<Real> depth_;  // top of each layer
};

// Stresses per unit pressure at points (x across, y along the lane, in
// contact radii) at depth lambda under identical loads centred at
// (loadX, loadY): each load's radial and tangential stresses turned into x
// and y and superposed (a point on a load's centre takes its tangential
// stress in both directions).
struct PointStresses {
  std::vector<double> sz, sx, sy;
};

inline PointStresses AtPoints(const LayeredHalfSpace& ref, const std::vector<double>& loadX,
                              const std::vector<double>& loadY, const std::vector<double>& pointX,
                              const std::vector<double>& pointY, double lambda) {
  std::vector<double> rhos;
  for (size_t i = 0; i < pointX.size(); ++i)
    for (size_t k = 0; k < loadX.size(); ++k)
      rhos.push_back(std::hypot(pointX[i] - loadX[k], pointY[i] - loadY[k]));
  const std::vector<Stresses> s = ref.AtDistances(rhos, lambda);
  PointStresses out;
  for (size_t i = 0; i < pointX.size(); ++i) {
    double sz = 0.0, sx = 0.0, sy = 0.0;
    for (size_t k = 0; k < loadX.size(); ++k) {
      const Stresses& q = s[i * loadX.size() + k];
      const double dx = pointX[i] - loadX[k], dy = pointY[i] - loadY[k];
      const double d = std::hypot(dx, dy);
      sz += q.sz;
      if (d == 0.0) {
        sx += q.st;
        sy += q.st;
      } else {
        const double c = dx / d, sn = dy / d;
        sx += q.sr * c * c + q.st * sn * sn;
        sy += q.st * c * c + q.sr * sn * sn;
      }
    }
    out.sz.push_back(sz);
    out.sx.push_back(sx);
    out.sy.push_back(sy);
  }
  return out;
}

}  // namespace reference
