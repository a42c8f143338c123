/*
 * Computes asphalt layer moduli that include binder aging. Binder viscosity comes from the line
 * log log eta = a + vts log(T + 459.7), Aging_Subs turns it into an aged viscosity at a depth, and
 * a sigmoid in reduced time is shifted by the ratio of that viscosity to the one at the reference
 * temperature. AgedDynamicModulus returns the aged sigmoid or, in mode 1, a CSV master curve or
 * binder-based prediction carrying the same aging. The existing-layer routines take the aged
 * modulus at layer mid-depth, store it in undamaged[slot], then lower it for cracking or damage.
 */
#include "models/aged_modulus.h"

#include <algorithm>
#include <cmath>

#include "models/aging.h"
#include "models/damage_relations.h"
#include "records/physical_constants.h"

namespace velmo {
namespace {

// Viscosity in 10^6 poise of the line log log eta = a + vts log(T + 459.7)
// (eta in centipoise), capped.
double ViscosityOfLine(double a, double vts, double temperatureF) {
  // 10^(10^x) is centipoise, and the factor 1e-8 turns centipoise into 10^6 poise before the cap
  // is applied.
  const double eta =
      1e-8 * std::pow(10.0, std::pow(10.0, a + vts * std::log10(temperatureF + kRankineOffset)));
  return eta > kViscosityCap ? kViscosityCap : eta;
}

// A zero or negative frequency would make log10(1/f) infinite or undefined, so it is replaced by
// kMinLoadingFrequency.
double FlooredFrequency(double f) { return f <= 0.0 ? kMinLoadingFrequency : f; }

// The project's sigmoid at the reduced time of viscosity eta.
double SigmoidModulus(const AcMixTable& mix, int i, double f, double eta, double etaRef) {
  // Each decade of viscosity above etaRef moves log reduced time by viscosityShiftC, so aging acts
  // like a change of temperature.
  const double logTr = std::log10(1.0 / f) - mix.viscosityShiftC[i] * (std::log10(eta) - std::log10(etaRef));
  // With alpha positive, the result lies between 10^delta and 10^(delta + alpha).
  return std::pow(10.0, mix.sigmoidDelta[i] +
                            mix.sigmoidAlpha[i] /
                                (1.0 + std::exp(mix.sigmoidBeta[i] + mix.sigmoidGamma[i] * logTr)));
}

// Modulus predicted from the binder's shear modulus and phase angle and the
// mix volumetrics and gradation; agingRatio scales the binder viscosity.
double BinderBasedModulus(const AcMixTable& mix, int i, double temperature, double f,
                          double agingRatio) {
  // fs is the frequency divided by 2 pi, and both a and vts of the line are adjusted by powers of
  // it.
  const double fs = f / 6.28318530717958;
  const double a = 0.969874517200849 * mix.binderA[i] * std::pow(fs, -0.0526820614155619);
  const double vts = 0.966808767354115 * mix.binderVts[i] * std::pow(fs, -0.0574772205515508);
  // agingRatio multiplies the unaged viscosity here, and l below is its log10 in centipoise.
  const double eta = ViscosityOfLine(a, vts, temperature) * agingRatio;
  const double l = std::log10(eta * 1e8);

  double phase = 90.0 - 0.178541176820235 * std::pow(l, 2.38140059977026) *
                            std::pow(fs, 0.350686732138515 + 0.0781671352415578 * vts);
  // Phase angle is held to 10..90 degrees and g to 0.00145..145000 before they enter the modulus
  // fit.
  phase = std::clamp(phase, 10.0, 90.0);
  double g = 1.469338601316047e-09 * std::pow(l, 12.0055876591189) *
             std::pow(fs, 0.741762182227077) *
             std::pow(std::sin(phase * 3.14159265358979 / 180.0), 0.680564951308687);
  g = std::clamp(g, 0.00145, 145000.0);

  const double va = mix.airVoids[i];
  const double vbe = mix.effectiveBinderVolume[i];
  // r is the binder share of Vbe + Va.
  const double r = vbe / (vbe + va);
  const double p200 = mix.passingNo200[i];
  const double p4 = mix.retainedNo4[i];
  const double p38 = mix.retained38[i];
  const double p34 = mix.retained34[i];
  const double logE =
      0.0200177309178416 +
      0.757953255224552 * std::pow(g, -0.000939637170561275) *
          (6.82322032278519 - 0.0327422671414556 * p200 + 0.00431112902929017 * p200 * p200 +
           0.0104215680878946 * p4 - 0.000122814699327664 * p4 * p4 +
           0.0067757377196457 * p38 - 0.000160321703398762 * p38 * p38 -
           0.0795916486184954 * va - 1.16891770054066 * r) +
      (1.43695972427945 + 0.0331333000235635 * va + 0.692640875621339 * r +
       0.00891155943413711 * p38 - 6.52539602549709e-05 * p38 * p38 -
       0.00812278994189198 * p34) /
          (1.0 + std::exp(-4.58675108762248 - 0.817608302212863 * std::log10(g) +
                          3.27375394495566 * std::log10(phase)));
  return std::pow(10.0, logE);
}

// Aged sigmoid modulus of an existing layer, written to undamaged[slot].
double AgedExistingModulus(int i, const AcMixTable& mix, double maat, double temperature,
                           const double* thickness, const double* age, double frequency,
                           double depthOffset, double* undamaged, int slot,
                           platform::Warnings* warnings) {
  const double f = FlooredFrequency(frequency);
  // The modulus is taken at the middle of layer i, below depthOffset.
  const double depth = depthOffset + 0.5 * thickness[i];
  const double etaRef = LineViscosity(mix, i, mix.referenceTemperature[i]);
  const double etaT = LineViscosity(mix, i, temperature);
  const Aging_Subs aging(etaT, temperature, maat, warnings);
  const double etaAged = aging.ViscosityAtDepth(age[i], depth);
  const double modulus = SigmoidModulus(mix, i, f, etaAged, etaRef);
  // The caller reads the undamaged value from this slot, while the returned value may be reduced
  // further.
  undamaged[slot] = modulus;
  return modulus;
}

}  // namespace

double LineViscosity(const AcMixTable& mix, int i, double temperatureF) {
  return ViscosityOfLine(mix.binderA[i], mix.binderVts[i], temperatureF);
}

double AgedDynamicModulus(int mode, int i, const AcMixTable& mix, double maat, double temperature,
                          double depth, double age, double frequency, platform::Warnings* warnings) {
  const double f = FlooredFrequency(frequency);
  const double etaRef = LineViscosity(mix, i, mix.referenceTemperature[i]);
  const double etaT = LineViscosity(mix, i, temperature);
  const Aging_Subs aging(etaT, temperature, maat, warnings);
  const double unaged = SigmoidModulus(mix, i, f, etaT, etaRef);
  const double etaAged = aging.ViscosityAtDepth(age, depth);
  // The same aged viscosity drives the binder-based prediction, through agingRatio.
  const double agingRatio = etaAged / etaT;
  const double aged = SigmoidModulus(mix, i, f, etaAged, etaRef);

  // Any mode other than 1 returns the aged sigmoid modulus directly.
  if (mode != 1) return aged;
  if (mix.masterCurveFromCsv[i] == 1) {
    const double m0 = mix.csvMasterCurve[0][i], m1 = mix.csvMasterCurve[1][i];
    const double m2 = mix.csvMasterCurve[2][i], m3 = mix.csvMasterCurve[3][i];
    const double m4 = mix.csvMasterCurve[4][i], m5 = mix.csvMasterCurve[5][i];
    const double m6 = mix.csvMasterCurve[6][i];
    // log a_T is quadratic in temperature, and the CSV curve is then scaled by aged over unaged
    // sigmoid so that it carries aging too.
    const double logAt = m4 * temperature * temperature + m5 * temperature + m6;
    const double csv = std::pow(10.0, m0 + m1 / (1.0 + std::exp(m2 + m3 * (std::log10(1.0 / f) - logAt))));
    return csv * aged / unaged;
  }
  // The stiffness factor turns negative for very stiff aged mixes; the mix
  // can never be softer than its sigmoid's lower bound.
  const double modulus = BinderBasedModulus(mix, i, temperature, f, agingRatio) *
                         (0.81924 - 2.9843e-8 * aged);
  // Floored at 10^delta, the sigmoid's lower bound.
  return std::max(modulus, std::pow(10.0, mix.sigmoidDelta[i]));
}

double AgedPenetrationIndex(int i, const AcMixTable& mix, double maat, double /*temperature*/,
                            double depth, int age, platform::Warnings* warnings) {
  // At each of the three temperatures the aged viscosity at this depth is found, and a line is
  // fitted through their log log values.
  const std::array<double, 3> temperatures = {77.0, 140.0, 275.0};
  std::array<double, 3> loglog{};
  for (int k = 0; k < 3; ++k) {
    const Aging_Subs aging(LineViscosity(mix, i, temperatures[k]), temperatures[k], maat, warnings);
    loglog[k] = std::log10(std::log10(aging.ViscosityAtDepth(age, depth) * 1e8));
  }
  const auto [a2, vts2] = FitViscosityLine(temperatures, loglog);
  // 536.7 R is 77 F; no 1e-8 factor is applied, so eta77 stays in centipoise.
  const double eta77 = std::pow(10.0, std::pow(10.0, a2 + vts2 * std::log10(536.7)));
  const double pen = std::exp(668.90392913571 -
                              6.81477906231 * std::sqrt(9326.194572143 +
                                                        12.7456657929 * std::log(0.01 * eta77)));
  // Softening point: where the aged line reaches 1.3e6 centipoise.
  const double rankine = std::pow(10.0, (std::log10(std::log10(1.3e6)) - a2) / vts2);
  // Rankine is converted to Celsius.
  const double softeningC = (rankine - kRankineOffset - 32.0) * 5.0 / 9.0;
  // The slope of log pen runs from the penetration at 25 C to 800 at the softening point. For pen
  // 80 and a softening point of 50 C, slope = (1.903 - 2.903) / (25 - 50) = 0.04, and index = (20
  // - 20) / (1 + 2) = 0.
  const double slope = (std::log10(pen) - std::log10(800.0)) / (25.0 - softeningC);
  const double index = (20.0 - 500.0 * slope) / (1.0 + 50.0 * slope);
  // A zero divisor (softening point at 25 C, a flat line, slope -0.02)
  // leaves no index to speak of.
  if (!std::isfinite(index)) return 0.0;
  // The finite index is kept within -3..5.
  return std::clamp(index, -3.0, 5.0);
}

double AgedCrackedModulus(int i, const AcMixTable& mix, double maat, double temperature,
                          const double* thickness, const double* age, double frequency,
                          double depthOffset, double cracking, double* undamaged, int slot,
                          double acThickness, platform::Warnings* warnings) {
  // Also stores the mid-depth aged modulus in undamaged[slot].
  const double modulus = AgedExistingModulus(i, mix, maat, temperature, thickness, age,
                                             frequency, depthOffset, undamaged, slot, warnings);
  // The cracking reduction gets the sigmoid's lower bound 10^delta and the AC thickness.
  return AcModulusFromCracking(modulus, mix.sigmoidDelta[i], cracking, acThickness);
}

double AgedDamagedModulus(int i, const AcMixTable& mix, double maat, double temperature,
                          const double* thickness, const double* age, double frequency,
                          double depthOffset, double damage, double* undamaged, int slot,
                          platform::Warnings* warnings) {
  const double modulus = AgedExistingModulus(i, mix, maat, temperature, thickness, age,
                                             frequency, depthOffset, undamaged, slot, warnings);
  // The damage reduction gets the same lower bound, 10^delta.
  return AcDamagedModulus(modulus, mix.sigmoidDelta[i], damage);
}

}  // namespace velmo
