// Dynamic modulus of an aged asphalt layer at a temperature, depth, age and
// loading frequency, and the penetration index of the aged binder. The binder
// ages by the field-aging law of aging.h; its viscosity enters the modulus
// through the reduced time of the layer's sigmoid master curve,
//   log E = delta + alpha / (1 + exp(beta + gamma log tr)),
//   log tr = log(1/f) - c (log eta - log eta_ref).
//
// Units: moduli in psi, temperatures in deg F, depths in inches, ages in
// months, loading frequency in Hz. i is the input layer's number (1-based)
// in the mix table.
//
// Bad input: a loading frequency <= 0 is taken as kMinLoadingFrequency; the
// binder-based modulus never falls below the sigmoid's lower bound 10^delta;
// a penetration index that has no finite value (a zero divisor) is 0. An aged
// viscosity the aging law cannot give warns through `warnings` (aging.h).
#pragma once

#include "platform/warnings.h"
#include "records/pavement_records.h"

namespace velmo {

// Smallest loading frequency the models use, Hz (a standing load).
inline constexpr double kMinLoadingFrequency = 1e-10;

// Binder viscosity of layer i at temperatureF from its A-VTS line, 10^6 poise,
// at most the glass cap of aging.h.
double LineViscosity(const AcMixTable& mix, int i, double temperatureF);

// Aged modulus. mode is the project's asphalt modulus choice: 1 takes the
// layer's csv master curve (masterCurveFromCsv = 1) or the binder-based
// predictive equation, each scaled by the aging effect; any other value the
// project's sigmoid with the aged viscosity.
double AgedDynamicModulus(int mode, int i, const AcMixTable& mix, double maat, double temperature,
                          double depth, double age, double frequency,
                          platform::Warnings* warnings = nullptr);

// Penetration index of the binder aged t whole months at depth z, limited to
// -3 .. 5. temperature is not used.
double AgedPenetrationIndex(int i, const AcMixTable& mix, double maat, double temperature,
                            double depth, int age, platform::Warnings* warnings = nullptr);

// Aged modulus of an existing layer reduced by its measured bottom-up
// cracking. It ages at depth depthOffset + thickness[i] / 2 for age[i]
// months, always on the project's sigmoid. Writes the aged modulus before the
// cracking reduction to undamaged[slot].
double AgedCrackedModulus(int i, const AcMixTable& mix, double maat, double temperature,
                          const double* thickness, const double* age, double frequency,
                          double depthOffset, double cracking, double* undamaged, int slot,
                          double acThickness, platform::Warnings* warnings = nullptr);

// The same with a damage value in place of the cracking.
double AgedDamagedModulus(int i, const AcMixTable& mix, double maat, double temperature,
                          const double* thickness, const double* age, double frequency,
                          double depthOffset, double damage, double* undamaged, int slot,
                          platform::Warnings* warnings = nullptr);

}  // namespace velmo
