#include "reports/reliability_report.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "models/normal_distribution.h"
#include "platform/result_file.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"
#include "platform/warnings.h"
#include "records/layer_materials.h"
#include "records/pavement_records.h"

namespace velmo {

namespace {

// The .rut file may carry the stiff bottom layer the analysis appends.
constexpr int kMaxRutLayers = kMaxInputLayers + 1;
constexpr int kMaxReliabilityMonths = 700;

constexpr double kMmPerInch = 25.4;
// Coefficient of variation of the rut depths.
constexpr double kRutVariation = 0.15;

platform::TextReader OpenOrRefuse(const std::string& path) {
  platform::TextReader reader;
  if (!reader.Open(path)) platform::RefuseInput(path, 0, "cannot be opened");
  return reader;
}

// Line skips stop quietly at the end of the text (a last line may lack its
// line end); a value still to be read then refuses the file.
void Skip(platform::TextReader& r, int lines) {
  for (int i = 0; i < lines && !r.AtEnd(); ++i) r.SkipLine();
  r.ThrowIfFailed();
}

// A finite number, or the file is refused.
double ReadValue(platform::TextReader& r) {
  double v = 0.0;
  r.Read(v);
  r.ThrowIfFailed();
  if (!std::isfinite(v)) platform::RefuseInput(r.name(), r.line(), "a value is not finite");
  return v;
}

// A count written as a whole number (the month counts may carry a point).
int ReadCount(platform::TextReader& r, int low, int high, const char* what) {
  const double v = ReadValue(r);
  const int count = static_cast<int>(v);
  if (v < low || count > high) {
    platform::RefuseInput(r.name(), r.line(), std::string(what) + " outside " +
                                                  std::to_string(low) + ".." + std::to_string(high));
  }
  return count;
}

// The criteria as the report judges them: each limit in the unit of its
// file (the factor of the table below on the limit of the project file), a
// reliability outside 0.5 .. 1.0 taken as 0.5, and the normal deviates of the
// two rutting reliabilities.
struct ReportCriteria {
  DistressCriterion fatigue, longitudinal, acRut, totalRut;
  double zAcRut = 0.0, zTotalRut = 0.0;
};

ReportCriteria JudgedCriteria(const DistressCriteria& read) {
  if (!read.problem.empty()) platform::RefuseInput(read.file, read.line, read.problem);
  // Limit factors in the order of the criteria: bottom-up cracking % to the
  // fraction of the transfer function, ft/mi to ft/500 ft, in to mm.
  static constexpr double kLimitFactor[DistressCriteria::kCount] = {
      1.0, 0.1, 2.0, 1.0, kMmPerInch, kMmPerInch, 0.0254 / 1.609344};
  std::array<DistressCriterion, DistressCriteria::kCount> c = read.criterion;
  for (int k = 0; k < DistressCriteria::kCount; ++k) {
    DistressCriterion& criterion = c[static_cast<std::size_t>(k)];
    if (!std::isfinite(criterion.limit) || !std::isfinite(criterion.reliability)) {
      platform::RefuseInput(read.file, 0, "a distress limit or reliability is not finite");
    }
    criterion.limit *= kLimitFactor[k];
    if (criterion.reliability < 0.5 || criterion.reliability > 1.0) criterion.reliability = 0.5;
  }
  ReportCriteria r{c[1], c[2], c[4], c[5]};
  r.zAcRut = InverseNormalCdf(r.acRut.reliability);
  r.zTotalRut = InverseNormalCdf(r.totalRut.reliability);
  if (!std::isfinite(r.zAcRut) || !std::isfinite(r.zTotalRut)) {
    platform::RefuseInput(read.file, 0, "a rutting reliability of 1.0 has no finite normal deviate");
  }
  return r;
}

// Largest fatigue damage over the analysis locations per depth and month,
// never below 0, from a .fat file.
struct FatigueMaxima {
  int nD = 0;
  int nMonths = 0;
  std::vector<double> values;  // [m][d], m from 1

