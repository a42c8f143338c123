// Thermal stress and thermal crack prediction of an asphalt layer.
//
// Hourly pavement temperatures (deg F in the file, deg C inside) drive a
// viscoelastic convolution per temperature node: the relaxation modulus is a
// Prony series in reduced time, and each Prony term carries its own stress
// that relaxes by exp(-dxi / tau) per hour while the thermal strain of the
// hour (-alpha dT, linear within the hour) adds to it. Stresses are positive
// in tension (cooling), psi; times in hours; depths in inches.
//
// A crack grows from the surface day by day: a day whose night-time maximum
// tip stress reaches the tensile strength moves it to the next of the stage
// boundaries 0, 0.5, 0.5 + (h-0.5)/6, that + (h-0.5)/3, h; otherwise it grows
// by a Paris law in the stress-intensity range of the day, never past the
// next boundary. The amount of cracking (0..200, of a maximum of 400 at full
// depth through a lognormal spread) follows from the crack depth.
//
// Bad input is refused with platform::RunError(InputRefused) before any
// result file is created: see LoadCrackingCase.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "master/relaxation.h"

namespace master {

inline constexpr int kMaxTemperatureNodes = 16;
inline constexpr int kMinTemperatureNodes = 3;    // surface, 0.5 in and one stress depth below
inline constexpr int kLabelWidth = 10;            // hour labels keep at most 10 characters
inline constexpr int kNightWindowOverrun = 10;    // hours the last day's night window reaches past it
// Longest analysis period, days: 100 years of 365.25 days, twice the longest
// design life a pavement is analysed for (50 years). A longer period is a
// mistyped one, and its unrelaxed-strain file would grow by 0.9 KB a day.
inline constexpr int kMaxPeriodDays = 36525;

// `DATA.IN` after its first record (a path line that no step uses).
struct CrackingInput {
  float thickness = 0.0f;            // h, in
  float tensileStrength = 0.0f;      // St, psi
  float contractionPerF = 0.0f;      // alpha, 1/deg F
  float growthFactor = 0.0f;         // k, calibration of the crack growth
  std::string crackOutputName;       // 12-character fields, trailing blanks dropped
  std::string temperatureFileName;
  std::string strainOutputName;
  int periodDays = 0;                // analysis period
};

// The hourly temperature file: labels and per hour nodeCount temperatures,
// node 1 at the surface, node 2 at 0.5 in, node k >= 3 at 2 (k - 2) in.
struct HourlyTemperatures {
  int nodeCount = 0;
  std::vector<std::string> labels;   // at most kLabelWidth characters each
  std::vector<float> fahrenheit;     // hour-major, hours() x nodeCount
  int hours() const { return static_cast<int>(labels.size()); }
  float At(int hour, int node) const {  // hour and node from 1
    return fahrenheit[static_cast<std::size_t>((hour - 1) * nodeCount + (node - 1))];
  }
};

struct CrackingCase {
  CrackingInput input;
  HourlyTemperatures temperatures;
};

// Reads `DATA.IN` (records 2..8) at `path`.
CrackingInput ReadCrackingInput(const std::string& path);
// Reads the hourly temperature file; refuses fewer than 24 hours and a node
// count outside 3..16.
HourlyTemperatures ReadHourlyTemperatures(const std::string& path);
// Reads and checks both inputs in the folder `prefix`: refuses a period
// outside 1..kMaxPeriodDays, h <= 0.5 in, St <= 0, alpha <= 0, k <= 0, an
// hourly temperature outside -150..300 deg F or not finite, an empty output name, and an output name equal
// to an input name, to another output or to a file of the model stage
// (`MODULUS.OUT`, the logs, the version file).
CrackingCase LoadCrackingCase(const std::string& prefix);

// Loads the case in `folder` (text before its first run of ten blanks) and
// runs the prediction.
platform::ResultFailures CRACKING(const std::string& folder, const RelaxationModulus& relaxation);
// Runs a loaded case; writes the cracking output and the unrelaxed-strain
// file as the passes go (the memory of the run does not grow with the
// period), each whole or not at all, and returns those that could not be
// written.
platform::ResultFailures RunCracking(const std::string& prefix, const CrackingCase& crackingCase,
                                     const RelaxationModulus& relaxation);

// ---- temperature shift --------------------------------------------------

// Shift factor a_T at T (deg C): ln a_T piecewise linear in T through the
// table points, the end segments extended.
float ATLINEAR(float temperature, const RelaxationModulus& table);
// Reduced-time increment over [t0, t1] (h) with T going linearly from T0 to
// T1: integral of dt / a_T(T(t)) by six-point Gauss-Legendre quadrature.
float SHIFT(float t0, float t1, float T0, float T1, const RelaxationModulus& table);

// ---- upper tail of the standard normal distribution ---------------------

// P(Z > x), double precision, about 1e-15 relative over the whole range.
double QNRML2(double x);
// P(Z > x) for x > 2 by the continued fraction of the Mills ratio.
double QNRMLM(double x);
// P(Z > x) for x >= 20 by the asymptotic series of the Mills ratio.
double QNRM2L(double x);

// ---- thermal stress -------------------------------------------------------

// Convolution state per node, carried across the passes over the file.
struct ThermalStressState {
  std::array<float, kMaxTemperatureNodes> previousCelsius{};  // 0 C at the start
  std::array<std::array<float, kMaxRelaxationTerms>, kMaxTemperatureNodes> termStress{};
};

// Stress per hour at the stress depths: column j (from 1) is node 1 for
// j = 1 and node j + 1 otherwise, at depth 2 (j - 1) in. Rows past the hours
// computed read 0.
struct StressTable {
  int columns = 0;
  int rows = 0;
  std::vector<float> stress;
  StressTable() = default;
  StressTable(int rowCount, int columnCount)
      : columns(columnCount), rows(rowCount),
        stress(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columnCount), 0.0f) {}
  float& At(int hour, int column) {
    return stress[static_cast<std::size_t>((hour - 1) * columns + (column - 1))];
  }
  float At(int hour, int column) const {
    return stress[static_cast<std::size_t>((hour - 1) * columns + (column - 1))];
  }
  static float Depth(int column) { return 2.0f * static_cast<float>(column - 1); }
};

