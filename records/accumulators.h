// Monthly accumulators of the analysis: the damage and deformation state
// carried from step to step, and the month-by-month histories the result
// files are written from. Indices: j damage depth, k sublayer, l analysis
// location, m analysis month (1..600; slot 0 unused).
#pragma once

namespace velmo {

inline constexpr int kDepthSlots = 20;
inline constexpr int kLocationSlots = 20;
inline constexpr int kMonthSlots = 601;
// One row past the last of 20 sublayers: the deeper point of a thick last
// sublayer keeps its plastic strain there.
inline constexpr int kPlasticStrainRows = 21;

struct MonthlyAccumulators {
  double fatigueDamageStep[kDepthSlots][kLocationSlots];
  double fatigueDamage[kDepthSlots][kLocationSlots];
  double fatigueDamageHistory[kDepthSlots][kLocationSlots][kMonthSlots];
  double plasticStrain[kPlasticStrainRows][kLocationSlots];
  double rutDepthHistory[kDepthSlots][kLocationSlots][kMonthSlots];
  double totalRutHistory[kLocationSlots][kMonthSlots];
};

}  // namespace velmo
