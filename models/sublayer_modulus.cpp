#include "models/sublayer_modulus.h"

#include <cmath>
#include <string>

#include "models/aged_modulus.h"
#include "models/damage_relations.h"
#include "models/fatigue.h"
#include "models/model_warnings.h"
#include "platform/run_error.h"
#include "records/traffic_records.h"

namespace velmo {
namespace {

// How an existing asphalt layer (existingAge > 0) is weakened.
struct ExistingTreatment {
  bool byCracking = true;
  const double* damage = nullptr;  // per input layer
  std::array<double, 4> crack{};   // C1, C2, -, C4
  double acThickness = 0.0;
};

[[noreturn]] void Refuse(const std::string& what) {
  throw platform::RunError(platform::ErrorKind::InputRefused, "", 0, what);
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

PavementStructure UpdateSublayers(
    PavementStructure s, const AcMixTable& mix, const int* layerOf, const double* unboundFactor,
    const double (*temperatures)[5], const int* types, const double* thickness, double maat,
    int n, int analysisMonth, int quintile, int monthsBeforeStart, int calendarMonth,
    double tandemSpacing, double contactRadius, double speed, int trafficMode,
    double* frequencies, const double* existingAge, double depthOffset,
    double* undamagedModulus, const ExistingTreatment& existing) {
  if (n < 0 || n > kMaxSublayers) {
    Refuse("sublayer count " + std::to_string(n) + " is outside 0.." +
           std::to_string(kMaxSublayers));
  }
  if (quintile < 1 || quintile > 5) {
    Refuse("temperature quintile " + std::to_string(quintile) + " is outside 1..5");
  }
  for (int k = 0; k < n; ++k) {
    if (layerOf[k] < 1 || layerOf[k] >= kInputLayerSlots) {
      Refuse("sublayer " + std::to_string(k + 1) + " belongs to input layer " +
             std::to_string(layerOf[k]) + ", outside 1.." + std::to_string(kInputLayerSlots - 1));
    }
  }

  const int age = monthsBeforeStart + analysisMonth;
  const double* crack = existing.crack.data();
  int granularCount = 0;
  double eRef = 0.0;  // undefined until the bottom layer's form gives it
  double depthAbove = 0.0;
  s.nSublayers = n;

  for (int k = 0; k < n; ++k) {
    const int i = layerOf[k];
    s.sublayerThickness[k] = thickness[k];
    s.sublayerType[k] = types[k];
    s.sublayerLayer[k] = i;
    s.sublayerInterface[k] = s.layerInterface[i];
    if (k > 0 && layerOf[k - 1] == i) s.sublayerInterface[k - 1] = 1.0;

    const double zMid = depthAbove + thickness[k] / 2.0;
    depthAbove += thickness[k];
    const double temperature = temperatures[k][quintile - 1];
    double& modulus = s.sublayerModulus[k];

    switch (types[k]) {
      case Bedrock:
        modulus = TableModulus(s, i, 0);
        s.sublayerPoisson[k] = s.inputLayerPoisson[i];
        break;
      case StabilizedBase:
      case ConcreteSlab:
        s.sublayerPoisson[k] = s.inputLayerPoisson[i];
        break;
      case GranularBase: {
        ++granularCount;
        // Under asphalt or concrete the base is shielded from the seasonal
        // moisture change, so it takes its table value as it stands.
        const int below = i + 1 < kInputLayerSlots ? s.layerType[i + 1] : -1;
        const bool shielded = below == Asphalt || below == ConcreteSlab;
        UnboundModulus(s, i, calendarMonth, unboundFactor[k], !shielded, modulus);
        s.sublayerPoisson[k] = s.inputLayerPoisson[i];
        break;
      }
      case Subgrade:
      case SubgradeBottom:
        UnboundModulus(s, i, calendarMonth, unboundFactor[k], true, modulus);
        s.sublayerPoisson[k] = s.inputLayerPoisson[i];
        break;
      case OtherBound:
        modulus = s.stabilizedModulus[i];
        s.sublayerPoisson[k] = s.inputLayerPoisson[i];
        break;
      case Asphalt: {
        const bool isExisting = existingAge[i] > 0.0;
        const double delta = mix.sigmoidDelta[i];
        const double cracking =
            isExisting && existing.byCracking
                ? FatigueCrackFromDamageCal(existing.damage[i], crack[0], crack[1], crack[3],
                                            existing.acThickness)
                : 0.0;
        auto modulusAt = [&](double frequency) {
          if (!isExisting) {
            return AgedDynamicModulus(s.asphaltModulusMode, i, mix, maat, temperature, zMid, age,
                                      frequency);
          }
          if (existing.byCracking) {
            return AgedCrackedModulus(i, mix, maat, temperature, thickness, existingAge,
                                      frequency, depthOffset, cracking, undamagedModulus, k,
                                      existing.acThickness);
          }
          return AgedDamagedModulus(i, mix, maat, temperature, thickness, existingAge, frequency,
                                    depthOffset, existing.damage[i], undamagedModulus, k);
        };

        if (trafficMode == ProcessedTraffic) {
          const int last = layerOf[n - 1];
          UnboundModulus(s, last, calendarMonth, unboundFactor[n - 1], true, eRef);
          double equivalentAbove = 0.0;
          for (int j = 0; j < k; ++j) {
            equivalentAbove += thickness[j] * StiffnessScale(s.sublayerModulus[j], eRef);
          }
          const auto frequencyAt = [&](double e) {
            const double z = equivalentAbove + thickness[k] / 2.0 * StiffnessScale(e, eRef);
            return 17.6 * speed / TandemLoadLength(z, tandemSpacing, contactRadius);
          };
          double frequency =
              17.6 * speed /
              TandemLoadLength(equivalentAbove + thickness[k] / 2.0, tandemSpacing, contactRadius);
          double estimate = AgedDynamicModulus(s.asphaltModulusMode, i, mix, maat, temperature,
                                               zMid, age, frequency);
          double keptFrequency = frequency;
          bool settled = false;
          if (std::isfinite(estimate)) {
            modulus = estimate;
            for (int pass = 0; pass < kMaxModulusPasses; ++pass) {
              frequency = frequencyAt(estimate);
              const double next = modulusAt(frequency);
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
            WarnOnce("sublayer-iteration",
                     "the asphalt modulus of sublayer " + std::to_string(k + 1) +
                         " did not settle with its loading frequency; the last finite "
                         "modulus is kept");
          }
          if (std::isfinite(keptFrequency)) frequencies[k] = keptFrequency;
        } else if (trafficMode == LoadGroupTraffic) {
          // The traffic file gives one frequency per layer, numbered without
          // the granular bases met above; the first entry is number 1.
          int entry = existing.byCracking ? i - granularCount : i;
          if (entry < 1) entry = 1;
          if (entry >= kLoadFrequencySlots) entry = kLoadFrequencySlots - 1;
          modulus = modulusAt(frequencies[entry]);
        }
        if (isExisting && (trafficMode == ProcessedTraffic || trafficMode == LoadGroupTraffic)) {
          // Reduced a second time on purpose: the aged cracked modulus above
          // already carries the reduction once.
          modulus = existing.byCracking
                        ? AcModulusFromCracking(modulus, delta, cracking, existing.acThickness)
                        : AcDamagedModulus(modulus, delta, existing.damage[i]);
        }
        s.penetrationIndex[k] = AgedPenetrationIndex(i, mix, maat, temperature, zMid, age);
        if (s.poissonSource[i] == 0) {
          s.sublayerPoisson[k] = AcPoissonRatio(modulus, static_cast<double>(s.poissonCoefA[i]),
                                                static_cast<double>(s.poissonCoefB[i]));
        } else if (s.poissonSource[i] == 1) {
          s.sublayerPoisson[k] = s.inputLayerPoisson[i];
        }
        break;
      }
      default:
        break;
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
    const double* existingDamage, std::array<double, 4> crackCoefficients, double acThickness) {
  ExistingTreatment existing;
  existing.byCracking = true;
  existing.damage = existingDamage;
  existing.crack = crackCoefficients;
  existing.acThickness = acThickness;
  return UpdateSublayers(structure, mix, layerOf, unboundFactor, temperatures, types, thickness,
                         maat, n, analysisMonth, quintile, monthsBeforeStart, calendarMonth,
                         tandemSpacing, contactRadius, speed, trafficMode, frequencies,
                         existingAge, depthOffset, undamagedModulus, existing);
}

PavementStructure AcSublayerModulusByDamage(
    PavementStructure structure, const AcMixTable& mix, const int* layerOf,
    const double* unboundFactor, const double (*temperatures)[5], const int* types,
    const double* thickness, double maat, int n, int analysisMonth, int quintile,
    int /*unusedMonthCounter*/, int monthsBeforeStart, int calendarMonth, double tandemSpacing,
    double contactRadius, double speed, int trafficMode, double* frequencies,
    const double* existingAge, double depthOffset, double* undamagedModulus,
    const double* damage) {
  ExistingTreatment existing;
  existing.byCracking = false;
  existing.damage = damage;
  return UpdateSublayers(structure, mix, layerOf, unboundFactor, temperatures, types, thickness,
                         maat, n, analysisMonth, quintile, monthsBeforeStart, calendarMonth,
                         tandemSpacing, contactRadius, speed, trafficMode, frequencies,
                         existingAge, depthOffset, undamagedModulus, existing);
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
