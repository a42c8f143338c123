// Physical constants shared by the readers, the response set-up and the
// damage models. Units as everywhere in the analysis: pounds, inches, pcf,
// deg F.
#pragma once

namespace velmo {

// Pi to the eleven decimals the tire contact radius has always been computed
// with (a = sqrt(area / pi)); results depend on it to the last bit.
inline constexpr double kPi = 3.14159265359;

// Unit weight of water, pcf: layer unit weights are stored as ratios to it.
inline constexpr double kWaterUnitWeight = 62.4;

// deg F to deg Rankine, as the binder viscosity-temperature relation takes it.
inline constexpr double kRankineOffset = 459.7;

}  // namespace velmo