  double at(int d, int m) const { return values[static_cast<std::size_t>(m) * nD + d]; }
};

FatigueMaxima ReadFatigueMaxima(const std::string& path, int maxMonths) {
  platform::TextReader r = OpenOrRefuse(path);
  FatigueMaxima f;
  f.nD = ReadCount(r, 0, kMaxFatFileDepths, "damage depth count");
  Skip(r, 2);  // the rest of the count line and the depths
  const int nLoc = ReadCount(r, 0, 1000, "location count");
  Skip(r, 1 + nLoc);
  f.nMonths = ReadCount(r, 0, maxMonths, "month count");
  Skip(r, 1);
  f.values.assign(static_cast<std::size_t>(f.nMonths + 1) * f.nD, 0.0);
  for (int m = 1; m <= f.nMonths; ++m) {
    for (int l = 0; l < nLoc; ++l) {
      for (int d = 0; d < f.nD; ++d) {
        double& slot = f.values[static_cast<std::size_t>(m) * f.nD + d];
        slot = std::max(slot, ReadValue(r));
      }
    }
    Skip(r, 1);
  }
  return f;
}

// The permanent deformation of each layer block and the total, per month and
// location, from a .rut file.
struct PermanentDeformation {
  int nLayers = 0;
  int nLoc = 0;
  int nMonths = 0;
  std::vector<double> layer;  // [b - 1][m - 1][l]
  std::vector<double> total;  // [m - 1][l]

  double at(int b, int m, int l) const {
    return layer[(static_cast<std::size_t>(b - 1) * nMonths + (m - 1)) * nLoc + l];
  }
  double totalAt(int m, int l) const { return total[static_cast<std::size_t>(m - 1) * nLoc + l]; }
};

PermanentDeformation ReadPermanentDeformation(const std::string& path, int maxMonths) {
  platform::TextReader r = OpenOrRefuse(path);
  PermanentDeformation p;
  p.nLayers = ReadCount(r, 1, kMaxRutLayers, "layer count");
  Skip(r, 1 + p.nLayers);
  p.nLoc = ReadCount(r, 1, 1000, "location count");
  Skip(r, 1 + p.nLoc);
  p.nMonths = ReadCount(r, 0, maxMonths, "month count");
  Skip(r, 1);
  p.layer.reserve(static_cast<std::size_t>(p.nLayers) * p.nMonths * p.nLoc);
  for (int b = 1; b <= p.nLayers; ++b) {
    int layerNumber = 0;
    r.Read(layerNumber);
    for (int k = 0; k < p.nMonths * p.nLoc; ++k) p.layer.push_back(ReadValue(r));
  }
  Skip(r, 1);
  std::string title;
  r.ReadLine(title);
  r.ThrowIfFailed();
  while (!title.empty() && (title.back() == ' ' || title.back() == '\t')) title.pop_back();
  if (title != "Total Permanent Deformation") {
    platform::RefuseInput(path, r.line() - 1, "\"Total Permanent Deformation\" was expected");
  }
  for (int m = 1; m <= p.nMonths; ++m) {
    for (int l = 0; l < p.nLoc; ++l) p.total.push_back(ReadValue(r));
    Skip(r, 1);
  }
  return p;
}

// An output file with its title and tab-separated column names.
// Written whole under a temporary name and renamed on Close
// (platform/result_file.h): a report that fails leaves no partial file.
class ReportFile {
 public:
  ReportFile(const std::string& path, const char* title, const std::vector<const char*>& columns)
      : out_(path) {
    out_ << title << "\n";
    for (std::size_t k = 0; k < columns.size(); ++k) out_ << (k ? "\t" : "") << columns[k];
    out_ << "\n";
  }

  void Row(int m, std::initializer_list<double> values) {
    out_.flags(std::ios::scientific | std::ios::left);
    out_.precision(3);
    out_ << m;
    for (double v : values) out_ << "\t" << v;
    out_ << "\n";
  }

  // The pavement life after the rows; the file ends without a line end.
  void Life(const char* label, int months) {
    out_ << label << "\n" << months / 12.0;
  }

  void Close() {
    if (!out_.Commit()) {
      throw platform::RunError(platform::ErrorKind::Io, out_.path(), 0,
                               "cannot be written: " + out_.failure()->reason);
    }
  }

