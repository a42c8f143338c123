// What the layered elastic solvers keep from one call to the next.
//
// Within a run the evaluation depths, points, loads and contact radius stay
// the same from step to step; only the layer moduli change. So the values
// that depend on a quadrature node and a depth ratio t alone are computed
// once per run and reused: J1(m_j) and exp(2 x_j) per node, J0 and J1 of
// rho m_j per distinct horizontal distance rho (in contact radii; kept as the
// Bessel factors of the integrals that are made of them), and the
// layer exponentials exp(2 m (D_i - D_(i-1))) and exp(2 m D_L) per layer
// geometry, the half-space integrals of a thin top layer's depths, and the
// windowed nodes of such depths with their Bessel factors. Every stored
// value is the one the direct computation gives, bit for bit; entries are
// filled lazily, when a walk over the nodes first reaches them, never ahead
// of it (the windowed nodes of a depth all at once).
//
// One DepthCache serves one (quadrature table, t) pair. A walk that uses it
// holds its `busy` lock, so two depths of one call that share a ratio never
// fill it at once. The entries belong to the RunCaches of one solver session
// (solver_session.h), so two runs never share one; the map of entries is
// touched by the session's calling thread only.
//
// SolverOptions switch the optimisations off for tests and benchmarks; the
// program itself always runs with the defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "response/band_solver.h"
#include "response/half_space.h"
#include "response/windowed_nodes.h"

namespace velmo {

struct SolverOptions {
  // Node values kept from call to call (this file), the parts of a node's
  // integrands formed once for all points, and the single-depth solver's
  // recent results.
  bool runCaches = true;
  bool bandOnly = true;             // the elimination shaped to the blocks of the band
  bool copyDuplicateDepths = true;  // a depth listed twice is computed once
  bool shareEqualDistances = true;  // point-load pairs at one distance: one walk per depth
  int threads = 0;  // work of a call or step in parallel; 0: every core, 1: one thread
  // Work in lanes (vector_lanes.h) with the widest vectors the processor
  // has; otherwise with 128-bit ones (the same bits either way).
  bool wideVectors = true;
};

// The solver as the layered elastic formulation states it: every value
// computed where it is used, the whole matrix cleared, one depth after another.
inline constexpr SolverOptions kStraightforwardSolver{false, false, false, false, 1};

// The Bessel factors of the integrals at horizontal distance rho (in
// contact radii, off the load axis) for one node m with J1(m):
// F0 = m J1(m) J0(rho m), F1 = J1(m) J1(rho m) / rho, and for the
// displacement terms G0 = J1(m) J0(rho m), F2 = J1(m) J1(rho m).
struct BesselFactors {
  double F0, F1, G0, F2;
};
BesselFactors OffAxisBesselFactors(double rho, double m, double besselJ1m);

// The Bessel factors of one rho in walk order: entry k is node nNodes - k
// (the smallest abscissa first), F0 and F1, and G0 and F2 in a column for
// the displacement terms too.
class BesselColumn {
 public:
  explicit BesselColumn(bool displacementTerms = false) : width_(displacementTerms ? 4 : 2) {}
  // The factors for walk position k, computed on first use. The walk
  // reaches k only after k - 1, so the column grows by one entry at a time.
  const double* At(std::size_t k, double rho, double m, double besselJ1m) {
    if (k * width_ == values_.size()) {
      const BesselFactors f = OffAxisBesselFactors(rho, m, besselJ1m);
      values_.push_back(f.F0);
      values_.push_back(f.F1);
      if (width_ == 4) {
        values_.push_back(f.G0);
        values_.push_back(f.F2);
      }
    }
    return values_.data() + k * width_;
  }
  std::size_t StoredValues() const { return values_.size(); }
  // The walk positions stored so far, entry k at Values() + k * width; valid
  // until At stores the next one.
  std::size_t Entries() const { return values_.size() / width_; }
  const double* Values() const { return values_.data(); }

 private:
  std::size_t width_;
  std::vector<double> values_;
};

// The Bessel factors of up to kColumnLanes distances walked side by side (a
// walk's lanes), in walk order: entry k holds F0 of every lane, then F1 of
// every lane; lanes beyond the distances given repeat the first. Each value
// is the one BesselColumn holds for its distance.
inline constexpr int kColumnLanes = kVectorLanes;
class LaneColumn {
 public:
  LaneColumn(const double* rho, int count);
  bool Matches(const double* rho, int count) const;
  // The factors of walk position k, computed on first use (k == Entries()).
  const double* At(std::size_t k, double m, double besselJ1m);
  std::size_t Entries() const { return values_.size() / (2 * kColumnLanes); }
  // Entry k at Values() + 2 kColumnLanes k; valid until At stores the next one.
  const double* Values() const { return values_.data(); }
  std::size_t StoredValues() const { return values_.size(); }

