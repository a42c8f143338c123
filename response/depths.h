// Preparations of the layer system for the layered elastic solver and the
// damage models: the evaluation depths, the merged layer system the solver
// sees, the per-sublayer analysis flags and the geostatic (overburden)
// stresses.
//
// Depths in inches from the surface, moduli and stresses in psi, unit weights
// as stored in the structure (pcf / 62.4). Sublayers are numbered k = 0..n-1,
// input layers i = 1..N.
//
// Capacities: every structure of at most 20 sublayers whose last one is not
// a fatigue layer (the stiff bottom layer, or a semi-infinite unbound one,
// as the analysis set-up builds them from a climate node file) fits the
// records. Bad input: a structure whose depths or stresses would not fit
// (more than 20 damage depths, more than 20 sublayers, a mid-depth count
// outside 2..20 for the geostatic profile) is refused with
// platform::RunError (InputRefused) naming the limit; nothing is truncated
// and no array is written past its end.
#pragma once

#include <array>

#include "records/depth_set.h"
#include "records/layer_materials.h"
#include "records/pavement_records.h"

namespace velmo {

// A damage depth lies this far above the bottom of its sublayer, inside the
// sublayer whose tensile strain is wanted.
inline constexpr double kAboveBottom = 0.000001;
constexpr double DamageDepthAbove(double bottom) { return bottom - kAboveBottom; }
// The climate gives the half-month thermal strains at the surface and at
// 0.5 in: the damage depths that take them are the surface and the one just
// above the bottom of a 0.5 in top sublayer.
inline constexpr double kThermalStrainDepths[2] = {0.0, DamageDepthAbove(0.5)};
// The second of the two points of a thick last sublayer lies this far below
// the first.
inline constexpr double kSecondPointSpacing = 6.0;

// stress[k] vertical overburden stress, stress[20 + k] the horizontal one
// (K0 times the vertical), psi, compression positive.
struct GeostaticProfile {
  double stress[2 * kMaxSublayers] = {};
};

// Solver depths, damage depths (the surface, just above the bottom of the top
// sublayer and of every asphalt or stabilized sublayer below it) and the
// sublayer mid-depths. Each depth keeps the exact double it was built as
// (e.g. bottom - 0.000001), because the damage accumulation finds damage
// depths and mid-depths among the solver depths with ==; nothing is
// de-duplicated. Every damage depth deeper than 0.1 in and every mid-depth
// of 0.3 in or deeper is a solver depth (the accumulation interpolates the
// shallower ones near the surface). The analysis set-up passes the contact radius and the last
// new asphalt sublayer as well; neither changes the depths, so both are
// accepted and ignored.
DepthSet EvaluationDepths(PavementStructure structure, double contactRadius = 0.0,
                          int lastNewAsphaltSublayer = 0);

// Joins adjacent sublayers of one input layer whose input moduli differ by
// strictly less than 10 percent of the upper one. The result defines only
// nSublayers, sublayerThickness, sublayerPoisson, sublayerModulus and the
// first nSublayers - 1 entries of sublayerInterface (the interface under the
// last input sublayer of each merged group is carried).
PavementStructure MergeSimilarLayers(PavementStructure structure);

// Sets the flags each sublayer's material names (layer_materials.h) and the
// position flags of asphalt (1 to 3), and leaves the others as the caller's
// record holds them. The last sublayer has no sublayer below it.
void SetLayerAnalysisFlags(AnalysisFlags& flags, PavementStructure structure,
                           ExistingPavementBlock existing);

// Overburden stress at the mid-depths of sublayers 0..c-3, then at the top of
// sublayer c-2 and 6 in below that top, c = depths.nMidDepths. No step of
// the analysis reads it (the unbound rutting models take the overburden
// stresses but do not use them), so the run does not compute it.
GeostaticProfile GeostaticStress(PavementStructure structure, DepthSet depths);

// Mid-depth of every sublayer 0..n-1 (unused entries 0.0).
std::array<double, kMaxSublayers> SublayerMidDepths(PavementStructure structure);

}  // namespace velmo
