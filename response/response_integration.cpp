#include "response/response_integration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "response/half_space.h"
#include "response/transform_nodes.h"
#include "response/vector_lanes.h"
#include "response/windowed_walk.h"

namespace velmo {

namespace {

constexpr int kAlwaysIntegratedLimit = 450;
constexpr double kSmallStress = 1e-5;        // a term of a stress integral counts as small below
constexpr double kSmallDisplacement = 1e-6;  // a term of a displacement integral
// What the stopping rule leaves of a stress reaches a hundred times its
// small-term limit (1.3e-3 psi, seen in a soft layer under a stiff thin
// top: a walk can meet its run of small terms where the oscillating terms
// cross zero); a strain sums at most twice that over the modulus, which
// stays below half a microstrain in layers stiffer than this. In softer
// ones the limit shrinks with the square of the modulus (the leftover does
// not shrink in proportion): 0.04 microstrain at 1,000 psi.
constexpr double kSoftLayerModulus = 6400.0;  // psi
// Round-off that the specified waves may carry into a stress: a thousandth
// of what a stress must be good to (a thousandth of the tire pressure), and
// a hundredth of half a microstrain in the strains of the layer (a strain
// sums at most three stresses over the modulus). The estimate below stays
// above the round-off found against the normalised waves, mostly by far.
constexpr double kTrustedShareOfPressure = 1e-6;
constexpr double kTrustedStrain = 5e-9;

// The round-off a stress of layer L may carry at pressure p (psi).
double TrustedRoundOff(const WorkingLayerSystem& sys, int L, double p) {
  return std::min(kTrustedShareOfPressure * p, kTrustedStrain * sys.sysModulus[L] / 3.0);
}

// A Laguerre table resolves the Bessel waves of a pair, whose fastest
// frequency in x = m t is (1 + rho) / t, while their phase advances by less
// than about 7 radians from one node to the next where the integrand still
// counts (x near 10, where the weights have fallen to exp(-10)); past that
// the nodes alias on the waves and lose up to a few hundredths of the
// pressure (at 15 to 30 contact radii from a load at depths of 0.1 to 0.4
// radii). Pairs past kResolvedPhaseStep, with a margin, take the windowed
// nodes of the depth (windowed_nodes.h) instead; the others keep the table.
constexpr double kResolvedPhaseStep = 5.0;
constexpr double kWhereTheIntegrandCounts = 10.0;

// The spacing of the table's nodes (abscissae decreasing) at x = 10; 0 for
// a table that does not reach it.
double NodeSpacingWhereItCounts(const double* x, int nNodes) {
  for (int j = 0; j + 1 < nNodes; ++j)
    if (x[j] >= kWhereTheIntegrandCounts && x[j + 1] < kWhereTheIntegrandCounts)
      return x[j] - x[j + 1];
  return 0.0;
}

// Walks side by side, one lane each (vector_lanes.h).
constexpr int kWalkLanes = kColumnLanes;
static_assert(kWalkLanes == kVectorLanes);

// The parts of node j's integrands that every point and load shares, as
// the integrands group them: T = W F0 (bracket) and so on.
void ShareNodeParts(NodeTerms& node, double x, double w, double p, double t, double nu, double Kd,
                    bool displacementTerms) {
  const double P1 = node.p1, P2 = node.p2, P3 = node.p3, P4 = node.p4;
  node.W = w * p / t;
  node.Q = P1 + P2 + (1.0 + x) * P3 - (1.0 - x) * P4;
  node.zBracket = P1 + P2 - (1.0 - x - 2.0 * nu) * P3 + (1.0 + x - 2.0 * nu) * P4;
  node.rBracket = P1 + P2 + (1.0 + x + 2.0 * nu) * P3 - (1.0 - x + 2.0 * nu) * P4;
  node.p3MinusP4 = P3 - P4;
  if (displacementTerms) {
    node.Wm = node.W * node.m;
    node.vBracket = (P1 - P2) + (2.0 * nu + x) * P3 + (2.0 * nu - x) * P4;
    node.wKd = w * Kd;
    node.wBracket = (P1 - P2) - (2.0 - 4.0 * nu + x) * P4 - (2.0 - 4.0 * nu - x) * P3;
  }
}

// How far the round-off of rising waves can grow, as a share of the falling
// waves, before it reaches depth ratio t in layer L: a rising wave of a
// layer above the bottom one can leave the elimination with an absolute
// round-off of about the falling waves at the layer's top, and grows by
// exp(m d) over a distance d down the layer while the falling waves decay
// by exp(-m d). The round-off of layer L's own rising waves grows over
// t - top of L (the bottom layer has none); that of a layer above L across
// the whole layer, and it passes down into L with the falling waves. The
// longest of these stretches bounds the growth, exp(2 m length); how much
// of it a system shows depends on its pivots, and is often far less.
double RoundOffGrowthLength(const WorkingLayerSystem& sys, int L, double t) {
  const double* D = sys.sysDepth;
  double length = L < sys.nLayers ? t - (L == 1 ? 0.0 : D[L - 1]) : 0.0;
  for (int i = 1; i < L; ++i) length = std::max(length, D[i] - (i == 1 ? 0.0 : D[i - 1]));
  return length;
}

// What the round-off of the rising waves can add to a stress at depth ratio
// t, summed over the nodes a walk has solved: the falling waves' terms
// P2, P4 at the depth times their growth over `length` (RoundOffGrowthLength).
double RisingWaveRoundOff(const SolverWorkspace& ws, const double* x, int nNodes, int lowestReached,
                          double length) {
  double sum = 0.0;
  for (int j = nNodes; j >= lowestReached; --j) {
    if (!ws.nodeCached[j]) continue;
    const NodeTerms& node = ws.node[j];
    const double magnified = std::exp(2.0 * node.m * length);
    sum += std::fabs(node.W * node.m * node.besselJ1m) * magnified *
           (std::fabs(node.p2) + (2.0 + x[j - 1]) * std::fabs(node.p4));
  }
  return std::numeric_limits<double>::epsilon() * sum;
}

// Adds to out the stresses of a half-space of layer 1's material at depth
// ratio t under every load (the pairs of ws give the geometry).
void AddTopLayerHalfSpace(const SolverInputCopy& in, SolverWorkspace& ws, double p, double t,
                          const WalkOptions& walk, PointStresses& out) {
  const double nu = ws.system.sysPoisson[1];
  const int nPairs = in.nPoints * in.nLoads;
  for (int q = 0; q < nPairs; ++q) {
    PairGeometry& g = ws.pair[q];
    if (g.walkOf != q) continue;
    const HalfSpaceStresses h = StressesFromIntegrals(
        walk.cache ? walk.cache->HalfSpaceAt(g.rho, t) : CircularLoadIntegrals(g.rho, t), g.rho, t,
        nu);
    g.sums = StressSums{p * h.sz, p * h.sr, p * h.st};
  }
  for (int i = 0; i < in.nPoints; ++i) {
    double sz = 0.0, sx = 0.0, sy = 0.0;
    for (int k = 0; k < in.nLoads; ++k) {
      const PairGeometry& g = ws.pair[i * in.nLoads + k];
      const StressSums& h = ws.pair[g.walkOf].sums;
      sz += h.Sz;
      if (g.atCentre) {
        sx += h.St;
        sy += h.St;
      } else {
        sx += h.Sr * g.c * g.c + h.St * g.s * g.s;
        sy += h.St * g.c * g.c + h.Sr * g.s * g.s;
      }
    }
    out.sz[i] += sz;
    out.sx[i] += sx;
    out.sy[i] += sy;
  }
}

// The walks of one depth ratio: what the steps of IntegrateResponses share,
// and the steps. The walks copy the members they read into locals: a member
// would be read again after every call the loop makes.
class DepthWalks {
 public:
  DepthWalks(const SolverInputCopy& in, SolverWorkspace& ws, double p, const double* x,
             const double* w, int nNodes, double t, int L, bool nearSurface, bool unitGrowth,
             double depthInches, const NodeWalkRule& rule, const WalkOptions& walk,
             const NodeKernel& kernel);

