// Field aging of an asphalt binder: the viscosity of a binder after t months
// in the pavement, at depth z below the surface, for the climate of the site.
// A surface hardening law in the log-log viscosity scale is followed by a
// depth correction that fades the hardening with depth.
//
// Units: viscosity in 10^6 poise at the interface (10^8 centipoise inside the
// equations), temperatures in deg F, depths in inches, ages in months.
// log is the decimal logarithm.
//
// Aging never softens a binder: where the aging law yields an aged viscosity
// below the unaged one (its surface law softens some binders at some
// temperatures, the more so at a cool site, and the depth correction deepens
// that near the surface), or no number at
// all (a mean annual air temperature <= 0 deg F), ViscosityAtDepth returns
// the unaged viscosity and warns through `warnings` (model_warnings.h).
#pragma once

#include <array>
#include <utility>

namespace velmo {

class ModelWarnings;

// Viscosity above which the binder is treated as a glass, 10^6 poise.
inline constexpr double kViscosityCap = 27000.0;

class Aging_Subs {
 public:
  // viscosity: unaged binder viscosity at `temperature`, 10^6 poise (already
  // capped by the caller); temperature and meanAnnualAirTemp in deg F.
  Aging_Subs(double viscosity, double temperature, double meanAnnualAirTemp,
             ModelWarnings* warnings = nullptr)
      : temperature(temperature),
        viscosity(viscosity),
        meanAnnualAirTemp(meanAnnualAirTemp),
        warnings(warnings) {}
  virtual ~Aging_Subs() = default;

  // Aged viscosity after t months at depth z inches, 10^6 poise, from the
  // unaged viscosity (capped) up to kViscosityCap. t = 0 gives the stored
  // viscosity at every depth.
  double ViscosityAtDepth(double t, double z) const;
  // Aged viscosity at the surface after t months, centipoise, uncapped.
  double SurfaceViscosity(double t) const;

  double DepthParameter() const;  // E of the depth correction
  double ParamD() const;
  double ParamC() const;
  double ParamB() const;          // hardening-rate denominator of the surface law
  double ParamA() const;          // hardening-rate numerator of the surface law
  double NullViscosity(double a, double b) const;  // always 0.0

  double temperature;        // deg F
  double viscosity;          // 10^6 poise
  double meanAnnualAirTemp;  // deg F
  ModelWarnings* warnings;   // the run's, or none (model_warnings.h)
};

// Least-squares line y = A + VTS log(T + 459.6) through three points (T in
// deg F, y = log log of the viscosity in centipoise); returns {A, VTS}.
// The three temperatures must not all coincide.
std::pair<double, double> FitViscosityLine(std::array<double, 3> temperatures,
                                           std::array<double, 3> values);

}  // namespace velmo
