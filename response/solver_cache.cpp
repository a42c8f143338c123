/*
 * Holds the values the layered solvers reuse across the steps of a run, each filled lazily the
 * first time it is asked for: per-node J1 and growth factors, Bessel-factor columns per distance,
 * lane columns, layer exponentials per geometry, half-space integrals and windowed nodes.
 * RunCaches maps a quadrature table's address and a depth ratio to one DepthCache, creating it on
 * the first Entry call. Distances and ratios are keyed by their exact bits, so only bit-identical
 * values share stored results. Trim bounds the total size of all entries, while the geometry and
 * windowed lists each keep at most four members.
 */
#include "response/solver_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "response/bessel.h"

namespace velmo {

namespace {

// About 100 MB of stored values; a run of one project needs a fraction.
constexpr std::size_t kMaxStoredValues = std::size_t{12} << 20;
// Trim counts the stored values only on every 64th call.
constexpr int kCallsBetweenTrims = 64;
// Layer geometries kept per entry: the merged layers of a run rarely change.
constexpr std::size_t kGeometriesPerEntry = 4;

// The bit pattern is the key, so 0.0 and -0.0 get separate entries.
std::uint64_t Bits(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace

BesselFactors OffAxisBesselFactors(double rho, double m, double besselJ1m) {
  const double j0 = BesselJ0(rho * m);
  const double j1 = BesselJ1(rho * m);
  return {m * besselJ1m * j0, besselJ1m * j1 / rho, besselJ1m * j0, besselJ1m * j1};
}

LaneColumn::LaneColumn(const double* rho, int count) : count_(count) {
  // Lanes at or beyond count repeat rho[0], so every lane has a distance to evaluate.
  for (int l = 0; l < kColumnLanes; ++l) rho_[l] = rho[l < count ? l : 0];
}

bool LaneColumn::Matches(const double* rho, int count) const {
  // A different count never matches; otherwise only the first count distances are compared, byte
  // for byte.
  return count == count_ && std::memcmp(rho, rho_, count * sizeof(double)) == 0;
}

const double* LaneColumn::At(std::size_t k, double m, double besselJ1m) {
  // An entry is added only when k is the next walk position. All lanes' factors are computed
  // first, then stored as an F0 block followed by an F1 block.
  if (k == Entries()) {
    BesselFactors f[kColumnLanes];
    for (int l = 0; l < kColumnLanes; ++l) f[l] = OffAxisBesselFactors(rho_[l], m, besselJ1m);
    for (int l = 0; l < kColumnLanes; ++l) values_.push_back(f[l].F0);
    for (int l = 0; l < kColumnLanes; ++l) values_.push_back(f[l].F1);
  }
  return values_.data() + k * 2 * kColumnLanes;
}

// D_1..D_n are copied from sysDepth[1..n] so that Matches can compare them later; every filled_
// flag starts at zero.
GeometryExponentials::GeometryExponentials(const WorkingLayerSystem& sys, int L, int nNodes)
    : depth_(sys.sysDepth + 1, sys.sysDepth + sys.nLayers + 1),
      layer_(L),
      nLayers_(sys.nLayers),
      values_(static_cast<std::size_t>(nNodes) * (sys.nLayers + 1)),
      filled_(nNodes, 0) {}

bool GeometryExponentials::Matches(const WorkingLayerSystem& sys, int L) const {
  // Moduli are not compared, because the exponentials depend only on the depths, L and m.
  return L == layer_ && sys.nLayers == nLayers_ &&
         std::memcmp(depth_.data(), sys.sysDepth + 1, depth_.size() * sizeof(double)) == 0;
}

const double* GeometryExponentials::ForNode(int j, double m) {
  const int n = nLayers_;
  // Node j is 1-based and its block starts at (j - 1)(n + 1). For example, with n = 3, node 2
  // starts at offset 4. Entry 0 of each block stays unused.
  double* e = values_.data() + static_cast<std::size_t>(j - 1) * (n + 1);
  if (!filled_[j - 1]) {
    // The same expressions as the direct computation of one node.
    const double* D = depth_.data() - 1;  // D[1..n]
    e[1] = std::exp(2.0 * m * D[1]);
    for (int i = 2; i <= n - 1; ++i) e[i] = std::exp(2.0 * m * (D[i] - D[i - 1]));
    e[n] = std::exp(2.0 * m * D[layer_]);
    filled_[j - 1] = 1;
  }
  return e;
}

DepthCache::DepthCache(int nNodes)
    : nNodes_(nNodes),
      j1_(nNodes),
      growth_(nNodes),
      j1Filled_(nNodes, 0),
      growthFilled_(nNodes, 0) {}

// m is used only on the first call for node j. Later calls return the stored J1, and the status
// from BESSELJ is ignored.
double DepthCache::BesselJ1OfNode(int j, double m) {
  if (!j1Filled_[j - 1]) {
    double j1 = 0.0;
    int unusedStatus = 0;
    BESSELJ(m, 1, j1, 1e-10, unusedStatus);
    j1_[j - 1] = j1;
    j1Filled_[j - 1] = 1;
  }
  return j1_[j - 1];
}

double DepthCache::NodeGrowth(int j, double x) {
  if (!growthFilled_[j - 1]) {
    growth_[j - 1] = std::exp(2.0 * x);
    growthFilled_[j - 1] = 1;
  }
  return growth_[j - 1];
}

BesselColumn& DepthCache::Column(double rho, bool displacementTerms) {
  auto& columns = displacementTerms ? fullColumns_ : stressColumns_;
  // A column of the requested width is created only when rho's bits are new; an existing column is
  // returned unchanged.
  return columns.try_emplace(Bits(rho), displacementTerms).first->second;
}

LaneColumn& DepthCache::Lanes(const double* rho, int count) {
  // A depth's walks ask for their lane columns in the same order at every
  // step: the next one after the last found is nearly always the one.
  const std::size_t n = laneColumns_.size();
  // The search starts just after the last match and wraps around. For example, with three columns
  // and lastLanes_ = 2, column 0 is tried first.
  for (std::size_t e = 0; e < n; ++e) {
    LaneColumn& column = *laneColumns_[(lastLanes_ + 1 + e) % n];
    if (column.Matches(rho, count)) {
      lastLanes_ = (lastLanes_ + 1 + e) % n;
      return column;
    }
  }
  // Columns are held through unique_ptr, so a reference to one stays valid when the vector grows.
  laneColumns_.push_back(std::make_unique<LaneColumn>(rho, count));
  lastLanes_ = n;
  return *laneColumns_.back();
}

GeometryExponentials& DepthCache::Exponentials(const WorkingLayerSystem& sys, int L) {
  for (auto& g : geometries_)
    if (g->Matches(sys, L)) return *g;
  // When four geometries are already held, the earliest one is dropped before the new one is
  // added.
  if (geometries_.size() == kGeometriesPerEntry) geometries_.erase(geometries_.begin());
  geometries_.push_back(std::make_unique<GeometryExponentials>(sys, L, nNodes_));
  return *geometries_.back();
}

const HalfSpaceIntegrals& DepthCache::HalfSpaceAt(double rho, double t) {
  const auto key = std::make_pair(Bits(rho), Bits(t));
  auto found = halfSpace_.find(key);
  // The integrals are computed once for each bit pair of (rho, t).
  if (found == halfSpace_.end()) found = halfSpace_.emplace(key, CircularLoadIntegrals(rho, t)).first;
  return found->second;
}

const WindowedNodes& DepthCache::Windowed(double s, const double* rho, int count) {
  for (const auto& w : windowed_)
    if (w->Matches(s, rho, count)) return *w;
  if (windowed_.size() == kGeometriesPerEntry) windowed_.erase(windowed_.begin());
  windowed_.push_back(std::make_unique<WindowedNodes>(s, rho, count));
  return *windowed_.back();
}

const int* DepthCache::SharedWalks(const std::uint64_t* rhoBits, int nPairs) const {
  // Only one set of distances is kept; a different count or any differing bit returns nullptr.
  if (pairBits_.size() != static_cast<std::size_t>(nPairs) ||
      !std::equal(pairBits_.begin(), pairBits_.end(), rhoBits))
    return nullptr;
  return pairWalkOf_.data();
}

void DepthCache::KeepSharedWalks(const std::uint64_t* rhoBits, const int* walkOf, int nPairs) {
  pairBits_.assign(rhoBits, rhoBits + nPairs);
  pairWalkOf_.assign(walkOf, walkOf + nPairs);
}

std::size_t DepthCache::StoredValues() const {
  // j1_ and growth_ both have nNodes entries, so both are counted through j1_. Each half-space
  // entry counts as four values.
  std::size_t count = 2 * j1_.size() + 4 * halfSpace_.size();
  for (const auto& w : windowed_) count += w->StoredValues();
  for (const auto& [rho, column] : stressColumns_) count += column.StoredValues();
  for (const auto& [rho, column] : fullColumns_) count += column.StoredValues();
  for (const auto& column : laneColumns_) count += column->StoredValues();
  for (const auto& g : geometries_) count += g->StoredValues();
  return count;
}

bool RunCaches::EntryKey::operator<(const EntryKey& o) const {
  // Entries are ordered by the table's address, not its contents, and then by the bits of the
  // ratio.
  return abscissae != o.abscissae ? std::less<const double*>()(abscissae, o.abscissae)
                                  : ratioBits < o.ratioBits;
}

DepthCache& RunCaches::Entry(const double* abscissae, int nNodes, double t) {
  // nNodes is used only when the entry is created.
  auto& slot = entries_[EntryKey{abscissae, Bits(t)}];
  if (!slot) slot = std::make_unique<DepthCache>(nNodes);
  return *slot;
}

void RunCaches::Trim() {
  // Counting is not free; the caches grow slowly, so look now and then.
  if (++calls_ % kCallsBetweenTrims != 0) return;
  std::size_t stored = 0;
  for (const auto& [key, entry] : entries_) stored += entry->StoredValues();
  // Past 12 × 2^20 = 12,582,912 values, every entry is dropped at once, and later Entry calls
  // start from empty caches.
  if (stored > kMaxStoredValues) entries_.clear();
}

}  // namespace velmo