  // Pair q = i nLoads + k of point i and load k: its distance and direction.
  void PlacePairs();
  // Pairs at the same distance share one walk: the first of them walks.
  void ShareEqualDistances();
  // The walk of every pair that walks, four at a time where they can share
  // the loop over the nodes (the order of the walks changes no value); the
  // pairs whose waves the table cannot resolve over the windowed nodes.
  void WalkDistinctPairs();
  // Every pair takes the sums of its walk; the loads superposed per point.
  void SumPairsIntoPoints(PointStresses& out);
  // Whether the round-off of the specified waves over the nodes walked
  // could pass what a stress may carry (TrustedRoundOff): then the depth is
  // walked again with the normalised waves.
  bool RoundOffOutgrowsStresses() const;

 private:
  // The first node a walk may use: nodes below it would need exp(2 m h)
  // beyond the guard for some layer (none for the forms that do not grow).
  int FirstUsableNode() const;
  // Solves node j's layer system when a walk first reaches it and keeps its
  // terms; with the run caches node j - 1 too, which the walk is likely to
  // need next.
  void SolveNode(int j);
  // One pair at distance rho over the nodes, smallest abscissa first.
  StressSums WalkOnePair(double rho);
  // Whether the table's nodes alias on the Bessel waves of a pair at
  // distance rho (kResolvedPhaseStep).
  bool TableAliases(double rho) const;
  // The pairs pairs[0 .. count-1] over the windowed nodes of the depth,
  // with the waves normalised per layer over the layers uncut.
  void WalkWindowedPairsUncut(const int* pairs, int count);

