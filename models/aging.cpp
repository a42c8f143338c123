#include "models/aging.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "models/model_warnings.h"
#include "records/physical_constants.h"

namespace velmo {
namespace {

constexpr double kCentipoisePerUnit = 1e8;  // 10^6 poise in centipoise

double LogRankine(double temperatureF) { return std::log10(temperatureF + kRankineOffset); }

std::string FormatTemperature(double temperatureF) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", temperatureF);
  return text;
}

}  // namespace

double Aging_Subs::DepthParameter() const {
  return 23.83 * std::exp(-0.0308 * meanAnnualAirTemp);
}

double Aging_Subs::ParamD() const {
  const double lt = LogRankine(temperature);
  return -14.5521 + 10.47662 * lt - 1.88161 * lt * lt;
}

double Aging_Subs::ParamC() const {
  const double lt = LogRankine(temperature);
  return std::pow(10.0, 274.4946 - 193.831 * lt + 33.9366 * lt * lt);
}

double Aging_Subs::ParamB() const { return 0.197725 + 0.068384 * std::log10(ParamC()); }

double Aging_Subs::ParamA() const {
  const double c = ParamC();
  const double l0 = std::log10(std::log10(viscosity * kCentipoisePerUnit));
  return -0.004166 + 1.41213 * c + c * std::log10(meanAnnualAirTemp) + ParamD() * l0;
}

double Aging_Subs::SurfaceViscosity(double t) const {
  const double l0 = std::log10(std::log10(viscosity * kCentipoisePerUnit));
  const double loglog = (l0 + ParamA() * t) / (1.0 + ParamB() * t);
  return std::pow(10.0, std::pow(10.0, loglog));
}

double Aging_Subs::ViscosityAtDepth(double t, double z) const {
  const double unaged = viscosity > kViscosityCap ? kViscosityCap : viscosity;
  // The surface law takes log(MAAT): it has no meaning at or below 0 deg F.
  if (!(meanAnnualAirTemp > 0.0)) {
    Warn(warnings, "aging-maat",
             "mean annual air temperature is not above 0 F; the binder is not aged");
    return unaged;
  }
  const double e = 23.83 * std::exp(-0.0308 * meanAnnualAirTemp);
  const double eta0 = viscosity * kCentipoisePerUnit;
  const double l0 = std::log10(std::log10(eta0));
  const double a = ParamA();
  const double b = ParamB();
  const double etaT = std::pow(10.0, std::pow(10.0, (l0 + a * t) / (1.0 + b * t)));
  const double etaTz = (etaT * (4.0 + e) - e * eta0 * (1.0 - 4.0 * z)) / (4.0 * (1.0 + e * z));
  const double result = etaTz * 1e-8;
  if (result > kViscosityCap) return kViscosityCap;
  // Aging only hardens a binder. Where the surface law lowers the viscosity
  // (for some binders and temperatures, the more so at a cool site: it takes
  // log(MAAT)), the depth correction deepens the drop near the surface, to
  // nothing and below at mid-depths under 0.25 in: a warmer layer would then
  // come out stiffer than a cooler one. So the aged viscosity is never below
  // the unaged one.
  if (!(result >= unaged)) {
    Warn(warnings, "aging-softer",
         "the field aging law gives a binder softer than the unaged one (mean annual air "
         "temperature " + FormatTemperature(meanAnnualAirTemp) +
             " F); the unaged viscosity is used there");
    return unaged;
  }
  return result;
}

double Aging_Subs::NullViscosity(double /*a*/, double /*b*/) const { return 0.0; }

std::pair<double, double> FitViscosityLine(std::array<double, 3> temperatures,
                                           std::array<double, 3> values) {
  // This fit converts to Rankine with 459.6, unlike the 459.7 elsewhere; the
  // aged penetration index depends on it as it stands.
  double su = 0.0, sy = 0.0, suu = 0.0, suy = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double u = std::log10(temperatures[k] + 459.6);
    su += u;
    sy += values[k];
    suu += u * u;
    suy += u * values[k];
  }
  const double vts = (suy - su * sy / 3.0) / (suu - su * su / 3.0);
  const double a = sy / 3.0 - vts * su / 3.0;
  return {a, vts};
}

}  // namespace velmo
