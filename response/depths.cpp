#include "response/depths.h"

#include <cmath>
#include <string>

#include "platform/run_error.h"
#include "response/response_blocks.h"
#include "records/physical_constants.h"

namespace velmo {

static_assert(kMaxSolverDepths <= kBlockDepths, "every solver depth needs its column in the result blocks");
static_assert(kMaxSublayers - 1 + 2 <= kMaxMidDepths, "mid-depths of every sublayer but the last, and two more");

namespace {

// Depth tolerances: 0.1 while the damage depths are listed, 0.3 afterwards.
// The damage accumulation interpolates a mid-depth shallower than 0.3 near
// the surface and looks every other one up among the solver depths, so a
// mid-depth of exactly 0.3 (a 0.6 in top sublayer) is a solver depth too.
constexpr double kDamageDepthTolerance = 0.1;
constexpr double kMidDepthTolerance = 0.3;
// A last sublayer at least this thick gets two evaluation points near its top.
constexpr double kThickLastSublayer = 24.0;
constexpr double kBelowTopOfLast = 0.01;
// Pounds per cubic foot to pounds per cubic inch.
constexpr double kCubicInchesPerCubicFoot = 1728.0;

[[noreturn]] void Refuse(const std::string& what) {
  throw platform::RunError(platform::ErrorKind::InputRefused, "", 0, what);
}

void RequireSublayerCount(int n) {
  if (n < 1 || n > kMaxSublayers)
    Refuse("the layer structure has " + std::to_string(n) + " analysis sublayers; 1 to " +
           std::to_string(kMaxSublayers) + " are allowed");
}

void AppendDamageDepth(DepthSet& d, double depth, int sublayer) {
  if (d.nDamageDepths >= kMaxDamageDepths)
    Refuse("the layer structure needs more than " + std::to_string(kMaxDamageDepths) +
           " fatigue evaluation depths (too many asphalt or stabilized sublayers)");
  d.damageDepths[d.nDamageDepths] = depth;
  d.damageDepthSublayer[d.nDamageDepths] = sublayer;
  ++d.nDamageDepths;
}

void AppendMidDepth(DepthSet& d, double depth) {
  if (d.nMidDepths >= kMaxMidDepths)
    Refuse("the layer structure needs more than " + std::to_string(kMaxMidDepths) +
           " sublayer mid-depths");
  d.midDepths[d.nMidDepths++] = depth;
}

void AppendSolverDepth(DepthSet& d, double depth) {
  if (d.nSolverDepths >= kMaxSolverDepths)
    Refuse("the layer structure needs more than " + std::to_string(kMaxSolverDepths) +
           " solver evaluation depths");
  d.solverDepths[d.nSolverDepths++] = depth;
}

}  // namespace

DepthSet EvaluationDepths(PavementStructure s, double /*contactRadius*/,
                          int /*lastNewAsphaltSublayer*/) {
  const int n = s.nSublayers;
  RequireSublayerCount(n);
  const double* h = s.sublayerThickness;
  DepthSet d;

  // Mid-depths of sublayers 0..n-2; the last sublayer has none of its own.
  d.midDepths[0] = 0.5 * h[0];
  for (int k = 1; k <= n - 2; ++k) {
    d.midDepths[k] = d.midDepths[k - 1] + 0.5 * h[k - 1] + 0.5 * h[k];
  }
  d.nMidDepths = n - 1;
  if (h[n - 1] >= kThickLastSublayer) {
    const double topOfLast =
        n >= 2 ? d.midDepths[n - 2] + 0.5 * h[n - 2] + kBelowTopOfLast : kBelowTopOfLast;
    AppendMidDepth(d, topOfLast);
    AppendMidDepth(d, topOfLast + kSecondPointSpacing);
  }

  // Damage depths: the surface, just above the bottom of the top sublayer,
  // and just above the bottom of every asphalt or stabilized sublayer below.
  AppendDamageDepth(d, 0.0, 0);
  AppendDamageDepth(d, DamageDepthAbove(h[0]), 0);
  double bottom = h[0];
  for (int k = 1; k <= n - 1; ++k) {
    bottom = bottom + h[k];
    if (TakesFatigue(s.sublayerType[k])) AppendDamageDepth(d, DamageDepthAbove(bottom), k);
  }

  // Solver depths: the surface (and 0.1 under a thin top), then every damage
  // depth and every mid-depth outside the tolerance, exactly as built.
  d.depthTolerance = kDamageDepthTolerance;
  AppendSolverDepth(d, 0.0);
  if (d.depthTolerance > d.midDepths[0] || d.depthTolerance > std::fabs(d.damageDepths[1]))
    AppendSolverDepth(d, kDamageDepthTolerance);
  for (int j = 0; j < d.nDamageDepths; ++j)
    if (std::fabs(d.damageDepths[j]) > d.depthTolerance) AppendSolverDepth(d, d.damageDepths[j]);
  d.depthTolerance = kMidDepthTolerance;
  for (int j = 0; j < d.nMidDepths; ++j)
    if (std::fabs(d.midDepths[j]) >= d.depthTolerance) AppendSolverDepth(d, d.midDepths[j]);
  return d;
}

PavementStructure MergeSimilarLayers(PavementStructure s) {
  const int n = s.nSublayers;
  RequireSublayerCount(n);
  const double* e = s.sublayerModulus;
  const int* layer = s.sublayerLayer;

  PavementStructure merged;
  merged.nSublayers = n;
  int kept = 0;
  merged.sublayerThickness[0] = s.sublayerThickness[0];
  merged.sublayerPoisson[0] = s.sublayerPoisson[0];
  merged.sublayerModulus[0] = e[0];
  for (int k = 1; k < n; ++k) {
    // Neighbouring input moduli are compared, not the kept one: a chain of
    // small steps merges whole.
    if (0.1 * e[k - 1] > std::fabs(e[k] - e[k - 1]) && layer[k] == layer[k - 1]) {
      merged.sublayerThickness[kept] += s.sublayerThickness[k];
      --merged.nSublayers;
    } else {
      merged.sublayerInterface[kept] = s.sublayerInterface[k - 1];
      ++kept;
      merged.sublayerThickness[kept] = s.sublayerThickness[k];
      merged.sublayerPoisson[kept] = s.sublayerPoisson[k];
      merged.sublayerModulus[kept] = e[k];
    }
  }
  return merged;
}

namespace {

// The position flags of an asphalt sublayer: the top sublayer (1 and 3) and
// the bottom of an asphalt layer that does not rest on a slab (2).
void SetAsphaltPositionFlags(int* f, int k, bool slabAbove, int below, bool overlayOnExisting) {
  if (k == 0) {
    f[kSurfaceSublayerFlag] = 1;
    f[kSurfaceSublayerFlagB] = 1;
    f[kAsphaltBottomFlag] = below == ConcreteSlab ? 0 : 1;
    return;
  }
  f[kSurfaceSublayerFlag] = 0;
  f[kSurfaceSublayerFlagB] = 0;
  if (slabAbove) {
    f[kAsphaltBottomFlag] = 0;
  } else if (below != Asphalt) {
    f[kAsphaltBottomFlag] = below == ConcreteSlab ? 0 : 1;
  } else {
    // A new asphalt layer resting on an existing one: the bottom of the
    // overlay.
    f[kAsphaltBottomFlag] = overlayOnExisting ? 1 : 0;
  }
}

}  // namespace

void SetLayerAnalysisFlags(AnalysisFlags& flags, PavementStructure s,
                           ExistingPavementBlock existing) {
  const int n = s.nSublayers;
  RequireSublayerCount(n);
  constexpr int kNone = -1;  // type "below" the last sublayer
  auto isExisting = [&](int inputLayer) {
    return inputLayer >= 0 && inputLayer < kInputLayerSlots &&
           existing.existingLayerFlag[inputLayer] > 0;
  };

  bool slabAbove = false;  // a concrete slab at or above sublayer k
  for (int k = 0; k < n; ++k) {
    const int type = s.sublayerType[k];
    const int below = k + 1 < n ? s.sublayerType[k + 1] : kNone;
    if (type == ConcreteSlab) slabAbove = true;
    int* f = flags.flag[k];
    if (type == Asphalt) {
      const bool overlayOnExisting = below == Asphalt && !isExisting(s.sublayerLayer[k]) &&
                                     isExisting(s.sublayerLayer[k + 1]);
      SetAsphaltPositionFlags(f, k, slabAbove, below, overlayOnExisting);
    }
    for (const FlagSetting& setting : MaterialOf(type).flags) {
      if (setting.flag == kNoFlag) continue;
      switch (setting.rule) {
        case FlagRule::On:
          f[setting.flag] = 1;
          break;
        case FlagRule::OnUnlessSlabAbove:
          f[setting.flag] = slabAbove ? 0 : 1;
          break;
        case FlagRule::Off:
          f[setting.flag] = 0;
          break;
      }
    }
  }
}

GeostaticProfile GeostaticStress(PavementStructure s, DepthSet depths) {
  RequireSublayerCount(s.nSublayers);
  const int c = depths.nMidDepths;
  if (c < 2 || c > kMaxSublayers)
    Refuse("the geostatic stresses need 2 to " + std::to_string(kMaxSublayers) +
           " sublayer mid-depths; the layer structure gives " + std::to_string(c));
  auto layerOf = [&](int k) {
    const int i = s.sublayerLayer[k];
    if (i < 0 || i >= kUnitWeightSlots)
      Refuse("sublayer " + std::to_string(k) + " names input layer " + std::to_string(i) +
             ", which has no unit weight");
    return i;
  };
  auto unitWeightPerInch = [&](int i) {
    return s.unitWeightRatio[i] * kWaterUnitWeight / kCubicInchesPerCubicFoot;
  };

  GeostaticProfile g;
  double sigma = 0.0;
  for (int k = 0; k <= c - 3; ++k) {
    const int i = layerOf(k);
    const double half = unitWeightPerInch(i) * 0.5 * s.sublayerThickness[k];
    sigma = sigma + half;
    g.stress[k] = sigma;
    g.stress[kMaxSublayers + k] = s.lateralPressureCoefficient[i] * sigma;
    sigma = sigma + half;
  }
  const int i = layerOf(c - 2);
  g.stress[c - 2] = sigma;
  g.stress[kMaxSublayers + c - 2] = s.lateralPressureCoefficient[i] * sigma;
  g.stress[c - 1] = sigma + unitWeightPerInch(i) * kSecondPointSpacing;
  g.stress[kMaxSublayers + c - 1] = s.lateralPressureCoefficient[i] * g.stress[c - 1];
  return g;
}

std::array<double, kMaxSublayers> SublayerMidDepths(PavementStructure s) {
  const int n = s.nSublayers;
  RequireSublayerCount(n);
  std::array<double, kMaxSublayers> mid{};
  mid[0] = 0.5 * s.sublayerThickness[0];
  for (int k = 1; k < n; ++k)
    mid[k] = mid[k - 1] + 0.5 * s.sublayerThickness[k - 1] + 0.5 * s.sublayerThickness[k];
  return mid;
}

}  // namespace velmo
