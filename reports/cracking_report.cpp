#include "reports/cracking_report.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "models/fatigue.h"
#include "platform/fields.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"
#include "records/layer_materials.h"
#include "records/pavement_records.h"

namespace velmo {

namespace {

const std::array<CrackingOutput, 5> kCrackingOutputs = {{
    {"_Top_Down_Crack.out", "Longitudinal Cracking", "Length (ft/500 ft)"},
    {"_Bottom_Up_Crack.out", "Fatigue Cracking", "Area (ft2/500ft)"},
    {"_PCC_Refl_Crack_Crack.out", "PCC Reflective Cracking", "Area (%)"},
    {"_CTB_Refl_Crack_Crack.out", "CTB Reflective Cracking", "Area (%)"},
    {"_AC_Refl_Crack_Crack.out", "AC Reflective Cracking", "Area (%)"},
}};
const CrackingOutput& kTopDown = kCrackingOutputs[0];
const CrackingOutput& kBottomUp = kCrackingOutputs[1];
const CrackingOutput& kConcrete = kCrackingOutputs[2];
const CrackingOutput& kStabilized = kCrackingOutputs[3];
const CrackingOutput& kAsphalt = kCrackingOutputs[4];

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

void Skip(platform::TextReader& r, int lines) {
  if (!r.SkipLines(lines)) r.ThrowIfFailed();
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
  const double value = k.C4 / (1.0 + std::exp(k.C1 - k.C2 * std::min(damage, 2.0)));
  SetAll(estimate, value, 0.0, value);
}

void ReflectiveCrackTransfer(double ageYears, double thickness, CrackEstimate& estimate,
                             double reliability, const ReflectionCoefficients& reflection) {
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

int ConcreteCrackingLayer(const ProjectLayerTable& layers, const int* pccType) {
  int concrete = 0;
  for (int j = 1; j <= layers.nLayers; ++j) {
    if (layers.code[j] == ConcreteSlab) concrete = j;
  }
  return concrete > 0 && (pccType[concrete] == 1 || pccType[concrete] == 2) ? concrete : 0;
}

namespace {

// What the report needs of the layer list: the asphalt thicknesses that the
// cracks grow through and the layers that cause reflective cracking.
struct LayerSummary {
  int designType = 0;
  int N = 0;
  int code[kMaxInputLayers + 1] = {};
  double hAc = 0.0;   // asphalt layers from the first existing one down, in
  double hAcR = 0.0;  // hAc + the depth offset of the existing asphalt, in
  bool hasStabilized = false;
  double hStab = 0.0;  // layers above the first stabilized one, in
  bool hasConcrete = false;
  int concreteLayer = 0;  // the last concrete layer

  // Material code of input layer L, -1 outside the layer list.
  int CodeOf(int L) const { return L >= 1 && L <= kMaxInputLayers ? code[L] : -1; }
};

LayerSummary SummarizeLayers(const ProjectLayerTable& layers, int firstExistingLayer,
                             double depthOffset) {
  LayerSummary s;
  s.designType = layers.designType;
  s.N = layers.nLayers;
  for (int j = 1; j <= layers.nLayers; ++j) s.code[j] = layers.code[j];
  for (int j = std::max(1, firstExistingLayer); j <= layers.nLayers; ++j) {
    if (layers.code[j] == Asphalt) s.hAc += layers.thickness[j];
  }
  s.hAcR = s.hAc + depthOffset;
  for (int j = 1; j <= layers.nLayers; ++j) {
    if (layers.code[j] == StabilizedBase) s.hasStabilized = true;
    if (layers.code[j] == ConcreteSlab) {
      s.hasConcrete = true;
      s.concreteLayer = j;
    }
  }
  if (s.hasStabilized) {
    for (int j = 1; j <= layers.nLayers && layers.code[j] != StabilizedBase; ++j) {
      s.hStab += layers.thickness[j];
    }
  }
  return s;
}

// D(d, m): the largest fatigue damage over the analysis locations at damage
// depth d in month m, never below 0, from the text of the .fat file.
class DamageMaxima {
 public:
  DamageMaxima(int depths, int months)
      : depths_(depths), months_(months),
        values_(static_cast<std::size_t>(depths) * (std::max(months, 0) + 1), 0.0) {}

  int depths() const { return depths_; }
  int months() const { return months_; }
  double operator()(int d, int m) const { return values_[Slot(d, m)]; }
  void Keep(int d, int m, double v) { values_[Slot(d, m)] = std::max(values_[Slot(d, m)], v); }

 private:
  std::size_t Slot(int d, int m) const { return static_cast<std::size_t>(m) * depths_ + d; }

  int depths_;
  int months_;
  std::vector<double> values_;
};

struct FatigueHeader {
  int depths = 0;
  int locations = 0;
  int months = 0;
};

// The counts of the .fat file, up to the end of the month count's line.
FatigueHeader ReadFatigueHeader(platform::TextReader& fat) {
  FatigueHeader h;
  fat.Read(h.depths);
  if (h.depths < 0 || h.depths > kMaxFatFileDepths) {
    platform::RefuseInput(fat.name(), fat.line(), "depth count outside 0..30");
  }
  for (int d = 0; d < h.depths; ++d) {
    double depth = 0.0;
    fat.Read(depth);
  }
  Skip(fat, 1);
  fat.Read(h.locations);
  Skip(fat, 1);
  Skip(fat, h.locations);
  double monthCount = 0.0;
  fat.Read(monthCount);
  fat.ThrowIfFailed();
  h.months = static_cast<int>(monthCount);
  if (h.months > kMaxCrackingMonths) {
    platform::RefuseInput(fat.name(), fat.line(), "more than 600 months");
  }
  Skip(fat, 1);
  return h;
}

// The month lines: nLoc x nD values each, locations outer, depths inner.
DamageMaxima ReadDamageMaxima(platform::TextReader& fat, const FatigueHeader& h) {
  DamageMaxima D(h.depths, h.months);
  for (int m = 1; m <= h.months; ++m) {
    for (int l = 0; l < h.locations; ++l) {
      for (int d = 0; d < h.depths; ++d) {
        double v = 0.0;
        fat.Read(v);
        D.Keep(d, m, v);
      }
    }
    fat.ThrowIfFailed();
    Skip(fat, 1);
  }
  return D;
}

// One month of the report, before the output units are applied.
struct MonthCracking {
  double topDown = 0.0;      // TD, ft/500 ft
  double bottomUp = 0.0;     // BU, ft2/500 ft
  double concrete = 0.0;     // P
  double stabilized = 0.0;   // SR, reflected from a stabilized base
  double asphalt = 0.0;      // AR, reflected from existing asphalt
};

// Longitudinal cracking from the surface and the bottom of the first
// sublayer (the first two damage depths).
double TopDownCracking(const DamageMaxima& D, int m, const CrackCoefficients& topDown, double hAc) {
  if (!(D(0, m) > 0.0 || D(1, m) > 0.0)) return 0.0;
  CrackEstimate e;
  TopDownCrackTransfer(std::max(D(0, m), D(1, m)), e, 0.5, topDown, hAc);
  return e.average;
}

double BottomUpCracking(const DamageMaxima& D, int d, int m, const CrackCoefficients& bottomUp,
                        double hAc) {
  CrackEstimate e;
  FatigueCrackTransfer(D(d, m), e, 0.5, bottomUp, hAc);
  return e.average;
}

// Reflection from existing asphalt: the month-by-month increases of its own
// fatigue cracking summed up to month m, with no age weight.
double AsphaltReflection(const DamageMaxima& D, int d, int m, const CrackCoefficients& bottomUp,
                         double hAcR) {
  double sum = 0.0, previous = 0.0;
  CrackEstimate e;
  for (int i = 1; i <= m; ++i) {
    FatigueCrackTransfer(D(d, i), e, 0.5, bottomUp, hAcR);
    sum += e.average - previous;
    previous = e.average;
  }
  return sum;
}

// Reflection from a stabilized base through `thickness` in: each month's
// increase of the base's own cracking, times the share of it reflected since.
double StabilizedReflection(const DamageMaxima& D, int d, int m, const CrackCalibration& k,
                            double thickness) {
  double sum = 0.0, previous = 0.0;
  CrackEstimate e;
  for (int i = 1; i <= m; ++i) {
    CappedCrackTransfer(D(d, i), e, 0.5, k.stabilized);
    const double increase = e.average - previous;
    previous = e.average;
    CrackEstimate reflected;
    ReflectiveCrackTransfer((m - i) / 12.0, thickness, reflected, 0.5, k.reflection);
    sum += increase * reflected.average / 100.0;
  }
  return sum;
}

// TD, BU, SR and AR of month m from the damage depths below the surface. In
// a rehabilitation every depth in the existing structure computes both
// reflections afresh, so the deepest one decides them.
MonthCracking DepthCracking(const CrackingInputs& in, const LayerSummary& layers,
                            const CrackCalibration& k, const DamageMaxima& D, int m) {
  MonthCracking month;
  for (int d = 1; d < D.depths(); ++d) {
    if (d == 1) {
      month.topDown = TopDownCracking(D, m, k.topDown, layers.hAc);
      continue;
    }
    const int L = in.sublayerLayer[in.damageDepthSublayer[d]];
    const Reflection reflection = MaterialOf(layers.CodeOf(L)).reflection;
    if (layers.designType == Rehabilitation) {
      if (L < in.firstExistingLayer) {
        month.bottomUp = std::max(month.bottomUp, BottomUpCracking(D, d, m, k.bottomUp, layers.hAc));
      } else {
        month.stabilized = 0.0;
        month.asphalt = 0.0;
        if (reflection == Reflection::AsphaltCracking) {
          month.asphalt = AsphaltReflection(D, d, m, k.bottomUp, layers.hAcR);
        } else if (reflection == Reflection::StabilizedCracking) {
          month.stabilized = StabilizedReflection(D, d, m, k, in.overlayThickness);
        }
      }
    } else if (reflection == Reflection::StabilizedCracking) {
      month.stabilized = StabilizedReflection(D, d, m, k, layers.hStab);
    } else if (D(d, m) >= 0.0) {
      month.bottomUp = std::max(month.bottomUp, BottomUpCracking(D, d, m, k.bottomUp, layers.hAc));
    }
  }
  return month;
}

// Reflective cracking over an existing concrete slab from the slab's own
// cracking J (percent of slabs) and its two rehabilitation values.
std::optional<double> ConcreteReflection(double J, double firstValue, double secondValue) {
  const double X = firstValue;
  const double S = secondValue;
  if (!(S > 0.0)) return std::nullopt;
  const double K = X > 0.0 ? 12.0 * 500.0 / S : 0.0;
  return (500.0 / S) * (J / 100.0) * X + K;
}

// The output files of the report, written whole or not at all.
class ReportFiles {
 public:
  ReportFiles(const std::string& baseName, const LayerSummary& layers)
      : layers_(layers),
        top_(Open(baseName, kTopDown)),
        bottom_(Open(baseName, kBottomUp)),
        concrete_(layers.hasConcrete ? Open(baseName, kConcrete) : nullptr),
        stabilized_(layers.hasStabilized ? Open(baseName, kStabilized) : nullptr),
        asphalt_(Open(baseName, kAsphalt)) {}

  void WriteMonth(int m, const MonthCracking& c) {
    Line(*top_, m, c.topDown);
    Line(*bottom_, m, c.bottomUp);
    if (concrete_) Line(*concrete_, m, c.concrete * 10.56);
    if (stabilized_) Line(*stabilized_, m, layers_.hasConcrete ? 0.0 : c.stabilized / 60.0);
    Line(*asphalt_, m, layers_.hasConcrete ? 0.0 : c.asphalt / 60.0);
  }

  // Renames the complete files to their names; the failures of the others.
  platform::ResultFailures Commit() {
    platform::ResultFailures failures;
    for (platform::ResultFile* file :
         {top_.get(), bottom_.get(), concrete_.get(), stabilized_.get(), asphalt_.get()}) {
      if (file == nullptr) continue;
      file->Commit();
      if (auto failure = file->failure()) failures.push_back(*failure);
    }
    return failures;
  }

 private:
  static std::unique_ptr<platform::ResultFile> Open(const std::string& baseName,
                                                    const CrackingOutput& output) {
    auto file = std::make_unique<platform::ResultFile>(baseName + output.suffix);
    *file << output.title << "\n" << "Month" << "\t" << output.unit << "\n";
    return file;
  }
  static void Line(std::ostream& out, int m, double value) {
    out.flags(std::ios::scientific | std::ios::left);
    out.precision(3);
    out << m << "\t" << value << "\n";
  }

  const LayerSummary& layers_;
  std::unique_ptr<platform::ResultFile> top_, bottom_, concrete_, stabilized_, asphalt_;
};

}  // namespace

const std::array<CrackingOutput, 5>& CrackingOutputs() { return kCrackingOutputs; }

platform::ResultFailures PredictCracking(const CrackingInputs& in, platform::TextReader fatigueResults,
                                         platform::Warnings& warnings) {
  const LayerSummary layers = SummarizeLayers(in.layers, in.firstExistingLayer, in.depthOffset);
  const CrackCalibration& calibration = in.calibration;

  ReportFiles outputs(in.baseName, layers);
  const FatigueHeader header = ReadFatigueHeader(fatigueResults);
  const int concreteType = layers.hasConcrete ? in.pccType[layers.concreteLayer] : 0;
  const bool concreteCracking = concreteType == 1 || concreteType == 2;
  const std::vector<double>& J = in.concreteCracking;
  if (concreteCracking && J.size() < static_cast<std::size_t>(std::max(header.months, 0))) {
    throw std::logic_error("the slab cracking read at set-up covers fewer months than the fatigue results");
  }
  const DamageMaxima D = ReadDamageMaxima(fatigueResults, header);

  bool warnedSecondValue = false;
  for (int m = 1; m <= D.months(); ++m) {
    MonthCracking month = DepthCracking(in, layers, calibration, D, m);
    if (concreteCracking) {
      const auto P = ConcreteReflection(J[m - 1], in.pccFirstValue[layers.concreteLayer],
                                        in.pccSecondValue[layers.concreteLayer]);
      if (P) {
        month.concrete = *P;
      } else if (!warnedSecondValue) {
        warnings.Warn("the concrete slab's second value is not positive; "
                      "its reflective cracking is taken as 0");
        warnedSecondValue = true;
      }
    }
    outputs.WriteMonth(m, month);
  }
  return outputs.Commit();
}

platform::ResultFailures PredictCracking(const CrackingInputs& inputs) {
  platform::TextReader fat = OpenOrRefuse(inputs.baseName + ".fat");
  platform::Warnings warnings;
  return PredictCracking(inputs, std::move(fat), warnings);
}

}  // namespace velmo
