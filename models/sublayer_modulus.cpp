#include "models/sublayer_modulus.h"

#include <cmath>
#include <string>

#include "models/aged_modulus.h"
#include "models/damage_relations.h"
#include "models/fatigue.h"
#include "platform/warnings.h"
#include "platform/run_error.h"
#include "records/traffic_records.h"

namespace velmo {
namespace {

// The caller's sublayer columns: input layer, material code and thickness
// of each of the n sublayers.
struct SublayerColumns {
  int n = 0;
  const int* layerOf = nullptr;
  const int* types = nullptr;
  const double* thickness = nullptr;  // in
};

// Climate and age of the analysis step.
struct StepConditions {
  const double* unboundFactor = nullptr;      // per sublayer, unbound input form 0
  const double (*temperatures)[5] = nullptr;  // per sublayer and quintile, deg F
  double maat = 0.0;                          // mean annual air temperature, deg F
  int quintile = 1;                           // 1..5
  int calendarMonth = 1;                      // 1..12, column of the monthly moduli
  int agingMonths = 0;                        // age of a new asphalt layer
};

// The traffic's loading: the tandem geometry and speed that give the
// loading frequency, and the caller's frequency table.
struct Loading {
  double tandemSpacing = 0.0;  // in
  double contactRadius = 0.0;  // in
  double speed = 0.0;          // mph
  int trafficMode = 0;
  double* frequencies = nullptr;  // written per sublayer in mode 0, read per layer in mode 1
};

// How an existing asphalt layer (age > 0) is aged and weakened: by the
// cracking its damage implies, or by the damage itself.
struct ExistingLayers {
  const double* age = nullptr;         // months, per input layer
  double depthOffset = 0.0;            // in
  double* undamagedModulus = nullptr;  // per sublayer, written
  bool byCracking = true;
  const double* damage = nullptr;  // per input layer, fraction
  std::array<double, 4> crack{};   // C1, C2, -, C4
  double acThickness = 0.0;        // in, all existing asphalt
};

// Everything one update reads besides the structure.
struct SublayerUpdate {
  const AcMixTable* mix = nullptr;
  platform::Warnings* warnings = nullptr;  // the run's (platform/warnings.h)
  SublayerColumns columns;
  StepConditions step;
  Loading loading;
  ExistingLayers existing;
};

// One asphalt sublayer: what its modulus at a loading frequency depends on.
struct AsphaltSublayer {
  int k = 0;                  // sublayer
  int i = 0;                  // its input layer
  double zMid = 0.0;          // aging depth, in
  double temperature = 0.0;   // of the step's quintile, deg F
  bool existing = false;      // part of the existing pavement
  double cracking = 0.0;      // existing cracking, when weakened by cracking
};

[[noreturn]] void Refuse(const std::string& what) {
  throw platform::RunError(platform::ErrorKind::InputRefused, "", 0, what);
}

void CheckIndices(const SublayerColumns& c, int quintile) {
  if (c.n < 0 || c.n > kMaxSublayers) {
    Refuse("sublayer count " + std::to_string(c.n) + " is outside 0.." +
           std::to_string(kMaxSublayers));
  }
  if (quintile < 1 || quintile > 5) {
    Refuse("temperature quintile " + std::to_string(quintile) + " is outside 1..5");
  }
  for (int k = 0; k < c.n; ++k) {
    if (c.layerOf[k] < 1 || c.layerOf[k] >= kInputLayerSlots) {
      Refuse("sublayer " + std::to_string(k + 1) + " belongs to input layer " +
             std::to_string(c.layerOf[k]) + ", outside 1.." +
             std::to_string(kInputLayerSlots - 1));
    }
  }
}

// Length loaded by a tandem axle at depth z; the three pieces meet at
// z = s/2 - a (d = s) and z = 2s (d = 5s + 2a).
double TandemLoadLength(double z, double s, double a) {
  const double a0 = s / 2.0 - a;
  if (z <= a0) return 2.0 * (z + a);
  if (z >= 2.0 * s) return 2.0 * z + 2.0 * a + s;
  const double k = std::log10((5.0 * s + 2.0 * a) / s) / std::log10(2.0 * s / a0);
  return std::pow(10.0, std::log10(s) - k * std::log10(a0) + k * std::log10(z));
}

// Loading frequency at equivalent depth z, Hz.
double LoadingFrequency(const Loading& loading, double z) {
  return 17.6 * loading.speed / TandemLoadLength(z, loading.tandemSpacing, loading.contactRadius);
}

// (E / E_ref)^(1/3), the thickness scale of the equivalent depth; 1 when the
// reference is zero or undefined.
double StiffnessScale(double e, double eRef) {
  if (!(eRef > 0.0) || !std::isfinite(eRef)) return 1.0;
  return std::pow(e / eRef, 1.0 / 3.0);
}

double TableModulus(const PavementStructure& s, int i, int column) {
  return s.inputLayerModulus[i][column];
}

// Modulus of an unbound layer of the given input form for this month;
// `applyFactor` multiplies form 0 by the sub-period's climate factor.
// Returns false for a form that leaves the modulus unchanged.
bool UnboundModulus(const PavementStructure& s, int i, int calendarMonth, double factor,
                    bool applyFactor, double& modulus) {
  switch (s.unboundInputForm[i]) {
    case 0:
      modulus = applyFactor ? TableModulus(s, i, 0) * factor : TableModulus(s, i, 0);
      return true;
    case 1:
      if (calendarMonth < 1 || calendarMonth > 12) {
        Refuse("calendar month " + std::to_string(calendarMonth) + " is outside 1..12");
      }
      modulus = TableModulus(s, i, calendarMonth - 1);
      return true;
    case 2:
      modulus = TableModulus(s, i, 0);
      return true;
    default:
      return false;
  }
}

// The sublayer's columns as the caller gives them, and the interface under
// it: the project's value, full bond to the sublayer above when both belong
// to one input layer.
void CopyColumns(PavementStructure& s, const SublayerColumns& c, int k) {
  const int i = c.layerOf[k];
  s.sublayerThickness[k] = c.thickness[k];
  s.sublayerType[k] = c.types[k];
  s.sublayerLayer[k] = i;
  s.sublayerInterface[k] = s.layerInterface[i];
  if (k > 0 && c.layerOf[k - 1] == i) s.sublayerInterface[k - 1] = 1.0;
}

// Modulus and Poisson ratio of a sublayer of any material but asphalt.
void SetNonAsphaltSublayer(PavementStructure& s, const SublayerUpdate& u, int k) {
  const int i = u.columns.layerOf[k];
  const StepConditions& step = u.step;
  double& modulus = s.sublayerModulus[k];
  switch (u.columns.types[k]) {
    case Bedrock:
      modulus = TableModulus(s, i, 0);
      break;
    case StabilizedBase:
    case ConcreteSlab:
      break;  // the caller sets these moduli
    case GranularBase: {
      // Under asphalt or concrete the base is shielded from the seasonal
      // moisture change, so it takes its table value as it stands.
      const int below = i + 1 < kInputLayerSlots ? s.layerType[i + 1] : -1;
      const bool shielded = below == Asphalt || below == ConcreteSlab;
      UnboundModulus(s, i, step.calendarMonth, step.unboundFactor[k], !shielded, modulus);
      break;
    }
    case Subgrade:
    case SubgradeBottom:
      UnboundModulus(s, i, step.calendarMonth, step.unboundFactor[k], true, modulus);
      break;
    case OtherBound:
      modulus = s.stabilizedModulus[i];
      break;
    default:
      return;  // an unknown code keeps only its columns
  }
  s.sublayerPoisson[k] = s.inputLayerPoisson[i];
}

// Cracking of an existing asphalt layer weakened by cracking; 0 otherwise.
double ExistingCracking(const ExistingLayers& e, int i, bool existing) {
  if (!existing || !e.byCracking) return 0.0;
  return FatigueCrackFromDamageCal(e.damage[i], e.crack[0], e.crack[1], e.crack[3],
                                   e.acThickness);
}

// Aged modulus of the sublayer at a loading frequency: a new layer by its
// age in the run, an existing one by its age and cracking (or damage).
double AsphaltModulusAt(const PavementStructure& s, const SublayerUpdate& u,
                        const AsphaltSublayer& a, double frequency) {
  const AcMixTable& mix = *u.mix;
  const StepConditions& step = u.step;
  const ExistingLayers& e = u.existing;
  if (!a.existing) {
    return AgedDynamicModulus(s.asphaltModulusMode, a.i, mix, step.maat, a.temperature, a.zMid,
                              step.agingMonths, frequency, u.warnings);
  }
  if (e.byCracking) {
    return AgedCrackedModulus(a.i, mix, step.maat, a.temperature, u.columns.thickness, e.age,
                              frequency, e.depthOffset, a.cracking, e.undamagedModulus, a.k,
                              e.acThickness, u.warnings);
  }
  return AgedDamagedModulus(a.i, mix, step.maat, a.temperature, u.columns.thickness, e.age,
                            frequency, e.depthOffset, e.damage[a.i], e.undamagedModulus, a.k,
                            u.warnings);
}

// Reference modulus of the equivalent depths: the input layer of the last
// sublayer for the step; 0 (undefined) for a form that gives none.
double ReferenceModulus(const PavementStructure& s, const SublayerUpdate& u) {
  const int last = u.columns.n - 1;
  double eRef = 0.0;
  UnboundModulus(s, u.columns.layerOf[last], u.step.calendarMonth, u.step.unboundFactor[last],
                 true, eRef);
  return eRef;
}

// Traffic mode 0: the modulus and the loading frequency at the sublayer's
// equivalent depth iterated to agreement (a pass that changes the modulus by
// less than 0.1 % ends it); the frequency is written to the caller's table.
void SettleModulusWithFrequency(PavementStructure& s, const SublayerUpdate& u,
                                const AsphaltSublayer& a) {
  const double* thickness = u.columns.thickness;
  const double eRef = ReferenceModulus(s, u);
  double equivalentAbove = 0.0;
  for (int j = 0; j < a.k; ++j) {
    equivalentAbove += thickness[j] * StiffnessScale(s.sublayerModulus[j], eRef);
  }
  const auto frequencyAt = [&](double e) {
    return LoadingFrequency(u.loading,
                            equivalentAbove + thickness[a.k] / 2.0 * StiffnessScale(e, eRef));
  };

  double& modulus = s.sublayerModulus[a.k];
  double frequency = LoadingFrequency(u.loading, equivalentAbove + thickness[a.k] / 2.0);
  double estimate = AgedDynamicModulus(s.asphaltModulusMode, a.i, *u.mix, u.step.maat,
                                       a.temperature, a.zMid, u.step.agingMonths, frequency,
                                       u.warnings);
  double keptFrequency = frequency;
  bool settled = false;
  if (std::isfinite(estimate)) {
    modulus = estimate;
    for (int pass = 0; pass < kMaxModulusPasses; ++pass) {
      frequency = frequencyAt(estimate);
      const double next = AsphaltModulusAt(s, u, a, frequency);
      if (!std::isfinite(next)) break;
      modulus = next;
      keptFrequency = frequency;
      if (0.001 * next > std::fabs(next - estimate)) {
        settled = true;
        break;
      }
      estimate = next;
    }
  }
  if (!settled) {
    platform::WarnOnce(u.warnings, "sublayer-iteration", "the asphalt modulus of sublayer " + std::to_string(a.k + 1) +
                                       " did not settle with its loading frequency; the last "
                                       "finite modulus is kept");
  }
  if (std::isfinite(keptFrequency)) u.loading.frequencies[a.k] = keptFrequency;
}

// Traffic mode 1: the traffic file's frequency of the input layer. Weakened
// by cracking, its entries are numbered without the granular bases met
// above; weakened by damage, by the layer's own number. The first entry is
// number 1.
double FileFrequency(const SublayerUpdate& u, int i, int granularAbove) {
  int entry = u.existing.byCracking ? i - granularAbove : i;
  if (entry < 1) entry = 1;
  if (entry >= kLoadFrequencySlots) entry = kLoadFrequencySlots - 1;
  return u.loading.frequencies[entry];
}

// Poisson ratio by the layer's source: from the modulus (0) or as given (1).
void SetAsphaltPoisson(PavementStructure& s, int i, int k) {
  if (s.poissonSource[i] == 0) {
    s.sublayerPoisson[k] = AcPoissonRatio(s.sublayerModulus[k],
                                          static_cast<double>(s.poissonCoefA[i]),
                                          static_cast<double>(s.poissonCoefB[i]));
  } else if (s.poissonSource[i] == 1) {
    s.sublayerPoisson[k] = s.inputLayerPoisson[i];
  }
}

// Modulus, penetration index and Poisson ratio of an asphalt sublayer.
void SetAsphaltSublayer(PavementStructure& s, const SublayerUpdate& u, int k, double zMid,
                        int granularAbove) {
  AsphaltSublayer a;
  a.k = k;
  a.i = u.columns.layerOf[k];
  a.zMid = zMid;
  a.temperature = u.step.temperatures[k][u.step.quintile - 1];
  a.existing = u.existing.age[a.i] > 0.0;
  a.cracking = ExistingCracking(u.existing, a.i, a.existing);

  const int mode = u.loading.trafficMode;
  double& modulus = s.sublayerModulus[k];
  if (mode == ProcessedTraffic) {
    SettleModulusWithFrequency(s, u, a);
  } else if (mode == LoadGroupTraffic) {
    modulus = AsphaltModulusAt(s, u, a, FileFrequency(u, a.i, granularAbove));
  }
  if (a.existing && (mode == ProcessedTraffic || mode == LoadGroupTraffic)) {
    // Reduced a second time on purpose: the aged cracked modulus above
    // already carries the reduction once.
    const double delta = u.mix->sigmoidDelta[a.i];
    const ExistingLayers& e = u.existing;
    modulus = e.byCracking ? AcModulusFromCracking(modulus, delta, a.cracking, e.acThickness)
                           : AcDamagedModulus(modulus, delta, e.damage[a.i]);
  }
  s.penetrationIndex[k] = AgedPenetrationIndex(a.i, *u.mix, u.step.maat, a.temperature, zMid,
                                               u.step.agingMonths, u.warnings);
  SetAsphaltPoisson(s, a.i, k);
}

// The update, top down: columns and interfaces, then each sublayer by its
// material.
PavementStructure UpdateSublayers(PavementStructure s, const SublayerUpdate& u) {
  const SublayerColumns& c = u.columns;
  CheckIndices(c, u.step.quintile);
  s.nSublayers = c.n;
  int granularAbove = 0;  // granular-base sublayers met so far
  double depthAbove = 0.0;
  for (int k = 0; k < c.n; ++k) {
    CopyColumns(s, c, k);
    const double zMid = depthAbove + c.thickness[k] / 2.0;
    depthAbove += c.thickness[k];
    if (c.types[k] == Asphalt) {
      SetAsphaltSublayer(s, u, k, zMid, granularAbove);
    } else {
      if (c.types[k] == GranularBase) ++granularAbove;
      SetNonAsphaltSublayer(s, u, k);
    }
  }
  return s;
}

}  // namespace

PavementStructure AcSublayerModulus(
    PavementStructure structure, const AcMixTable& mix, const int* layerOf,
    const double* unboundFactor, const double (*temperatures)[5], const int* types,
    const double* thickness, double maat, int n, int analysisMonth, int quintile,
    int /*unusedMonthCounter*/, int monthsBeforeStart, int calendarMonth, double tandemSpacing,
    double contactRadius, double speed, int trafficMode, double* frequencies,
    const double* existingAge, double depthOffset, double* undamagedModulus,
    const double* existingDamage, std::array<double, 4> crackCoefficients, double acThickness,
    platform::Warnings* warnings) {
  const SublayerUpdate u{
      .mix = &mix,
      .warnings = warnings,
      .columns = {n, layerOf, types, thickness},
      .step = {unboundFactor, temperatures, maat, quintile, calendarMonth,
               monthsBeforeStart + analysisMonth},
      .loading = {tandemSpacing, contactRadius, speed, trafficMode, frequencies},
      .existing = {existingAge, depthOffset, undamagedModulus, true, existingDamage,
                   crackCoefficients, acThickness}};
  return UpdateSublayers(structure, u);
}

PavementStructure AcSublayerModulusByDamage(
    PavementStructure structure, const AcMixTable& mix, const int* layerOf,
    const double* unboundFactor, const double (*temperatures)[5], const int* types,
    const double* thickness, double maat, int n, int analysisMonth, int quintile,
    int /*unusedMonthCounter*/, int monthsBeforeStart, int calendarMonth, double tandemSpacing,
    double contactRadius, double speed, int trafficMode, double* frequencies,
    const double* existingAge, double depthOffset, double* undamagedModulus,
    const double* damage, platform::Warnings* warnings) {
  const SublayerUpdate u{
      .mix = &mix,
      .warnings = warnings,
      .columns = {n, layerOf, types, thickness},
      .step = {unboundFactor, temperatures, maat, quintile, calendarMonth,
               monthsBeforeStart + analysisMonth},
      .loading = {tandemSpacing, contactRadius, speed, trafficMode, frequencies},
      .existing = {existingAge, depthOffset, undamagedModulus, false, damage, {}, 0.0}};
  return UpdateSublayers(structure, u);
}

double EffectiveLengthExponent(double contactRadius, double spacing, int nAxles) {
  const double s = spacing;
  const double a = contactRadius;
  return std::log10((5.0 * s * (nAxles - 1) + 2.0 * a) / s) /
         std::log10(2.0 * s * (nAxles - 1) / (s / 2.0 - a));
}

double EffectiveLengthIntercept(double contactRadius, double spacing, double exponent) {
  return std::log10(spacing) - exponent * std::log10(spacing / 2.0 - contactRadius);
}

double EffectiveLoadLength(double depth, int nAxles, double contactRadius, double spacing) {
  const double s = spacing;
  const double a = contactRadius;
  const double z = depth;
  const double a0 = s / 2.0 - a;
  if (nAxles == 1 || z <= a0) return 2.0 * (z + a);
  if (z >= 2.0 * s * (nAxles - 1)) return (nAxles - 1) * s + 2.0 * a + 2.0 * z;
  const double k = EffectiveLengthExponent(a, s, nAxles);
  return s * std::pow(z / a0, k);
}

}  // namespace velmo