 private:
  platform::ResultFile out_;
};

struct LayerSummary {
  bool hasStabilized = false;
  bool hasConcrete = false;
  int concreteLayer = 0;  // the last concrete slab
};

LayerSummary Summarize(const ProjectLayerTable& p) {
  LayerSummary s;
  for (int j = 1; j <= p.nLayers; ++j) {
    if (p.code[j] == StabilizedBase) s.hasStabilized = true;
    if (p.code[j] == ConcreteSlab) {
      s.hasConcrete = true;
      s.concreteLayer = j;
    }
  }
  return s;
}

// The five cracking files of a report; the concrete and stabilized ones only
// when the structure has such a layer.
struct CrackingFiles {
  ReportFile top, bottom;
  std::unique_ptr<ReportFile> pcc, ctb;
  ReportFile ac;

  CrackingFiles(const std::string& base, const LayerSummary& layers,
                const std::vector<const char*>& topColumns,
                const std::vector<const char*>& bottomColumns,
                const std::vector<const char*>& reflectionColumns)
      : top(base + "_Top_Down_Crack.out", "Longitudinal Cracking", topColumns),
        bottom(base + "_Bottom_Up_Crack.out", "Fatigue Cracking", bottomColumns),
        pcc(layers.hasConcrete ? std::make_unique<ReportFile>(base + "_PCC_Refl_Crack_Crack.out",
                                                              "PCC Reflective Cracking",
                                                              reflectionColumns)
                               : nullptr),
        ctb(layers.hasStabilized ? std::make_unique<ReportFile>(base + "_CTB_Refl_Crack_Crack.out",
                                                                "CTB Reflective Cracking",
                                                                reflectionColumns)
                                 : nullptr),
        ac(base + "_AC_Refl_Crack_Crack.out", "AC Reflective Cracking", reflectionColumns) {}

  void Close() {
    top.Close();
    bottom.Close();
    if (pcc) pcc->Close();
    if (ctb) ctb->Close();
    ac.Close();
  }
};

// Running cracking of a layer over months 1..m: each month's increase of the
// layer's own cracking, times the share of cracks reflected through the
// overlay in the months since (reflected[k]: share after k months, %).
double ReflectedSum(const std::vector<double>& cracking, const std::vector<double>& reflected,
                    int m) {
  double sum = 0.0;
  for (int i = 1; i <= m; ++i) {
    sum += (cracking[i] - cracking[i - 1]) * reflected[m - i] / 100.0;
  }
  return sum;
}

// Cracking of one depth per month (element 0: before month 1, 0).
template <typename Transfer>
std::vector<double> CrackingHistory(const FatigueMaxima& f, int d, Transfer transfer) {
  std::vector<double> values(f.nMonths + 1, 0.0);
  CrackEstimate e;
  for (int i = 1; i <= f.nMonths; ++i) {
    transfer(f.at(d, i), e);
    values[i] = e.average;
  }
  return values;
}

// Share of cracks reflected through `thickness` after k = 0..months-1 months.
std::vector<double> ReflectionHistory(int months, double thickness, double reliability,
                                      const ReflectionCoefficients& reflection) {
  std::vector<double> values(std::max(months, 1), 0.0);
  CrackEstimate e;
  for (int k = 0; k < months; ++k) {
    ReflectiveCrackTransfer(k / 12.0, thickness, e, reliability, reflection);
    values[k] = e.average;
  }
  return values;
}

template <typename T>
void RequireEntries(const std::vector<T>& table, std::size_t count, const std::string& file,
                    const char* what) {
  if (table.size() < count) {
    platform::RefuseInput(file, 0, std::string("holds more entries than the ") + what + " table");
  }
}

// The concrete slab whose own cracking reflects (the last slab, of pccType 1
// or 2), 0 without one; refuses a slab cracking table shorter than the months.
int CrackingSlab(const ProjectLayerTable& layers, const int* pccType,
                 const std::vector<double>& concreteCracking, const FatigueMaxima& fat,
                 const std::string& baseName) {
  const int slab = ConcreteCrackingLayer(layers, pccType);
  if (slab > 0) {
    RequireEntries(concreteCracking, fat.nMonths, baseName + "JPCP_Cracking.csv", "concrete cracking");
  }
  return slab;
}

// Reflective cracking of a concrete slab, before the reflection share:
// J the month's slab cracking (%), X and S the slab's two rehabilitation
// values. A non-positive S leaves no slab geometry: 0 and one warning.
struct SlabCracking {
  double X = 0.0, S = 0.0;
  platform::Warnings& warnings;
  bool warned = false;

