/*
 * Reads the project file's layer list, the cracking lines of the calibration file and the fatigue
 * damage results, and writes one month-by-month text file per cracking kind. PredictCracking
 * drives the rest: it sums layer thicknesses, creates the outputs, then reads each month's damage
 * block and keeps, per depth, the largest damage over all locations. It turns that damage into
 * top-down, bottom-up and reflective values through the transfer functions. Reflective values sum
 * increments over every earlier month, so each month's result depends on all damage read before
 * it.
 */
#include "models/cracking_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "models/fatigue.h"
#include "platform/fields.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"
#include "records/pavement_records.h"

namespace velmo {

namespace {

// Callers pass the same number as average and reliable with variance 0, except reflection at ages
// of 1000 years or more.
void SetAll(CrackEstimate& e, double average, double variance, double reliable) {
  e.average = average;
  e.variance = variance;
  e.reliable = reliable;
}

platform::TextReader OpenOrRefuse(const std::string& path) {
  platform::TextReader reader;
  if (!reader.Open(path)) platform::RefuseInput(path, 0, "cannot be opened");
  return reader;
}

// A file too short to skip surfaces as the reader's failure, not as silently wrong values.
void Skip(platform::TextReader& r, int lines) {
  if (!r.SkipLines(lines)) r.ThrowIfFailed();
}

// Each line holds four number-label pairs; the labels are read and dropped, and the numbers become
// C1..C4 in order.
CrackCoefficients ReadCoefficientLine(platform::TextReader& r) {
  double v[4] = {};
  std::string label;
  for (double& x : v) {
    r.Read(x);
    r.ReadWord(label);
  }
  return {v[0], v[1], v[2], v[3]};
}

// Arrays are indexed by layer number 1..kMaxInputLayers; slot 0 stays unused, and a layer never
// listed keeps code 0 and thickness 0.
struct ProjectLayers {
  int designType = 0;
  int N = 0;
  int code[kMaxInputLayers + 1] = {};
  double thickness[kMaxInputLayers + 1] = {};
};

// The fixed skips of 16, 5 and 18 lines follow the project file's layout; design life and modulus
// mode are read only to move past them. Records are stored by their own number j, so they may come
// in any order, and a repeated number overwrites the earlier record.
ProjectLayers ReadProjectLayers(const std::string& path) {
  platform::TextReader r = OpenOrRefuse(path);
  ProjectLayers p;
  Skip(r, 16);
  r.Read(p.designType);
  Skip(r, 5);
  double life = 0.0;
  r.Read(life);
  Skip(r, 18);
  int modulusMode = 0;
  r.Read(modulusMode);
  r.Read(p.N);
  r.ThrowIfFailed();
  if (p.N < 1 || p.N > kMaxInputLayers) {
    platform::RefuseInput(path, r.line(), "layer count outside 1..10");
  }
  for (int rec = 0; rec < p.N; ++rec) {
    int j = 0, code = 0;
    double unused1 = 0, unused2 = 0, thickness = 0, unused3 = 0;
    r.Read(j);
    r.Read(code);
    r.Read(unused1);
    r.Read(unused2);
    r.Read(thickness);
    r.Read(unused3);
    r.ThrowIfFailed();
    if (j < 1 || j > kMaxInputLayers) {
      platform::RefuseInput(path, r.line(), "layer number outside 1..10");
    }
    p.code[j] = code;
    p.thickness[j] = thickness;
  }
  return p;
}

// Binary mode writes each "\n" as it stands; trunc empties any earlier output before the title and
// the two-column heading are written.
std::ofstream CreateOutput(const std::string& path, const char* title, const char* unit) {
  std::ofstream out(platform::NativePath(path), std::ios::binary | std::ios::trunc);
  if (!out) throw platform::RunError(platform::ErrorKind::Io, path, 0, "cannot be created");
  out << title << "\n" << "Month" << "\t" << unit << "\n";
  return out;
}

// The flags are set on every call; they apply to the floating value only, so the month prints as a
// plain integer and, for example, 12.5 prints as 1.250e+01.
void WriteMonth(std::ofstream& out, int m, double value) {
  out.flags(std::ios::scientific | std::ios::left);
  out.precision(3);
  out << m << "\t" << value << "\n";
}

}  // namespace

void FatigueCrackTransfer(double damage, CrackEstimate& estimate, double /*reliability*/,
                          const CrackCoefficients& k, double acThickness) {
  // The bottom-up transfer function of the damage models, with its limit at
  // zero damage.
  const double value = FatigueCrackFromDamageCal(damage, k.C1, k.C2, k.C4, acThickness);
  SetAll(estimate, value, 0.0, value);
}

void TopDownCrackTransfer(double damage, CrackEstimate& estimate, double /*reliability*/,
                          const CrackCoefficients& k, double /*acThickness*/) {
  double value = 0.0;
  // For example, damage 0.01 makes log10(100 D) = 0, so the value is C4 / (1 + exp(C1)).
  if (damage > 0.0) {
    value = k.C4 / (1.0 + std::exp(k.C1 - k.C2 * std::log10(100.0 * damage)));
  } else {
    // log10(100 D) falls without bound as D goes to 0: take the limit.
    value = k.C2 > 0.0 ? 0.0 : (k.C2 < 0.0 ? k.C4 : k.C4 / (1.0 + std::exp(k.C1)));
  }
  SetAll(estimate, value, 0.0, value);
}

void CappedCrackTransfer(double damage, CrackEstimate& estimate, double /*reliability*/,
                         const CrackCoefficients& k) {
  // Only the upper side is capped: damage of 5 counts as 2, while a negative damage passes
  // unchanged.
  const double value = k.C4 / (1.0 + std::exp(k.C1 - k.C2 * std::min(damage, 2.0)));
  SetAll(estimate, value, 0.0, value);
}

void ReflectiveCrackTransfer(double ageYears, double thickness, CrackEstimate& estimate,
                             double reliability, const ReflectionCoefficients& reflection) {
  // The order of the cases matters: flag 0 wins over every other case. Next, an overlay no older
  // than thickness / 2 - 1 years reports average 0 but reliable 100; for example, a 6 in overlay
  // stays at 0 for its first 2 years.
  if (reflection.flag == 0.0) {
    SetAll(estimate, 0.0, 0.0, 0.0);
  } else if (thickness * 0.5 - 1.0 >= ageYears) {
    SetAll(estimate, 0.0, 0.0, 100.0);
  } else if (ageYears >= 1000.0) {
    if (reliability <= 0.5) {
      SetAll(estimate, 100.0, 0.0, 100.0);
    } else {
      SetAll(estimate, 100.0, 40.0 * 40.0, 100.0);
    }
  } else if (thickness <= 0.0) {
    SetAll(estimate, 100.0, 0.0, 100.0);
  } else {
    const double r =
        100.0 / (1.0 + std::exp(reflection.c * (3.5 + 0.75 * thickness) +
                                reflection.d * (-0.688584 - 3.37302 * std::pow(thickness, -0.915469)) *
                                    ageYears));
    SetAll(estimate, r, 0.0, r);
  }
}

// The first line is the heading; field 17 is index 16 of the split line.
std::vector<double> ReadConcreteCracking(const std::string& path, int months) {
  platform::TextReader r = OpenOrRefuse(path);
  std::string line;
  r.ReadLine(line);
  std::vector<double> J;
  for (int m = 1; m <= months; ++m) {
    if (!r.ReadLine(line)) platform::RefuseInput(path, r.line(), "has fewer lines than months");
    const auto fields = platform::SplitCommas(line);
    double value = 0.0;
    if (fields.size() < 17 || !platform::ParseNumber(fields[16], value)) {
      platform::RefuseInput(path, r.line() - 1, "field 17 must be a number");
    }
    J.push_back(value);
  }
  return J;
}

// Errors are checked once at the end, so a short file fails at ThrowIfFailed rather than at the
// read that ran out.
CrackCalibration ReadCrackCalibration(const std::string& path) {
  platform::TextReader cal = OpenOrRefuse(path);
  CrackCalibration k;
  Skip(cal, 19);
  cal.Read(k.reflection.flag);
  cal.Read(k.reflection.c);
  cal.Read(k.reflection.d);
  Skip(cal, 4);
  k.topDown = ReadCoefficientLine(cal);
  Skip(cal, 1);
  k.bottomUp = ReadCoefficientLine(cal);
  Skip(cal, 1);
  k.stabilized = ReadCoefficientLine(cal);
  cal.ThrowIfFailed();
  return k;
}

// The values are read and dropped; the call serves only to refuse a missing or short file.
void CheckConcreteCrackingInput(const std::string& path, int months) {
  ReadConcreteCracking(path, months);
}

void PredictCracking(const CrackingInputs& in) {
  const ProjectLayers layers = ReadProjectLayers(in.baseName + ".qrn");
  double hAc = 0.0;
  // Asphalt thickness counts from the first existing layer on, and from layer 1 at the least; hAcR
  // adds the depth offset for the existing asphalt's own cracking.
  for (int j = std::max(1, in.firstExistingLayer); j <= layers.N; ++j) {
    if (layers.code[j] == Asphalt) hAc += layers.thickness[j];
  }
  const double hAcR = hAc + in.depthOffset;
  bool hasStabilized = false, hasConcrete = false;
  int concreteLayer = 0;
  double hStab = 0.0;
  for (int j = 1; j <= layers.N; ++j) {
    if (layers.code[j] == StabilizedBase) hasStabilized = true;
    if (layers.code[j] == ConcreteSlab) {
      hasConcrete = true;
      concreteLayer = j;
    }
  }
  if (hasStabilized) {
    // hStab is the total thickness of every layer above the first stabilized base.
    for (int j = 1; j <= layers.N && layers.code[j] != StabilizedBase; ++j) {
      hStab += layers.thickness[j];
    }
  }

  const CrackCalibration calibration = ReadCrackCalibration(in.baseName + "CalibrationFactor.dat");
  const ReflectionCoefficients& reflection = calibration.reflection;
  const CrackCoefficients& topDown = calibration.topDown;
  const CrackCoefficients& bottomUp = calibration.bottomUp;
  const CrackCoefficients& stabilized = calibration.stabilized;

  std::ofstream topOut = CreateOutput(in.baseName + "_Top_Down_Crack.out", "Longitudinal Cracking",
                                      "Length (ft/500 ft)");
  std::ofstream bottomOut =
      CreateOutput(in.baseName + "_Bottom_Up_Crack.out", "Fatigue Cracking", "Area (ft2/500ft)");
  std::ofstream pccOut, ctbOut;
  if (hasConcrete) {
    pccOut = CreateOutput(in.baseName + "_PCC_Refl_Crack_Crack.out", "PCC Reflective Cracking",
                          "Area (%)");
  }
  if (hasStabilized) {
    ctbOut = CreateOutput(in.baseName + "_CTB_Refl_Crack_Crack.out", "CTB Reflective Cracking",
                          "Area (%)");
  }
  std::ofstream acOut =
      CreateOutput(in.baseName + "_AC_Refl_Crack_Crack.out", "AC Reflective Cracking", "Area (%)");

  const std::string fatPath = in.baseName + ".fat";
  platform::TextReader fat = OpenOrRefuse(fatPath);
  int nD = 0;
  // The header holds the depth count, the depths (discarded), the location count, one line per
  // location (skipped) and the month count, read as a real number.
  fat.Read(nD);
  if (nD < 0 || nD > kMaxFatFileDepths) {
    platform::RefuseInput(fatPath, fat.line(), "depth count outside 0..30");
  }
  for (int d = 0; d < nD; ++d) {
    double depth = 0.0;
    fat.Read(depth);
  }
  Skip(fat, 1);
  int nLoc = 0;
  fat.Read(nLoc);
  Skip(fat, 1);
  Skip(fat, nLoc);
  double monthCount = 0.0;
  fat.Read(monthCount);
  fat.ThrowIfFailed();
  // The cast truncates, and a negative count makes the month loop run zero times.
  const int nMonths = static_cast<int>(monthCount);
  if (nMonths > kMaxCrackingMonths) {
    platform::RefuseInput(fatPath, fat.line(), "more than 600 months");
  }

  const bool concreteCracking =
      hasConcrete && (in.pccType[concreteLayer] == 1 || in.pccType[concreteLayer] == 2);
  std::vector<double> J;
  if (concreteCracking) J = ReadConcreteCracking(in.baseName + "JPCP_Cracking.csv", nMonths);
  Skip(fat, 1);

  // D[d][m]: largest damage over the locations, never below 0.
  auto D = std::make_unique<double[]>(static_cast<std::size_t>(kMaxFatFileDepths) *
                                      (kMaxCrackingMonths + 1));
  auto damage = [&](int d, int m) -> double& { return D[d * (kMaxCrackingMonths + 1) + m]; };
  // SR and AR carry from month to month; only an existing rehabilitation layer or a concrete slab
  // resets them.
  double SR = 0.0, AR = 0.0;
  bool warnedSpacing = false;
  for (int m = 1; m <= nMonths; ++m) {
    double TD = 0.0, BU = 0.0, P = 0.0;
    // Starting at 0 keeps the maximum at 0 or above whatever the file holds.
    for (int d = 0; d < nD; ++d) damage(d, m) = 0.0;
    for (int l = 0; l < nLoc; ++l) {
      for (int d = 0; d < nD; ++d) {
        double v = 0.0;
        fat.Read(v);
        damage(d, m) = std::max(damage(d, m), v);
      }
    }
    fat.ThrowIfFailed();
    CrackEstimate e;
    // Cumulative reflective cracking over months 1..m: each month's increase
    // of the layer's own cracking, times the share reflected since then.
    auto reflectedStabilized = [&](int d, double thickness) {
      double sum = 0.0, previous = 0.0;
      for (int i = 1; i <= m; ++i) {
        CappedCrackTransfer(damage(d, i), e, 0.5, stabilized);
        const double increase = e.average - previous;
        previous = e.average;
        CrackEstimate reflected;
        ReflectiveCrackTransfer((m - i) / 12.0, thickness, reflected, 0.5, reflection);
        sum += increase * reflected.average / 100.0;
      }
      return sum;
    };
    // The loop starts at depth 1, so depth 0 is read only through the top-down case; with nD of 1
    // or less TD stays 0.
    for (int d = 1; d < nD; ++d) {
      if (d == 1) {
        if (damage(0, m) > 0.0 || damage(1, m) > 0.0) {
          TopDownCrackTransfer(std::max(damage(0, m), damage(1, m)), e, 0.5, topDown, hAc);
          TD = e.average;
        } else {
          TD = 0.0;
        }
        continue;
      }
      // Depth maps to sublayer, then to input layer; an out-of-range layer gets code -1, which
      // matches neither asphalt nor a stabilized base.
      const int L = in.sublayerLayer[in.damageDepthSublayer[d]];
      const int code = L >= 1 && L <= kMaxInputLayers ? layers.code[L] : -1;
      // SR and AR are reset for each existing-layer depth, so the last such depth visited sets the
      // month's reflective values.
      if (layers.designType == Rehabilitation) {
        if (L < in.firstExistingLayer) {
          FatigueCrackTransfer(damage(d, m), e, 0.5, bottomUp, hAc);
          BU = std::max(BU, e.average);
        } else {
          SR = 0.0;
          AR = 0.0;
          if (code == Asphalt) {
            double previous = 0.0;
            for (int i = 1; i <= m; ++i) {
              // The increments telescope: AR ends equal to the transfer value of month m's damage.
              FatigueCrackTransfer(damage(d, i), e, 0.5, bottomUp, hAcR);
              AR += e.average - previous;
              previous = e.average;
            }
          } else if (code == StabilizedBase) {
            SR = reflectedStabilized(d, in.overlayThickness);
          }
        }
      } else if (code == StabilizedBase) {
        SR = reflectedStabilized(d, hStab);
      } else if (damage(d, m) >= 0.0) {
        FatigueCrackTransfer(damage(d, m), e, 0.5, bottomUp, hAc);
        BU = std::max(BU, e.average);
      }
    }
    if (concreteCracking) {
      const double X = in.pccFirstValue[concreteLayer];
      const double S = in.pccSecondValue[concreteLayer];
      if (S > 0.0) {
        // Example: S = 15, X = 12 and J = 10 give (500/15)(0.1)(12) = 40, plus K = 6000/15 = 400,
        // so P = 440.
        const double K = X > 0.0 ? 12.0 * 500.0 / S : 0.0;
        P = (500.0 / S) * (J[m - 1] / 100.0) * X + K;
      } else if (!warnedSpacing) {
        std::cerr << "Velmo: warning: the concrete slab's second value is not positive; "
                     "its reflective cracking is taken as 0\n";
        warnedSpacing = true;
      }
    }
    Skip(fat, 1);
    WriteMonth(topOut, m, TD);
    WriteMonth(bottomOut, m, BU);
    if (hasConcrete) WriteMonth(pccOut, m, P * 10.56);
    // Reflective sums are divided by 60 before writing; with a concrete slab, the stabilized and
    // asphalt reflection columns are written as 0.
    if (hasStabilized) WriteMonth(ctbOut, m, hasConcrete ? 0.0 : SR / 60.0);
    WriteMonth(acOut, m, hasConcrete ? 0.0 : AR / 60.0);
    if (hasConcrete) SR = AR = 0.0;
  }
}

}  // namespace velmo