// Advances the stress state over the first `hours` hours of the file
// (relaxation times of `relaxationHours` in hours, alpha per deg C), fills
// rows 1..hours of the table and appends one unrelaxed-strain record per hour.
void TSTRESS(const HourlyTemperatures& temperatures, int hours,
             const RelaxationModulus& relaxationHours, float alphaPerC, ThermalStressState& state,
             StressTable& table, std::string& strainText);

// ---- crack growth ---------------------------------------------------------

struct CrackLaw {
  float thickness = 0.0f;        // h, in
  float tensileStrength = 0.0f;  // St, psi
  float growthFactor = 0.0f;     // k
  float parisExponent = 0.0f;    // n = 0.8 (1 + 1/m)
  float parisCoefficient = 0.0f; // A
  std::array<float, 5> boundary{};  // B0..B4, in
  int periodDays = 0;
};

// The law for a layer of thickness h, strength St, factor k and exponent m.
CrackLaw MakeCrackLaw(float thickness, float tensileStrength, float growthFactor, float m,
                      int periodDays);

struct CrackState {
  float depth = 0.0f;      // C, in
  int dayCount = 0;
  int monthCount = 0;
  int tipColumn = 1;       // stress interval in use at the crack tip
  float amount = 0.0f;
  bool finished = false;   // the final record is written
};

// Amount of cracking for a crack of depth C in a layer of thickness h.
float CrackAmount(float depth, float thickness);

// Walks `days` days of a pass over the stress table; appends the monthly
// records and the final one to `crackText`. Returns true once finished.
bool AdvanceCrack(const StressTable& table, int days, const CrackLaw& law, CrackState& state,
                  std::string& crackText);

}  // namespace master
