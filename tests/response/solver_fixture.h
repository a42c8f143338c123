// Small helpers to call the layered elastic solvers of a session with vectors.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/solver_session.h"
#include "tests/response/layered_reference.h"

namespace velmo::testing_support {

struct Structure {
  std::vector<double> thickness;  // last entry unused (semi-infinite bottom)
  std::vector<double> poisson;
  std::vector<double> modulus;
  std::vector<double> bond;       // interface under each layer but the last
};

struct Tires {
  double radius = 4.0;
  double pressure = 100.0;
  std::vector<double> x{0.0};
  std::vector<double> y{0.0};
  double Area() const { return 3.14159265358979 * radius * radius; }
  double Load() const { return Area() * pressure; }
};

struct Points {
  std::vector<double> x, y;
};

// Dual tires of about 4,500 lbf each at 120 psi, centred at x1 and x2 on the
// x axis.
inline Tires DualTires(double x1, double x2) {
  Tires t;
  t.radius = 3.4549;
  t.pressure = 120.0;
  t.x = {x1, x2};
  t.y = {0.0, 0.0};
  return t;
}

// The independent solution of structure s under a load of radius a (an
// interface bonded where its value is above one half).
inline reference::LayeredHalfSpace Reference(const Structure& s, double a) {
  std::vector<reference::Layer> layers;
  for (size_t i = 0; i < s.modulus.size(); ++i) {
    const bool bonded = i + 1 == s.modulus.size() || s.bond[i] > 0.5;
    layers.push_back({s.thickness[i] / a, s.modulus[i], s.poisson[i], bonded});
  }
  return reference::LayeredHalfSpace(layers);
}

// A test's own solver session (on the heap: the result records are large).
class SessionTest : public ::testing::Test {
 protected:
  std::unique_ptr<SolverSession> sessionOwner_ = std::make_unique<SolverSession>();
  SolverSession& session = *sessionOwner_;
};

inline void RunMulti(SolverSession& session, const Structure& s, const std::vector<double>& depths,
                     const Points& points, const Tires& tires) {
  RESPMULTI(session, static_cast<int>(s.modulus.size()), s.thickness.data(), s.poisson.data(),
            s.modulus.data(), static_cast<int>(depths.size()), depths.data(), s.bond.data(),
            static_cast<int>(points.x.size()), points.x.data(), points.y.data(),
            static_cast<int>(tires.x.size()), tires.radius, tires.Area(), tires.pressure,
            tires.Load(), tires.x.data(), tires.y.data(), 1, 1);
}

inline void RunPoint(SolverSession& session, const Structure& s, double depth,
                     const Points& points, const Tires& tires) {
  RESPPOINT(session, static_cast<int>(s.modulus.size()), s.thickness.data(), s.poisson.data(),
            s.modulus.data(), 1, depth, s.bond.data(), static_cast<int>(points.x.size()),
            points.x.data(), points.y.data(), static_cast<int>(tires.x.size()), tires.radius,
            tires.Area(), tires.pressure, tires.Load(), tires.x.data(), tires.y.data(), 1, 1);
}

inline double Block(const SolverSession& session, ResponseType type, int point, int depth) {
  return session.REHABSTRX.block[type].at(point, depth);
}

// Every block element of the given points and depths.
inline std::vector<double> Snapshot(const SolverSession& session, int nPoints, int nDepths) {
  std::vector<double> all;
  for (int type = 0; type < kResponseTypes; ++type)
    for (int i = 0; i < nPoints; ++i)
      for (int d = 0; d < nDepths; ++d) all.push_back(session.REHABSTRX.block[type].at(i, d));
  return all;
}

}  // namespace velmo::testing_support