 private:
  double rho_[kColumnLanes];
  int count_;
  std::vector<double> values_;
};

// Layer exponentials of one subdivided layer geometry, per node: the growth
// factors exp(2 m (D_i - D_(i-1))) of layers 1..n-1 and exp(2 m D_L).
class GeometryExponentials {
 public:
  GeometryExponentials(const WorkingLayerSystem& sys, int L, int nNodes);
  bool Matches(const WorkingLayerSystem& sys, int L) const;
  // Entries 1..n-1 the growth factors, entry n exp(2 m D_L), for node j.
  const double* ForNode(int j, double m);
  std::size_t StoredValues() const { return values_.size(); }

 private:
  std::vector<double> depth_;  // D_1..D_n of the geometry
  int layer_;
  int nLayers_;
  std::vector<double> values_;  // (n + 1) per node, node j at (j - 1) (n + 1)
  std::vector<char> filled_;
};

class DepthCache {
 public:
  explicit DepthCache(int nNodes);

  std::mutex busy;  // held by the walk that uses this entry

  // J1(m_j) and exp(2 x_j) of node j (1-based).
  double BesselJ1OfNode(int j, double m);
  double NodeGrowth(int j, double x);
  // The column of rho; with displacementTerms one that also holds G0, F2.
  BesselColumn& Column(double rho, bool displacementTerms);
  // The column of the distances rho[0 .. count-1] walked side by side.
  LaneColumn& Lanes(const double* rho, int count);
  GeometryExponentials& Exponentials(const WorkingLayerSystem& sys, int L);
  // The half-space integrals of horizontal distance rho at depth ratio t
  // (half_space.h): the part of a thin top layer's stresses that no step
  // changes.
  const HalfSpaceIntegrals& HalfSpaceAt(double rho, double t);
  // The windowed nodes of quadrature ratio s for the distances rho[0 ..
  // count-1] (windowed_nodes.h).
  const WindowedNodes& Windowed(double s, const double* rho, int count);
  // Which pair's walk each point-load pair shares (the first pair at its
  // distance), kept for the distances whose bits are rhoBits[0 .. nPairs-1]
  // (the last ones kept): nullptr for other distances.
  const int* SharedWalks(const std::uint64_t* rhoBits, int nPairs) const;
  void KeepSharedWalks(const std::uint64_t* rhoBits, const int* walkOf, int nPairs);
  std::size_t StoredValues() const;

 private:
  int nNodes_;
  std::vector<double> j1_, growth_;
  std::vector<char> j1Filled_, growthFilled_;
  std::unordered_map<std::uint64_t, BesselColumn> stressColumns_;  // by the bits of rho
  std::unordered_map<std::uint64_t, BesselColumn> fullColumns_;
  std::vector<std::unique_ptr<LaneColumn>> laneColumns_;  // in the order the walks ask for them
  std::size_t lastLanes_ = 0;                             // the one asked for last
  std::vector<std::unique_ptr<GeometryExponentials>> geometries_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, HalfSpaceIntegrals> halfSpace_;  // by bits
  std::vector<std::unique_ptr<WindowedNodes>> windowed_;
  std::vector<std::uint64_t> pairBits_;
  std::vector<int> pairWalkOf_;
};

// The run caches of one solver session: one DepthCache per quadrature table
// and depth ratio.
class RunCaches {
 public:
  // The entry for a quadrature table (its abscissae, nNodes of them) and
  // depth ratio, created when first asked for. Calling thread only, while no
  // walk runs.
  DepthCache& Entry(const double* abscissae, int nNodes, double t);

  // Drops every entry once the stored values pass a bound, so a long series
  // of different structures cannot grow the caches without end. Called at
  // the start of a solver call, before any entry is taken.
  void Trim();

  // Drops every entry (tests that want to start from empty caches).
  void Clear() { entries_.clear(); }

 private:
  struct EntryKey {
    const double* abscissae;
    std::uint64_t ratioBits;
    bool operator<(const EntryKey& o) const;
  };
  std::map<EntryKey, std::unique_ptr<DepthCache>> entries_;
  int calls_ = 0;  // solver calls since the caches were created
};

}  // namespace velmo
