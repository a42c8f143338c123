// Moduli of the analysis sublayers for one analysis step: the asphalt
// sublayers from binder aging, temperature, loading frequency and existing
// cracking, their penetration index and Poisson ratio; the unbound, bedrock
// and other-bound sublayers from the project's modulus tables for the month;
// and the interface values under each sublayer (1.0 between two sublayers of
// one input layer, the project's value under the last).
//
// The loading frequency of an asphalt sublayer follows from the length of
// pavement a tandem axle loads at the sublayer's equivalent depth (the layers
// above turned into an equal stiffness of the bottom layer's material):
// f = 17.6 V / d, V in mph, d in inches. In traffic mode 0 the frequency and
// the modulus are iterated to agreement and the frequency is written to the
// caller's table; in traffic mode 1 the table holds one frequency per input
// layer from the traffic file.
//
// Units: psi, inches, deg F, months, Hz; damage as a fraction; cracking on
// the scale of C4 (6000, square feet per 500 ft of lane). Per-input-layer
// arrays are indexed by the layer number, per-sublayer arrays by k = 0..n-1.
//
// Bad input: an iteration that has not settled after kMaxModulusPasses
// passes, or meets a modulus that is not a finite number, keeps the last
// finite modulus and warns through `warnings` (platform/warnings.h); a
// reference modulus that is zero or undefined counts as a ratio of 1. A
// sublayer count, input layer, quintile or calendar month outside its table
// throws platform::RunError.
#pragma once

#include <array>

#include "platform/warnings.h"
#include "records/pavement_records.h"

namespace velmo {

inline constexpr int kMaxModulusPasses = 100;

// The 25-argument update of one analysis step (and the run's warnings record);
// returns the updated structure.
// `unusedMonthCounter` is accepted and not used. `frequencies` is the
// traffic summary's loading-frequency table (room for every sublayer);
// `undamagedModulus` receives, per sublayer, the aged modulus of an existing
// asphalt sublayer before its cracking reduction.
PavementStructure AcSublayerModulus(
    PavementStructure structure, const AcMixTable& mix, const int* layerOf,
    const double* unboundFactor, const double (*temperatures)[5], const int* types,
    const double* thickness, double maat, int n, int analysisMonth, int quintile,
    int unusedMonthCounter, int monthsBeforeStart, int calendarMonth, double tandemSpacing,
    double contactRadius, double speed, int trafficMode, double* frequencies,
    const double* existingAge, double depthOffset, double* undamagedModulus,
    const double* existingDamage, std::array<double, 4> crackCoefficients, double acThickness,
    platform::Warnings* warnings = nullptr);

// The same update with an existing asphalt layer weakened by its damage
// value instead of the cracking that damage implies; in traffic mode 1 it
// reads the frequency at the input layer's own number.
PavementStructure AcSublayerModulusByDamage(
    PavementStructure structure, const AcMixTable& mix, const int* layerOf,
    const double* unboundFactor, const double (*temperatures)[5], const int* types,
    const double* thickness, double maat, int n, int analysisMonth, int quintile,
    int unusedMonthCounter, int monthsBeforeStart, int calendarMonth, double tandemSpacing,
    double contactRadius, double speed, int trafficMode, double* frequencies,
    const double* existingAge, double depthOffset, double* undamagedModulus,
    const double* damage, platform::Warnings* warnings = nullptr);

// Length of pavement loaded at depth z by a group of nAxles axles with
// spacing s and tire radius a, inches: 2 (z + a) near the surface, the whole
// group plus the spread 2z deep down, a power law in z between.
double EffectiveLoadLength(double depth, int nAxles, double contactRadius, double spacing);
// Exponent k of the power-law piece.
double EffectiveLengthExponent(double contactRadius, double spacing, int nAxles);
// log s - k log(s/2 - a), the intercept of that piece in log-log scale.
double EffectiveLengthIntercept(double contactRadius, double spacing, double exponent);

}  // namespace velmo
