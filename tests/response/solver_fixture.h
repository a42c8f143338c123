// Small helpers to call the layered elastic solvers of a session with vectors.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/solver_session.h"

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