 public:
  // More than (G - 1) kWalkLanes and at most G kWalkLanes pairs off the
  // load axis at once, in G groups of lanes in vectors V (WalkPairsInLanes).
  template <class V, int G>
  [[gnu::always_inline]] inline void WalkLanes(const int* pair, int count);

 private:
  const SolverInputCopy& in_;
  SolverWorkspace& ws_;
  const double p_;
  const double* x_;
  const double* w_;
  const int nNodes_;
  const double t_;
  const int L_;
  const bool nearSurface_;
  const bool unitGrowth_;
  const double depthInches_;
  const NodeWalkRule& rule_;
  const WalkOptions& walk_;
  const NodeKernel& kernel_;
  const bool specified_;  // the layer system's own waves

  // Nodes above lastTested_ (the smallest abscissae) are always integrated.
  double lastTested_;
  int lastTestedNode_;
  int j0_;  // FirstUsableNode()
  double nu_, twoNu_;
  double Kd_;  // displacement scale of the single-depth solver's extra terms
  int smallLimit_;
  double smallStress_;  // the small-term limit of a stress (kSoftLayerModulus)
  GeometryExponentials* exponentials_;
  bool byPairs_;  // neighbouring nodes' systems solved side by side
  // The walks have used the nodes from nNodes down to lowestReached_.
  int lowestReached_;
  // Largest (1 + rho) / t the table resolves (0: every pair walks the table).
  double resolvedFrequency_;
};

DepthWalks::DepthWalks(const SolverInputCopy& in, SolverWorkspace& ws, double p, const double* x,
                       const double* w, int nNodes, double t, int L, bool nearSurface,
                       bool unitGrowth, double depthInches, const NodeWalkRule& rule,
                       const WalkOptions& walk, const NodeKernel& kernel)
    : in_(in),
      ws_(ws),
      p_(p),
      x_(x),
      w_(w),
      nNodes_(nNodes),
      t_(t),
      L_(L),
      nearSurface_(nearSurface),
      unitGrowth_(unitGrowth),
      depthInches_(depthInches),
      rule_(rule),
      walk_(walk),
      kernel_(kernel),
      specified_(kernel.form == WaveForm::Specified) {
  WorkingLayerSystem& sys = ws.system;
  lastTested_ = std::min(nNodes - std::trunc(5.0 * t), double(kAlwaysIntegratedLimit));
  lastTestedNode_ = lastTested_ < 0.0 ? 0 : static_cast<int>(lastTested_);
  j0_ = FirstUsableNode();
  sys.sysGrowth[sys.nLayers] = 1.0;
  std::fill(ws.nodeCached, ws.nodeCached + nNodes + 1, false);

  nu_ = sys.sysPoisson[L];
  twoNu_ = 2.0 * nu_;
  smallLimit_ = nearSurface ? rule.smallTermsNearSurface : rule.smallTermsOrdinary;
  const double softness = std::min(1.0, sys.sysModulus[L] / kSoftLayerModulus);
  smallStress_ = kSmallStress * softness * softness;
  Kd_ = (1.0 + nu_) * in.radius * (p / t) / sys.sysModulus[L];
  exponentials_ = walk.cache && specified_ ? &walk.cache->Exponentials(sys, L) : nullptr;
  byPairs_ = exponentials_ && walk.bandOnly;
  if (byPairs_) FormLayerTerms(sys, ws.layerTerms);
  lowestReached_ = nNodes + 1;
  // The layer system's own waves with their growth factors replaced by 1
  // are a different integrand, which the windowed nodes do not take.
  const double spacing = NodeSpacingWhereItCounts(x, nNodes);
  resolvedFrequency_ = !unitGrowth && spacing > 0.0 && (kernel.form == WaveForm::Specified ||
                                                        kernel.form == WaveForm::Normalised)
                           ? kResolvedPhaseStep / spacing
                           : 0.0;
}

bool DepthWalks::TableAliases(double rho) const {
  return resolvedFrequency_ > 0.0 && (1.0 + rho) / t_ > resolvedFrequency_;
}

int DepthWalks::FirstUsableNode() const {
  const WorkingLayerSystem& sys = ws_.system;
  const int n = sys.nLayers;
  const double* D = sys.sysDepth;
  double hmax = D[L_];
  for (int i = 2; i <= n - 1; ++i) hmax = std::max(hmax, D[i] - D[i - 1]);
  if (!(t_ < hmax)) return 1;
  for (int j = 1; j <= nNodes_; ++j)
    if (2.0 * hmax * x_[j - 1] / t_ < rule_.exponentGuard) return j;
  return nNodes_ + 1;
}

void DepthWalks::SolveNode(int j) {
  const double* x = x_;
  const double* w = w_;
  int count = 1;  // node j and the nodes below it the walk is likely to need next
  if (byPairs_)
    while (count < kSystemLanes && j - count >= j0_ && !ws_.nodeCached[j - count]) ++count;
  if (count > 1) {
    NodeTerms ahead[kSystemLanes - 1];
    bool aheadSolved[kSystemLanes - 1];
    ws_.node[j] = SolveTransformNodesSideBySide(ws_, j, count, x, t_, L_, unitGrowth_, depthInches_,
                                                walk_, *exponentials_, ahead, aheadSolved);
    for (int k = 1; k < count; ++k) {
      if (!aheadSolved[k - 1]) continue;
      ws_.node[j - k] = ahead[k - 1];
      ShareNodeParts(ws_.node[j - k], x[j - k - 1], w[j - k - 1], p_, t_, nu_, Kd_,
                     rule_.displacementTerms);
      ws_.nodeCached[j - k] = true;
    }
  } else {
    ws_.node[j] = specified_ ? SolveTransformNode(ws_, j, x[j - 1], t_, L_, unitGrowth_,
                                                  depthInches_, walk_, exponentials_)
                             : NormalisedWaveNode(ws_, j, x[j - 1], t_, L_, depthInches_, walk_);
  }
  ShareNodeParts(ws_.node[j], x[j - 1], w[j - 1], p_, t_, nu_, Kd_, rule_.displacementTerms);
  ws_.nodeCached[j] = true;
}

// The vertical, radial and tangential stress sums, which depend on the
// distance rho only. Sv, Su, Sw (shear stress, radial and vertical
// displacement) only steer the stopping rule of the single-depth solver.
StressSums DepthWalks::WalkOnePair(double rho) {
  SolverWorkspace& ws = ws_;
  const double* x = x_;
  const double* w = w_;
  const int nNodes = nNodes_, j0 = j0_, smallLimit = smallLimit_;
  const double p = p_, t = t_, nu = nu_, Kd = Kd_, lastTested = lastTested_, twoNu = twoNu_;
  const double smallStress = smallStress_;
  const bool nearSurface = nearSurface_, displacementTerms = rule_.displacementTerms;
  const bool formEachTime = !walk_.cache;
  double Sz = 0.0, Sr = 0.0, St = 0.0, Sv = 0.0, Su = 0.0, Sw = 0.0;
  SmallTermRun small;
  auto count = [&small](double term, double limit) { small.Add(term, limit); };
  BesselColumn* column = walk_.cache && rho > kPointOnAxis
                             ? &walk_.cache->Column(rho, displacementTerms)
                             : nullptr;
  int j = nNodes;
  for (; j >= j0; --j) {
    if (!ws.nodeCached[j]) {
      SolveNode(j);
    } else if (formEachTime) {
      // Without the caches every value is formed where it is used, as the
      // integrands are written: the same numbers, once per point.
      ShareNodeParts(ws.node[j], x[j - 1], w[j - 1], p, t, nu, Kd, displacementTerms);
    }
    const NodeTerms& node = ws.node[j];
    BesselFactors f{};
    if (rho <= kPointOnAxis) {
      f = {node.m * node.besselJ1m, 0.5 * node.m * node.besselJ1m, node.besselJ1m, 0.0};
    } else if (column) {
      const double* stored = column->At(nNodes - j, rho, node.m, node.besselJ1m);
      f.F0 = stored[0];
      f.F1 = stored[1];
      if (displacementTerms) {
        f.G0 = stored[2];
        f.F2 = stored[3];
      }
    } else {
      f = OffAxisBesselFactors(rho, node.m, node.besselJ1m);
    }
    const double W = node.W;
    const double Tz = W * f.F0 * node.zBracket;
    Sz = Sz + Tz;
    const double Tr = W * (f.F0 * node.rBracket - f.F1 * node.Q);
    Sr = Sr - Tr;
    const double Tt = W * (twoNu * f.F0 * node.p3MinusP4 + f.F1 * node.Q);
    St = St - Tt;
    double Tv = 0.0, Tu = 0.0, Tw = 0.0;
    if (displacementTerms) {
      Tv = node.Wm * f.F2 * node.vBracket;
      Sv = Sv - Tv;
      Tu = node.wKd * f.F2 * node.Q;
      Su = Su + Tu;
      Tw = node.wKd * f.G0 * node.wBracket;
      Sw = Sw - Tw;
    }
    if (j <= lastTested) {
      if (!nearSurface) count(Tz, smallStress);
      count(Tr, smallStress);
      count(Tt, smallStress);
      if (displacementTerms) {
        if (!nearSurface) count(Tv, smallStress);
        count(Tw, kSmallDisplacement);
        count(Tu, kSmallDisplacement);
      }
      if (small.EndsWalk(smallLimit)) break;
    }
  }
  lowestReached_ = std::min(lowestReached_, std::max(j, j0));
  return StressSums{Sz, Sr, St};
}

// The pairs pair[0 .. count-1], lane by lane the operations of WalkOnePair
// (stress terms only, Bessel factors from the run cache's lane column). A
// lane that meets the stopping rule keeps its sums; the others walk on, and
// an ended or unused lane goes on with values nobody reads.
//
// The stopping rule is counted in whole nodes: where its count of small
// terms is a multiple of the terms a node tests (WalkDistinctPairs sends no
// other rule here), the run of small terms reaches it at the end of a node
// exactly when each of the last count / terms nodes had all its tested
// terms small (the run is at most terms - 1 short of a whole number of such
// nodes).
template <class V, int G>
void DepthWalks::WalkLanes(const int* pair, int count) {
  const int nNodes = nNodes_, j0 = j0_, lastTestedNode = lastTestedNode_;
  const bool nearSurface = nearSurface_;
  const double smallStress = smallStress_;
  const int smallNodes = smallLimit_ / (nearSurface ? 2 : 3);
  // Group g: the pairs pair[kWalkLanes g ..], its lane column, its sums.
  // Every group holds a pair (count > kWalkLanes (G - 1)), so the loops over
  // the groups have a fixed length and unroll.
  int live = 0;  // groups with a lane still walking
  LaneColumn* column[G];
  const double* stored[G];
  std::size_t storedEntries[G];
  LaneMaskOf<V> walking[G];
  const Lanes<V> zero = Splat<Lanes<V>>(0.0);
  Lanes<V> Sz[G], Sr[G], St[G], run[G];
  for (int g = 0; g < G; ++g) {
    const int lanes = std::min(kWalkLanes, count - kWalkLanes * g);
    double rho[kWalkLanes];
    for (int l = 0; l < kWalkLanes; ++l)
      rho[l] = ws_.pair[pair[kWalkLanes * g + (l < lanes ? l : 0)]].rho;
    column[g] = &walk_.cache->Lanes(rho, lanes);
    stored[g] = column[g]->Values();
    storedEntries[g] = column[g]->Entries();
    walking[g] = MaskWhere<V>([lanes](int l) { return l < lanes; });
    Sz[g] = Sr[g] = St[g] = run[g] = zero;
    live |= 1 << g;
  }
  const Lanes<V> one = Splat<Lanes<V>>(1.0);
  const Lanes<V> ending = Splat<Lanes<V>>(smallNodes);
  const double twoNu = twoNu_;
  auto keep = [&](int g, int l) {
    ws_.pair[pair[kWalkLanes * g + l]].sums = StressSums{Sz[g][l], Sr[g][l], St[g][l]};
  };
  int j = nNodes;
  for (; j >= j0; --j) {
    if (!ws_.nodeCached[j]) SolveNode(j);
    const NodeTerms& node = ws_.node[j];
    const std::size_t k = nNodes - j;
    const double W = node.W, Q = node.Q;
    const bool tested = j <= lastTestedNode;
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      if (!(live & (1 << g))) continue;
      const double* f;
      if (k < storedEntries[g]) {
        f = stored[g] + 2 * kWalkLanes * k;
      } else {
        f = column[g]->At(k, node.m, node.besselJ1m);  // the column grows (and may move)
        stored[g] = column[g]->Values();
        storedEntries[g] = column[g]->Entries();
      }
      const Lanes<V> F0 = LoadLanes<V>(f), F1 = LoadLanes<V>(f + kWalkLanes);
      const Lanes<V> Tz = W * F0 * node.zBracket;
      Sz[g] = Sz[g] + Tz;
      const Lanes<V> F1Q = F1 * Q;  // in both Tr and Tt
      const Lanes<V> Tr = W * (F0 * node.rBracket - F1Q);
      Sr[g] = Sr[g] - Tr;
      const Lanes<V> Tt = W * (twoNu * F0 * node.p3MinusP4 + F1Q);
      St[g] = St[g] - Tt;
      if (tested) {
        LaneMaskOf<V> small = (Magnitude(Tr) < smallStress) & (Magnitude(Tt) < smallStress);
        if (!nearSurface) small &= Magnitude(Tz) < smallStress;
        run[g] = Select(small, run[g] + one, zero);
        const LaneMaskOf<V> ends = (run[g] >= ending) & walking[g];
        if (AnyLane(ends)) {
          for (int l = 0; l < kWalkLanes; ++l)
            if (ends[l]) keep(g, l);
          walking[g] &= ~ends;
          if (!AnyLane(walking[g])) live &= ~(1 << g);
        }
      }
    }
    if (!live) break;
  }
  lowestReached_ = std::min(lowestReached_, std::max(j, j0));
  for (int g = 0; g < G; ++g)
    for (int l = 0; l < kWalkLanes; ++l)
      if (walking[g][l]) keep(g, l);
}

// The pairs together[0 .. n-1], up to four groups of kWalkLanes at a time
// (one group's waits overlap the others' work, and the node's values are
// read once for all), with the widest vectors the processor has
// (vector_lanes.h). More groups at once would no longer fit the registers.
template <class V>
[[gnu::always_inline]] inline void WalkGroups(DepthWalks& walks, const int* together, int n) {
  constexpr int kPairsAtOnce = 4 * kWalkLanes;
  for (int e = 0; e < n; e += kPairsAtOnce) {
    const int count = std::min(kPairsAtOnce, n - e);
    switch ((count + kWalkLanes - 1) / kWalkLanes) {
      case 4: walks.WalkLanes<V, 4>(together + e, count); break;
      case 3: walks.WalkLanes<V, 3>(together + e, count); break;
      case 2: walks.WalkLanes<V, 2>(together + e, count); break;
      default: walks.WalkLanes<V, 1>(together + e, count); break;
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void WalkGroupsWide(DepthWalks& walks, const int* together, int n) {
  WalkGroups<WideVector>(walks, together, n);
}
#endif

void WalkPairsInLanes(DepthWalks& walks, const int* together, int n, bool wideVectors) {
#if defined(__x86_64__) || defined(__i386__)
  if (wideVectors && WideVectorsAvailable()) {
    WalkGroupsWide(walks, together, n);
    return;
  }
#endif
  WalkGroups<NarrowVector>(walks, together, n);
}

void DepthWalks::PlacePairs() {
  const double a = in_.radius;
  for (int i = 0; i < in_.nPoints; ++i) {
    for (int k = 0; k < in_.nLoads; ++k) {
      PairGeometry& g = ws_.pair[i * in_.nLoads + k];
      const double dx = in_.pointX[i] - in_.loadX[k];
      const double dy = in_.pointY[i] - in_.loadY[k];
      g.atCentre = dx == 0.0 && dy == 0.0;
      g.c = g.s = g.rho = 0.0;
      if (!g.atCentre) {
        const double r = std::sqrt(dx * dx + dy * dy);
        g.c = dx / r;
        g.s = dy / r;
        g.rho = r / a;
      }
    }
  }
}

void DepthWalks::ShareEqualDistances() {
  const int nPairs = in_.nPoints * in_.nLoads;
  for (int q = 0; q < nPairs; ++q) ws_.pair[q].walkOf = q;
  if (!walk_.shareEqualDistances) return;
  // Equal to the bit: a shared walk gives each pair the sums its own walk
  // would. The sharing depends on the distances alone, which the calls of a
  // run repeat: the run cache keeps it.
  std::uint64_t bits[kBlockPoints * kSolverMaxLoads];
  bits[0] = 0;  // a call without pairs still hands over a set array
  for (int q = 0; q < nPairs; ++q) std::memcpy(&bits[q], &ws_.pair[q].rho, sizeof bits[q]);
  if (const int* kept = walk_.cache ? walk_.cache->SharedWalks(bits, nPairs) : nullptr) {
    for (int q = 0; q < nPairs; ++q) ws_.pair[q].walkOf = kept[q];
    return;
  }
  int* order = ws_.pairOrder;
  for (int q = 0; q < nPairs; ++q) order[q] = q;
  std::sort(order, order + nPairs,
            [&](int u, int v) { return bits[u] != bits[v] ? bits[u] < bits[v] : u < v; });
  for (int q = 1; q < nPairs; ++q)
    if (bits[order[q]] == bits[order[q - 1]]) ws_.pair[order[q]].walkOf = ws_.pair[order[q - 1]].walkOf;
  if (walk_.cache) {
    int walkOf[kBlockPoints * kSolverMaxLoads];
    for (int q = 0; q < nPairs; ++q) walkOf[q] = ws_.pair[q].walkOf;
    walk_.cache->KeepSharedWalks(bits, walkOf, nPairs);
  }
}

void DepthWalks::WalkDistinctPairs() {
  const int nPairs = in_.nPoints * in_.nLoads;
  int alone[kBlockPoints * kSolverMaxLoads], together[kBlockPoints * kSolverMaxLoads];
  int windowed[kBlockPoints * kSolverMaxLoads];
  int nAlone = 0, nTogether = 0, nWindowed = 0;
  // The lanes read the lane columns of the run cache and count the stopping
  // rule in whole nodes (WalkLanes).
  const bool byLanes = walk_.cache && !rule_.displacementTerms &&
                       rule_.smallTermsOrdinary % 3 == 0 && rule_.smallTermsNearSurface % 2 == 0;
  for (int q = 0; q < nPairs; ++q) {
    if (ws_.pair[q].walkOf != q) continue;
    if (TableAliases(ws_.pair[q].rho))
      windowed[nWindowed++] = q;
    else if (byLanes && ws_.pair[q].rho > kPointOnAxis)
      together[nTogether++] = q;
    else
      alone[nAlone++] = q;
  }
  if (nTogether % kWalkLanes == 1) alone[nAlone++] = together[--nTogether];
  for (int e = 0; e < nAlone; ++e) ws_.pair[alone[e]].sums = WalkOnePair(ws_.pair[alone[e]].rho);
  if (nTogether > 0) WalkPairsInLanes(*this, together, nTogether, walk_.wideVectors);
  if (nWindowed > 0) WalkWindowedPairsUncut(windowed, nWindowed);
}

void DepthWalks::WalkWindowedPairsUncut(const int* pairs, int count) {
  // After the table's walks, which read the growth factors of the system.
  // The normalised waves grow nowhere, so they take the layers as they are,
  // fewer than the cut ones; the cut system is put back for what follows.
  WorkingLayerSystem& sys = ws_.system;
  const WorkingLayerSystem cut = sys;
  LoadWorkingLayers(in_, in_.nLayers, sys);
  BANDWIDTH(sys, ws_.band.rowExtent, ws_.band.colExtent);
  WalkWindowedPairs(in_, ws_, p_, t_, L_ == 1 ? 1 : LayerHolding(sys, t_), walk_,
                    NodeKernel{WaveForm::NormalisedEveryNode, t_}, depthInches_, pairs, count);
  sys = cut;
  BANDWIDTH(sys, ws_.band.rowExtent, ws_.band.colExtent);
}

void DepthWalks::SumPairsIntoPoints(PointStresses& out) {
  for (int i = 0; i < in_.nPoints; ++i) {
    double sz = 0.0, sx = 0.0, sy = 0.0;
    for (int k = 0; k < in_.nLoads; ++k) {
      PairGeometry& g = ws_.pair[i * in_.nLoads + k];
      if (g.walkOf != i * in_.nLoads + k) g.sums = ws_.pair[g.walkOf].sums;
      const double Sz = g.sums.Sz, Sr = g.sums.Sr, St = g.sums.St;
      sz += Sz;
      if (g.atCentre) {
        sx += St;
        sy += St;
      } else {
        const double c = g.c, s = g.s;
        sx += Sr * c * c + St * s * s;
        sy += St * c * c + Sr * s * s;
      }
    }
    out.sz[i] = sz;
    out.sx[i] = sx;
    out.sy[i] = sy;
  }
}

// Deep in a thick layer, or under one, the growth factors of the specified
// waves can magnify the round-off of the rising waves past the stresses
// themselves. A bound that is not a number is no bound.
bool DepthWalks::RoundOffOutgrowsStresses() const {
  if (!specified_ || unitGrowth_) return false;
  const double length = RoundOffGrowthLength(ws_.system, L_, t_);
  return !(RisingWaveRoundOff(ws_, x_, nNodes_, lowestReached_, length) <=
           TrustedRoundOff(ws_.system, L_, p_));
}

}  // namespace

void IntegrateResponses(const SolverInputCopy& in, SolverWorkspace& ws, double p, const double* x,
                        const double* w, int nNodes, double t, int L, bool nearSurface,
                        bool unitGrowth, double depthInches, const NodeWalkRule& rule,
                        const WalkOptions& walk, PointStresses& out, const NodeKernel& kernel) {
  DepthWalks walks(in, ws, p, x, w, nNodes, t, L, nearSurface, unitGrowth, depthInches, rule, walk,
                   kernel);
  walks.PlacePairs();
  walks.ShareEqualDistances();
  if (kernel.form == WaveForm::TopLayerRemainder || kernel.form == WaveForm::NormalisedEveryNode)
    WalkWindowedPairs(in, ws, p, t, L, walk, kernel, depthInches);
  else
    walks.WalkDistinctPairs();
  walks.SumPairsIntoPoints(out);
  if (kernel.form == WaveForm::TopLayerRemainder)
    AddTopLayerHalfSpace(in, ws, p, kernel.depthRatio, walk, out);
  // Then the same nodes once more with the normalised waves.
  if (walks.RoundOffOutgrowsStresses())
    IntegrateResponses(in, ws, p, x, w, nNodes, t, L, nearSurface, false, depthInches, rule, walk,
                       out, NodeKernel{WaveForm::Normalised, t});
}

}  // namespace velmo