  bool Usable() {
    if (S > 0.0) return true;
    if (!warned) {
      warnings.Warn("the concrete slab's second value is not positive; "
                    "its reflective cracking is taken as 0");
      warned = true;
    }
    return false;
  }
};

// The input layer of each damage depth of the .fat file; refuses caller
// tables shorter than the project's layers or the file's depths.
std::vector<int> DepthLayers(const DistressReliabilityInputs& in, const FatigueMaxima& fat,
                             const std::string& fatPath) {
  const std::size_t layerEntries = static_cast<std::size_t>(in.layers.nLayers) + 1;
  const std::string project = in.baseName + ".qrn";
  RequireEntries(in.overlayAllowanceFlag, layerEntries, project, "overlay allowance");
  RequireEntries(in.existingAge, layerEntries, project, "existing age");
  RequireEntries(in.pccType, layerEntries, project, "concrete type");
  RequireEntries(in.pccFirstValue, layerEntries, project, "concrete value");
  RequireEntries(in.pccSecondValue, layerEntries, project, "concrete value");
  RequireEntries(in.damageDepthSublayer, fat.nD, fatPath, "damage depth");
  RequireEntries(in.depthAcThickness, fat.nD, fatPath, "asphalt thickness");
  std::vector<int> depthLayer(fat.nD, 0);
  for (int d = 0; d < fat.nD; ++d) {
    const int k = in.damageDepthSublayer[d];
    if (k < 0 || static_cast<std::size_t>(k) >= in.sublayerLayer.size()) {
      platform::RefuseInput(fatPath, 0, "a damage depth lies in no sublayer of the structure");
    }
    depthLayer[d] = in.sublayerLayer[k];
  }
  return depthLayer;
}

// Overlay over each damage depth: the material above it back to the last
// unbound layer (counted as 100 in) or concrete slab; 0 means the depth
// cracks bottom-up, more means its cracks reflect through that overlay.
struct Overlays {
  std::vector<double> depth;  // Hd(d)
  double concrete = 0.0;      // Hpcc, over the concrete slab
};

Overlays OverlayThicknesses(const DistressReliabilityInputs& in, const std::vector<int>& depthLayer) {
  const ProjectLayerTable& layers = in.layers;
  const int nD = static_cast<int>(depthLayer.size());
  Overlays o;
  o.depth.assign(nD, 0.0);
  bool allowance = false;
  for (int j = 1; j <= layers.nLayers; ++j) allowance = allowance || in.overlayAllowanceFlag[j] == 1;
  double H = 0.0;
  for (int j = 1; j <= layers.nLayers; ++j) {
    const int code = layers.code[j];
    if (code == Bedrock || code == GranularBase || code == Subgrade || code == SubgradeBottom ||
        code == OtherBound) {
      H = 100.0;
    } else if (code == ConcreteSlab) {
      H = H - 1.0 > 0.0 ? H - 1.0 : 0.0;
      o.concrete = H + (allowance ? 2.0 : 0.0);
    } else if (j > 1 && in.existingAge[j] > 0.0 && allowance) {
      H += 2.0;
      allowance = false;
    }
    if (MaterialOf(code).reflection != Reflection::None) {
      const bool continuesLayerAbove = j > 1 && code == layers.code[j - 1] && in.existingAge[j] == 0.0;
      for (int d = 0; d < nD; ++d) {
        if (depthLayer[d] != j) continue;
        o.depth[d] = continuesLayerAbove && d >= 1 ? o.depth[d - 1] : H;
      }
    }
    H += layers.thickness[j];
  }
  return o;
}

// Per reflective depth (overlay above 0, an asphalt or stabilized layer) the
// layer's own cracking per month and the share of it reflected after k
// months; empty for the other depths.
struct ReflectiveDepths {
  std::vector<std::vector<double>> history, reflected;
};

ReflectiveDepths ReflectiveHistories(const DistressReliabilityInputs& in, const FatigueMaxima& fat,
                                     const std::vector<int>& depthLayer, const Overlays& overlays,
                                     double reliability) {
  const CrackCalibration& cal = in.calibration;
  ReflectiveDepths r;
  r.history.resize(fat.nD);
  r.reflected.resize(fat.nD);
  for (int d = 2; d < fat.nD; ++d) {
    if (overlays.depth[d] <= 0.0) continue;
    const Reflection reflection = MaterialOf(in.layers.codeOf(depthLayer[d])).reflection;
    if (reflection == Reflection::AsphaltCracking) {
      r.history[d] = CrackingHistory(fat, d, [&](double D, CrackEstimate& e) {
        FatigueCrackTransfer(D, e, reliability, cal.bottomUp, in.depthAcThickness[d]);
      });
    } else if (reflection == Reflection::StabilizedCracking) {
      r.history[d] = CrackingHistory(fat, d, [&](double D, CrackEstimate& e) {
        CappedCrackTransfer(D, e, reliability, cal.stabilized);
      });
    } else {
      continue;
    }
    r.reflected[d] = ReflectionHistory(fat.nMonths, overlays.depth[d], reliability, cal.reflection);
  }
  return r;
}

// The cracking files: per month the top-down and bottom-up estimates and the
// three reflective values, then (with reliability columns) the two lives.
void WriteCrackingFiles(const DistressReliabilityInputs& in, const ReportCriteria& criteria,
                        const FatigueMaxima& fat, const std::vector<int>& depthLayer,
                        const Overlays& overlays, const ReflectiveDepths& reflective,
                        platform::Warnings& warnings) {
  const CrackCalibration& cal = in.calibration;
  const LayerSummary layers = Summarize(in.layers);
  const int concrete = layers.concreteLayer;
  const bool concreteCracking =
      CrackingSlab(in.layers, in.pccType.data(), in.concreteCracking, fat, in.baseName) > 0;
  const double rel2 = criteria.fatigue.reliability;
  const bool columns = in.reliabilityColumns == 1;
  const std::vector<const char*> reflectionColumns =
      columns ? std::vector<const char*>{"Month", "Average (%)", "Variance",
                                         "PCC Refl Cracking for Reliability (%)"}
              : std::vector<const char*>{"Month", "Area (%)"};
  CrackingFiles files(in.baseName, layers,
                      columns ? std::vector<const char*>{"Month", "Average (ft/500 ft)", "Variance",
                                                         "Long. Cracking for Reliability (%)"}
                              : std::vector<const char*>{"Month", "Length (ft/500 ft)"},
                      columns ? std::vector<const char*>{"Month", "Average (%WP)", "Variance",
                                                         "Cracking for Reliability (%)"}
                              : std::vector<const char*>{"Month", "Area (%WP)"},
                      reflectionColumns);

  SlabCracking slab{concrete ? in.pccFirstValue[concrete] : 0.0,
                    concrete ? in.pccSecondValue[concrete] : 0.0, warnings};
  int longitudinalLife = fat.nMonths, fatigueLife = fat.nMonths;
  double SR = 0.0, AR = 0.0;
  for (int m = 1; m <= fat.nMonths; ++m) {
    // A month without damage reports no cracking, in the reliable column too,
    // so that it cannot end the pavement life.
    CrackEstimate topDown{0.0, 0.0, 0.0}, bottomUp{0.0, 0.0, 0.0};
    bool bottomUpSeen = false;
    double P = 0.0;
    if (fat.nD > 1 && (fat.at(0, m) > 0.0 || fat.at(1, m) > 0.0)) {
      TopDownCrackTransfer(std::max(fat.at(0, m), fat.at(1, m)), topDown,
                           criteria.longitudinal.reliability, cal.topDown, in.depthAcThickness[1]);
    }
    for (int d = 2; d < fat.nD; ++d) {
      if (fat.at(d, m) < 0.0) continue;
      if (overlays.depth[d] > 0.0) {
        SR = 0.0;
        AR = 0.0;
        const Reflection reflection = MaterialOf(in.layers.codeOf(depthLayer[d])).reflection;
        if (reflection == Reflection::AsphaltCracking)
          AR = ReflectedSum(reflective.history[d], reflective.reflected[d], m);
        if (reflection == Reflection::StabilizedCracking)
          SR = ReflectedSum(reflective.history[d], reflective.reflected[d], m);
      } else {
        CrackEstimate e;
        FatigueCrackTransfer(fat.at(d, m), e, rel2, cal.bottomUp, in.depthAcThickness[d]);
        if (!bottomUpSeen || e.average > bottomUp.average) bottomUp = e;
        bottomUpSeen = true;
      }
    }
    if (concreteCracking && slab.Usable()) {
      const double perSlab = 12.0 * (500.0 / slab.S);
      const double K = slab.X > 0.0 ? 12.0 * 500.0 / slab.X : 0.0;
      CrackEstimate r;
      ReflectiveCrackTransfer(m / 12.0, overlays.concrete, r, rel2, cal.reflection);
      P = (perSlab * (in.concreteCracking[m - 1] / 100.0) + perSlab + K) * r.average / 100.0;
    }
    if (columns) {
      files.top.Row(m, {topDown.average, topDown.variance, topDown.reliable});
      files.bottom.Row(m, {bottomUp.average, bottomUp.variance, bottomUp.reliable});
    } else {
      files.top.Row(m, {topDown.average});
      files.bottom.Row(m, {bottomUp.average});
    }
    if (files.pcc) files.pcc->Row(m, {P / 60.0});
    if (files.ctb) files.ctb->Row(m, {SR / 60.0});
    files.ac.Row(m, {AR / 60.0});
    if (topDown.reliable >= criteria.longitudinal.limit && longitudinalLife == fat.nMonths) {
      longitudinalLife = m;
    }
    if (bottomUp.reliable >= criteria.fatigue.limit && fatigueLife == fat.nMonths) fatigueLife = m;
  }
  if (columns) {
    files.top.Life("Pavement_Life (years) for Longitudinal Cracking", longitudinalLife);
    files.bottom.Life("Pavement_Life (years) for Fatigue Cracking", fatigueLife);
  }
  files.Close();
}

// The largest of value(l) over the rut file's locations.
template <typename Value>
double LargestOverLocations(const PermanentDeformation& rut, Value value) {
  double best = value(0);
  for (int l = 1; l < rut.nLoc; ++l) best = std::max(best, value(l));
  return best;
}

// A rutting file: per month the rut depth and its value at the criterion's
// reliability (both in mm from `month`, written in inches) and, with the
// reliability columns, the variance and the life: the first month whose
// reliable value reaches the limit, the month count when none does.
struct RutDepth {
  double average = 0.0;   // mm
  double reliable = 0.0;  // mm
};

template <typename Month>
void WriteRutFile(const DistressReliabilityInputs& in, const PermanentDeformation& rut,
                  const char* suffix, const char* title, const char* reliableColumn,
                  const char* lifeLabel, double limit, Month month) {
  const bool columns = in.reliabilityColumns == 1;
  ReportFile file(in.baseName + suffix, title,
                  columns ? std::vector<const char*>{"Month", "Average (in)", "Variance", reliableColumn}
                          : std::vector<const char*>{"Month", "Average (in)"});
  int life = rut.nMonths;
  for (int m = 1; m <= rut.nMonths; ++m) {
    const RutDepth d = month(m);
    if (columns) {
      file.Row(m, {d.average / kMmPerInch, std::pow(kRutVariation * d.average / kMmPerInch, 2),
                   d.reliable / kMmPerInch});
    } else {
      file.Row(m, {d.average / kMmPerInch});
    }
    if (d.reliable >= limit && life == rut.nMonths) life = m;
  }
  if (columns) file.Life(lifeLabel, life);
  file.Close();
}

// Total rutting: per month the largest total over the locations. Its spread
// combines the standard errors of the asphalt, granular and subgrade layer
// groups; a negative sum (heave) adds no spread.
void WriteTotalRut(const DistressReliabilityInputs& in, const ReportCriteria& criteria,
                   const PermanentDeformation& rut) {
  WriteRutFile(in, rut, "_Total_Rut.out", "Total Rut", "Rutting for Reliability (%)",
               "Pavement_Life (years) for Total Rut", criteria.totalRut.limit, [&](int m) {
                 double asphalt = 0.0, granular = 0.0, subgrade = 0.0;
                 for (int b = 1; b <= rut.nLayers; ++b) {
                   const int code = in.layers.codeOf(b);
                   const double v = LargestOverLocations(rut, [&](int l) { return rut.at(b, m, l); });
                   if (code == Asphalt) asphalt += v;
                   if (code == GranularBase) granular += v;
                   if (code == Subgrade || code == SubgradeBottom) subgrade += v;
                 }
                 const double tr =
                     kMmPerInch * LargestOverLocations(rut, [&](int l) { return rut.totalAt(m, l); });
                 const double sd =
                     std::sqrt(std::pow(4.03098 * std::pow(std::max(asphalt, 0.0), 0.4579), 2) +
                               std::pow(2.96926 * std::pow(std::max(granular, 0.0), 0.6303), 2) +
                               std::pow(4.378959999999999 * std::pow(std::max(subgrade, 0.0), 0.5516), 2));
                 return RutDepth{tr, tr + criteria.zTotalRut * sd};
               });
}

// Asphalt rutting: per month the largest, over the locations, of the summed
// asphalt layer blocks.
void WriteAcRut(const DistressReliabilityInputs& in, const ReportCriteria& criteria,
                const PermanentDeformation& rut) {
  WriteRutFile(in, rut, "_AC_Rut.out", "AC Total Rut", "AC Rutting for Reliability (%)",
               "Pavement_Life (years) for AC Rut", criteria.acRut.limit, [&](int m) {
                 const double acMax = kMmPerInch * LargestOverLocations(rut, [&](int l) {
                   double sum = 0.0;
                   for (int b = 1; b <= rut.nLayers; ++b) {
                     const int code = in.layers.codeOf(b);
                     if (code == Asphalt || code == AsphaltAlt) sum += rut.at(b, m, l);
                   }
                   return sum;
                 });
                 return RutDepth{acMax, acMax * (1.0 + kRutVariation * criteria.zAcRut)};
               });
}

}  // namespace

void PredictDistressReliability(const DistressReliabilityInputs& in, platform::Warnings& warnings) {
  const ReportCriteria criteria = JudgedCriteria(in.criteria);
  const std::string fatPath = in.baseName + ".fat";
  const FatigueMaxima fat = ReadFatigueMaxima(fatPath, kMaxReliabilityMonths);
  const std::vector<int> depthLayer = DepthLayers(in, fat, fatPath);
  const PermanentDeformation rut =
      ReadPermanentDeformation(in.baseName + ".rut", kMaxReliabilityMonths);

  const Overlays overlays = OverlayThicknesses(in, depthLayer);
  const ReflectiveDepths reflective =
      ReflectiveHistories(in, fat, depthLayer, overlays, criteria.fatigue.reliability);
  WriteCrackingFiles(in, criteria, fat, depthLayer, overlays, reflective, warnings);
  WriteTotalRut(in, criteria, rut);
  WriteAcRut(in, criteria, rut);
}

void PredictDistressReliability(const DistressReliabilityInputs& inputs) {
  platform::Warnings warnings;
  PredictDistressReliability(inputs, warnings);
}

void PredictCrackingWeighted(const CrackingInputs& in, platform::Warnings& warnings) {
  const ProjectLayerTable& project = in.layers;
  const CrackCalibration& cal = in.calibration;
  const FatigueMaxima fat = ReadFatigueMaxima(in.baseName + ".fat", kMaxCrackingMonths);
  const LayerSummary layers = Summarize(project);
  const bool rehabilitation = project.designType == 1;
  // Asphalt from the surface down to the first other layer (in a
  // rehabilitation, to the first existing layer).
  double hAc = 0.0;
  for (int j = 1; j <= project.nLayers && project.code[j] == Asphalt; ++j) {
    if (rehabilitation && in.firstExistingLayer > 0 && j >= in.firstExistingLayer) break;
    hAc += project.thickness[j];
  }
  double hStab = 0.0;
  if (layers.hasStabilized) {
    for (int j = 1; j <= project.nLayers && project.code[j] != StabilizedBase; ++j) {
      hStab += project.thickness[j];
    }
  }
  const int concrete = layers.concreteLayer;
  const bool concreteCracking =
      CrackingSlab(in.layers, in.pccType, in.concreteCracking, fat, in.baseName) > 0;
  const std::vector<double>& J = in.concreteCracking;

  const std::vector<double> overlayReflection =
      ReflectionHistory(fat.nMonths, in.overlayThickness, 0.5, cal.reflection);
  std::vector<Reflection> depthReflection(fat.nD, Reflection::None);
  std::vector<std::vector<double>> fatigueHistory(fat.nD), cappedHistory(fat.nD);
  for (int d = 2; d < fat.nD; ++d) {
    const int L = in.sublayerLayer[in.damageDepthSublayer[d]];
    depthReflection[d] = MaterialOf(project.codeOf(L)).reflection;
    const bool existing = rehabilitation && L >= in.firstExistingLayer;
    if (existing && depthReflection[d] == Reflection::AsphaltCracking) {
      fatigueHistory[d] = CrackingHistory(fat, d, [&](double D, CrackEstimate& e) {
        FatigueCrackTransfer(D, e, 0.5, cal.bottomUp, hAc);
      });
    }
    if (depthReflection[d] == Reflection::StabilizedCracking) {
      cappedHistory[d] = CrackingHistory(
          fat, d, [&](double D, CrackEstimate& e) { CappedCrackTransfer(D, e, 0.5, cal.stabilized); });
    }
  }

  CrackingFiles files(in.baseName, layers, {"Month", "Length (ft/500 ft)"},
                      {"Month", "Area (ft2/500ft)"}, {"Month", "Area (%)"});

  SlabCracking slab{concrete ? in.pccFirstValue[concrete] : 0.0,
                    concrete ? in.pccSecondValue[concrete] : 0.0, warnings};
  double SR = 0.0, AR = 0.0;
  CrackEstimate e;
  for (int m = 1; m <= fat.nMonths; ++m) {
    double TD = 0.0, BU = 0.0, P = 0.0;
    if (fat.nD > 1 && (fat.at(0, m) > 0.0 || fat.at(1, m) > 0.0)) {
      TopDownCrackTransfer(std::max(fat.at(0, m), fat.at(1, m)), e, 0.5, cal.topDown, hAc);
      TD = e.average;
    }
    for (int d = 2; d < fat.nD; ++d) {
      const int L = in.sublayerLayer[in.damageDepthSublayer[d]];
      if (rehabilitation) {
        if (L < in.firstExistingLayer) {
          FatigueCrackTransfer(fat.at(d, m), e, 0.5, cal.bottomUp, hAc);
          BU = std::max(BU, e.average);
        } else {
          SR = 0.0;
          AR = 0.0;
          if (depthReflection[d] == Reflection::AsphaltCracking) {
            AR = ReflectedSum(fatigueHistory[d], overlayReflection, m);
          }
          if (depthReflection[d] == Reflection::StabilizedCracking) {
            SR = ReflectedSum(cappedHistory[d], overlayReflection, m);
          }
        }
      } else if (depthReflection[d] == Reflection::StabilizedCracking) {
        // Only the first month's cracking, reflected over the months since.
        CrackEstimate r;
        ReflectiveCrackTransfer((m - 1) / 12.0, hStab, r, 0.5, cal.reflection);
        SR = cappedHistory[d][1] * r.average / 100.0;
      } else if (fat.at(d, m) >= 0.0) {
        FatigueCrackTransfer(fat.at(d, m), e, 0.5, cal.bottomUp, hAc);
        BU = std::max(BU, e.average);
      }
    }
    if (concreteCracking && slab.Usable()) {
      const double K = slab.X > 0.0 ? 12.0 * 500.0 / slab.S : 0.0;
      CrackEstimate r;
      ReflectiveCrackTransfer(m / 12.0, in.overlayThickness, r, 0.5, cal.reflection);
      P = ((500.0 / slab.S) * (J[m - 1] / 100.0) * slab.X + K) * r.average / 100.0;
    }
    files.top.Row(m, {TD});
    files.bottom.Row(m, {BU});
    if (files.pcc) files.pcc->Row(m, {P * 10.56});
    if (files.ctb) files.ctb->Row(m, {SR / 60.0});
    files.ac.Row(m, {AR / 60.0});
  }
  files.Close();
}

void PredictCrackingWeighted(const CrackingInputs& inputs) {
  platform::Warnings warnings;
  PredictCrackingWeighted(inputs, warnings);
}

}  // namespace velmo
