#include "driver/validation.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "driver/climate_input.h"
#include "driver/project_input.h"
#include "models/rutting.h"
#include "platform/fields.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"
#include "records/physical_constants.h"

namespace velmo {

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();
constexpr double kSmallestModulus = 1.0;   // psi
constexpr double kLargestModulus = 1.0e9;  // psi
constexpr double kLowestTirePressure = 10.0;    // psi
constexpr double kHighestTirePressure = 400.0;  // psi

// Physical bounds of the inputs. Each refuses only what no pavement can have
// or what no real project comes near; none is tighter than a real project
// may need. Lower bounds are exclusive unless marked.
struct BoundRow {
  Bound bound;
  const char* quantity;
  const char* unit;
  double low;
  bool lowIncluded;
  double high;  // inclusive
};

constexpr BoundRow kBounds[] = {
    // A layer is a slab of material: no thickness is no layer, and a rut
    // depth divided by it becomes an infinite strain. The deepest
    // structures with their subgrade stay far below 10000 in (833 ft).
    {Bound::LayerThickness, "thickness", "in", 0.0, false, 1.0e4},
    // The last layer reaches down without end; the analysis takes its
    // sublayers from the climate nodes and never its thickness, which a
    // project may give as 0.
    {Bound::BottomLayerThickness, "thickness", "in", 0.0, true, 1.0e4},
    // The surface layer of a pavement (a wearing course, a full-depth
    // asphalt, an airfield slab) is at most about 24 in thick. Its climate
    // nodes may merge into one layer of the layered elastic solution, which
    // loses its precision under a top layer some 27 contact radii thick:
    // 30 in is 20 radii of the smallest contact circle.
    {Bound::SurfaceLayerThickness, "surface layer", "in", 0.0, false, 30.0},
    // The softest soil under a pavement (a saturated clay) has a resilient
    // modulus above 1000 psi, the stiffest layer (concrete) about 6e6 psi;
    // 1 psi is the stiffness of a jelly and 1e9 psi more than 30 times that
    // of steel. Within these the layered elastic solution holds any
    // contrast between neighbouring layers.
    {Bound::Modulus, "modulus", "psi", kSmallestModulus, true, kLargestModulus},
    // The ends of a master curve are moduli: log10 of the modulus bounds.
    {Bound::LogModulus, "log10 modulus", "log10 psi", 0.0, true, 9.0},
    // A master curve rises from its lowest modulus (long loading, heat) to
    // its highest (short loading, cold).
    {Bound::ModulusRise, "rise of a master curve", "log10 psi", 0.0, false, 9.0},
    // An isotropic elastic material has -1 < nu <= 0.5 (a positive bulk and
    // shear modulus); the layered solution divides by 1 + nu and accepts the
    // incompressible 0.5.
    {Bound::PoissonRatio, "Poisson ratio", "", -1.0, false, 0.5},
    // The share of full bond of an interface: 0 frictionless, 1 bonded.
    {Bound::InterfaceBond, "interface bond", "", 0.0, true, 1.0},
    // Truck tires run at 70 to 130 psi; the softest tires that carry a
    // load (farm flotation tires) at about 10 psi, the hardest (aircraft)
    // below 400 psi.
    {Bound::TirePressure, "tire pressure", "psi", kLowestTirePressure, true, kHighestTirePressure},
    // A tire touches the pavement over a circle of 2.5 to 7 in radius on a
    // road vehicle (1.9 in for a truck tire at 400 psi) and up to about 10 in
    // under the largest aircraft tires.
    {Bound::ContactRadius, "contact radius", "in", 1.5, true, 30.0},
    // A tire load spreads over a circle of positive radius; the largest
    // aircraft tires carry about 60000 lbf.
    {Bound::TireLoad, "tire load", "lbf", 0.0, false, 1.0e5},
    // A standard deviation is not negative (0: no wander); a vehicle stays
    // in its lane, 144 in wide.
    {Bound::WanderStdDev, "wander standard deviation", "in", 0.0, true, 144.0},
    // The coldest air ever measured was about -128 deg F; hot-mix asphalt is
    // laid at about 300 deg F and no pavement in service gets hotter.
    {Bound::Temperature, "temperature", "deg F", -150.0, true, 300.0},
    // A layer's weight gives the overburden stress under it; no material has
    // none, and the densest pavement material (heavy concrete) weighs about
    // 160 pcf.
    {Bound::UnitWeight, "unit weight", "pcf", 0.0, false, 200.0},
    // A distance between tires or axles is not negative (0: they coincide);
    // no axle group is longer than 1000 in (83 ft).
    {Bound::Spacing, "spacing", "in", 0.0, true, 1.0e3},
    // A factor on a modulus (climate, measurement adjustment) keeps it
    // positive; the modulus it makes has its own bound.
    {Bound::ModulusFactor, "modulus factor", "", 0.0, false, kNoLimit},
    // The loading time of a passing wheel: no road vehicle reaches 200 mph.
    {Bound::VehicleSpeed, "vehicle speed", "mph", 0.0, false, 200.0},
    // A wheel or a test load passes in more than a millisecond.
    {Bound::LoadingFrequency, "loading frequency", "Hz", 0.0, false, 1.0e3},
    // Shares of a whole, in percent.
    {Bound::VolumePercent, "volume share", "%", 0.0, true, 100.0},
    {Bound::SievePercent, "sieve share", "%", 0.0, true, 100.0},
    // Water in a soil, percent of its dry weight: none in a dry stone, far
    // below 100 % in any soil a pavement is built on.
    {Bound::WaterContent, "water content", "%", 0.0, true, 100.0},
    // Volume of water per volume of soil: at most the soil's pores.
    {Bound::VolumetricMoisture, "volumetric moisture", "", 0.0, true, 1.0},
    // Horizontal over vertical earth pressure at rest: about 0.5 in most
    // soils, up to about 3 in a heavily overconsolidated clay.
    {Bound::EarthPressureRatio, "earth pressure ratio", "", 0.0, true, 5.0},
    // A depth below the surface; the water-table correction of the unbound
    // rutting takes a power of it.
    {Bound::GroundWaterDepth, "ground water depth", "ft", 0.0, true, 1.0e4},
    // log log eta = A + VTS log T_R of an asphalt binder: A about 9 to 13 and
    // VTS about -2.5 to -4.5; the viscosity falls as the binder warms.
    {Bound::BinderViscosityIntercept, "viscosity intercept A", "", 0.0, false, 30.0},
    {Bound::BinderViscositySlope, "viscosity slope VTS", "", -10.0, true, 0.0},
    // The flexural strength of a bound layer: about 100 to 300 psi for a
    // cement-treated base, 500 to 1000 psi for concrete.
    {Bound::ModulusOfRupture, "modulus of rupture", "psi", 0.0, false, 1.0e4},
    // The age of an existing layer (0: a new layer): no layer in service is
    // older than a century.
    {Bound::ExistingAge, "age", "months", 0.0, true, 1200.0},
    // Damage adds up from 0; 1 is a used-up fatigue life.
    {Bound::Damage, "damage", "", 0.0, true, kNoLimit},
    {Bound::CrackedArea, "cracked area", "%", 0.0, true, 100.0},
    // A rut of more than a foot is no pavement any more.
    {Bound::RutDepth, "rut depth", "in", 0.0, true, 12.0},
    // The depth of an existing layer's top under the new surface.
    {Bound::DepthOffset, "depth offset", "in", 0.0, true, 1.0e4},
};

// The single-depth solver checks that its tire load is the pressure over the
// contact circle to 1 percent; a load-group file must give them so.
constexpr double kContactLoadTolerance = 0.01;
// The same test in single precision pi, as the solver makes it.
constexpr double kContactPi = static_cast<double>(3.14159265358979f);

const BoundRow& RowOf(Bound bound) {
  for (const BoundRow& row : kBounds) {
    if (row.bound == bound) return row;
  }
  return kBounds[0];
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

constexpr int kMaxDateLineLength = 19;
constexpr std::size_t kMaxTrafficFileName = 180;

[[noreturn]] void RefuseHere(const platform::TextReader& reader, const std::string& what) {
  platform::RefuseInput(reader.name(), reader.line(), what);
}

std::string LayerText(int layer) { return "layer " + std::to_string(layer); }

bool HasDataBlock(int code) { return (code >= Asphalt && code <= OtherBound) || code == AsphaltAlt; }

bool HasLayerOfType(const PavementStructure& s, std::initializer_list<int> codes) {
  for (int i = 1; i <= s.nInputLayers && i < kInputLayerSlots; ++i) {
    for (int code : codes) {
      if (s.layerType[i] == code) return true;
    }
  }
  return false;
}

void CheckDates(const loadinput& input) {
  static const char* const kWhich[3] = {"first", "second", "third"};
  const ProjectFileLines& lines = input.projectLines;
  for (int k = 0; k < 3; ++k) {
    if (lines.dateLine[k] == 0) continue;
    if (lines.dateFieldCount[k] < 3) {
      platform::RefuseInput(input.projectPath, lines.dateLine[k],
                            std::string("the ") + kWhich[k] +
                                " project date needs three \"/\"-separated fields (MM/DD/YYYY)");
    }
    if (lines.dateMonth[k] < 1 || lines.dateMonth[k] > 12) {
      platform::RefuseInput(input.projectPath, lines.dateLine[k],
                            std::string("the ") + kWhich[k] + " project date has month " +
                                std::to_string(lines.dateMonth[k]) + ", outside 1..12");
    }
  }
}

void CheckCalibrationModels(const loadinput& input) {
  const std::string file = input.companionBase + "CalibrationFactor.dat";
  const CalibrationSelectors& s = input.calibration.selectors;
  const PavementStructure& structure = input.structure;
  auto refuse = [&](int line, const char* model, int value, const char* layers) {
    platform::RefuseInput(file, line,
                          std::string("unknown ") + model + " model " + std::to_string(value) +
                              ", and the project has " + layers + " that use it");
  };
  if (HasLayerOfType(structure, {Asphalt})) {
    if (!IsKnownAsphaltFatigueModel(s.asphaltFatigue)) {
      refuse(s.asphaltFatigueLine, "asphalt fatigue", s.asphaltFatigue, "asphalt layers");
    }
    if (!IsKnownAsphaltRuttingModel(s.asphaltRutting)) {
      refuse(s.asphaltRuttingLine, "asphalt rutting", s.asphaltRutting, "asphalt layers");
    }
  }
  if (HasLayerOfType(structure, {StabilizedBase}) &&
      !IsKnownStabilizedFatigueModel(s.stabilizedFatigue)) {
    refuse(s.stabilizedFatigueLine, "stabilized base fatigue", s.stabilizedFatigue,
           "stabilized base layers");
  }
  if (HasLayerOfType(structure, {GranularBase, Subgrade, SubgradeBottom}) &&
      !IsKnownUnboundRuttingModel(s.unboundRutting)) {
    refuse(s.unboundRuttingLine, "unbound rutting", s.unboundRutting,
           "granular base or subgrade layers");
  }
}

void CheckMasterCurves(const loadinput& input) {
  const PavementStructure& structure = input.structure;
  if (structure.asphaltModulusMode != 1) return;
  const MaterialFileStatus& m = input.materialStatus;
  for (int j = 1; j <= structure.nInputLayers && j < kInputLayerSlots; ++j) {
    if (structure.layerType[j] != Asphalt) continue;
    if (!m.pfOpened) {
      platform::RefuseInput(m.pfPath, 0,
                            "cannot be opened; asphalt modulus mode 1 needs a section per asphalt layer");
    }
    if (!m.pfSectionFound[j]) {
      platform::RefuseInput(m.pfPath, 0,
                            "no complete \"**    Asphalt\" section for asphalt " + LayerText(j) +
                                " (asphalt modulus mode 1 needs one per asphalt layer)");
    }
    if (!m.csvOpened[j]) {
      platform::RefuseInput(m.csvPath[j], 0,
                            "cannot be opened; asphalt modulus mode 1 needs the master curve of "
                            "asphalt " + LayerText(j));
    }
    if (m.csvShortLine[j] != 0) {
      platform::RefuseInput(m.csvPath[j], m.csvShortLine[j],
                            "master curve value missing (a header line and seven lines "
                            "\"index,value\" are needed)");
    }
    if (m.csvBadLine[j] != 0) {
      platform::RefuseInput(m.csvPath[j], m.csvBadLine[j],
                            "field 2: the master curve value must be a number of magnitude at "
                            "most " + platform::LargestInputMagnitudeText() + ", not \"" +
                                m.csvBadValue[j] + "\"");
    }
    // Values 1 and 2 (lines 2 and 3) are the curve's delta and alpha.
    if (input.mix.masterCurveFromCsv[j] == 1) {
      CheckMasterCurveEnds(m.csvPath[j], 2, 3, "field 2: the master curve",
                           input.mix.csvMasterCurve[0][j], input.mix.csvMasterCurve[1][j]);
    }
  }
}

void CheckRehabilitation(const loadinput& input) {
  if (input.designType != Rehabilitation) return;
  const RehabReadStatus& r = input.rehabStatus;
  const std::string file = r.path.empty() ? RehabInfoName(input.companionBase) : r.path;
  if (!r.fileRead) {
    platform::RefuseInput(file, 0,
                          "cannot be read; a rehabilitation project (design type 1) needs the "
                          "condition of its existing layers");
  }
  const PavementStructure& s = input.structure;
  for (int i = 1; i <= s.nInputLayers && i < kInputLayerSlots; ++i) {
    if (input.rehab.existingAge[i] > 0.0 && !(s.inputLayerThickness[i] > 0.0)) {
      platform::RefuseInput(file, r.ageLine[i],
                            LayerText(i) + " is existing but its thickness in the project file is " +
                                std::to_string(s.inputLayerThickness[i]) +
                                "; its rut depth cannot become a strain");
    }
  }
}

}  // namespace

void CheckBound(Bound bound, double value, const std::string& file, int line,
                const std::string& what) {
  const BoundRow& row = RowOf(bound);
  const bool aboveLow = row.lowIncluded ? value >= row.low : value > row.low;
  if (aboveLow && value <= row.high && std::isfinite(value)) return;
  const std::string unit = *row.unit ? std::string(" ") + row.unit : std::string();
  std::string range = (row.lowIncluded ? "at least " : "above ") + Number(row.low);
  if (row.high < kNoLimit) range += " and at most " + Number(row.high);
  const bool vowel = std::string_view("aeiou").find(row.quantity[0]) != std::string_view::npos;
  platform::RefuseInput(file, line, what + " is " + Number(value) + unit + (vowel ? "; an " : "; a ") +
                                        row.quantity + " must be " + range + unit);
}

void CheckBound(Bound bound, double value, const platform::TextReader& reader,
                const std::string& what) {
  reader.ThrowIfFailed();
  CheckBound(bound, value, reader.name(), reader.line(), what);
}

std::string MagnitudeLimitText() {
  return "the largest magnitude a value of a pavement project may have (" +
         platform::LargestInputMagnitudeText() + ")";
}

void LimitMagnitudes(platform::TextReader& reader) {
  reader.SetMagnitudeLimit(platform::kLargestInputMagnitude, MagnitudeLimitText());
}

void CheckMasterCurveEnds(const std::string& file, int deltaLine, int alphaLine,
                          const std::string& what, double delta, double alpha) {
  CheckBound(Bound::LogModulus, delta, file, deltaLine, what + ": the lowest modulus (delta)");
  CheckBound(Bound::ModulusRise, alpha, file, alphaLine, what + ": the rise (alpha)");
  CheckBound(Bound::LogModulus, delta + alpha, file, alphaLine,
             what + ": the highest modulus (delta + alpha)");
}

void CheckMixVolumes(const platform::TextReader& reader, int layer, double airVoids,
                     double effectiveBinder) {
  const std::string mix = LayerText(layer) + " ";
  CheckBound(Bound::VolumePercent, airVoids, reader, mix + "air voids");
  CheckBound(Bound::VolumePercent, effectiveBinder, reader, mix + "effective binder volume");
  // The fatigue law takes the binder's share of the voids in the mineral
  // aggregate, Vbe / (Va + Vbe): a mix holds binder.
  if (!(effectiveBinder > 0.0) || airVoids + effectiveBinder > 100.0) {
    RefuseHere(reader, mix + "air voids " + Number(airVoids) + " % and effective binder volume " +
                           Number(effectiveBinder) + " %: a mix holds binder (above 0 %), and the two "
                           "together are at most its whole volume (100 %)");
  }
}

void CheckGradation(const platform::TextReader& reader, int layer, double retained34,
                    double retained38, double retainedNo4, double passingNo200) {
  const std::string mix = LayerText(layer) + " ";
  CheckBound(Bound::SievePercent, retained34, reader, mix + "share retained on the 3/4 in sieve");
  CheckBound(Bound::SievePercent, retained38, reader, mix + "share retained on the 3/8 in sieve");
  CheckBound(Bound::SievePercent, retainedNo4, reader, mix + "share retained on the No. 4 sieve");
  CheckBound(Bound::SievePercent, passingNo200, reader, mix + "share passing the No. 200 sieve");
  // Shares retained add up from the coarse sieve to the fine one, and what
  // the No. 4 sieve holds cannot also pass the much finer No. 200.
  if (retained34 > retained38 || retained38 > retainedNo4 || retainedNo4 + passingNo200 > 100.0) {
    RefuseHere(reader, mix + "gradation " + Number(retained34) + ", " + Number(retained38) + ", " +
                           Number(retainedNo4) + " % retained on the 3/4 in, 3/8 in and No. 4 "
                           "sieves and " + Number(passingNo200) + " % passing the No. 200: the "
                           "retained shares grow from the coarse sieve to the fine, and the No. 4 "
                           "share and the No. 200 share together are at most 100 %");
  }
}

void CheckUnboundUnitWeight(const platform::TextReader& reader, int layer, int type,
                            double unitWeight) {
  CheckBound(Bound::UnitWeight, unitWeight, reader, LayerText(layer) + " unit weight");
  if (type != GranularBase && type != Subgrade && type != SubgradeBottom) return;
  // A soil weighs less than its solid grains; the rutting of unbound layers
  // takes the saturated water content from the difference.
  const double grains = kWaterUnitWeight * (type == GranularBase ? kBaseSpecificGravity
                                                                 : kSubgradeSpecificGravity);
  if (!(unitWeight < grains)) {
    RefuseHere(reader, LayerText(layer) + " unit weight is " + Number(unitWeight) +
                           " pcf; a soil weighs less than its solid grains (" + Number(grains) +
                           " pcf)");
  }
}

void CheckStabilizedModuli(const platform::TextReader& reader, int layer, double modulus,
                           double smallest) {
  if (smallest > modulus) {
    RefuseHere(reader, LayerText(layer) + " smallest modulus " + Number(smallest) +
                           " psi is above its modulus " + Number(modulus) +
                           " psi; damage lowers the modulus towards the smallest one");
  }
}

void CheckTireContact(const std::string& file, int line, double tireLoad, double tirePressure,
                      double contactRadius) {
  const double circle = kContactPi * contactRadius * contactRadius;
  const double area = tireLoad / tirePressure;
  if (!(std::fabs(area - circle) <= kContactLoadTolerance * circle)) {
    platform::RefuseInput(file, line,
                          "the contact radius " + Number(contactRadius) + " in gives a circle of " +
                              Number(circle) + " in2, but the tire load over the pressure (" +
                              Number(tireLoad) + " lbf / " + Number(tirePressure) + " psi) is " +
                              Number(area) + " in2; the load must be the pressure over the "
                              "contact circle, to 1 percent");
  }
}

void CheckAxleGap(const std::string& file, int line, const std::string& what, double gap,
                  double contactRadius) {
  // The tires of neighbouring axles cannot overlap: the repetition and
  // loading-time laws of an axle group measure from the gap between them.
  if (!(gap > 2.0 * contactRadius)) {
    platform::RefuseInput(file, line,
                          what + " is " + Number(gap) + " in, not more than the tire contact "
                                 "diameter " + Number(2.0 * contactRadius) +
                                 " in: the tires of neighbouring axles would overlap");
  }
}

void CheckTrafficMode(const platform::TextReader& reader, int trafficMode) {
  reader.ThrowIfFailed();
  if (trafficMode != ProcessedTraffic && trafficMode != LoadGroupTraffic) {
    RefuseHere(reader, "traffic mode " + std::to_string(trafficMode) +
                           " is neither 0 (processed traffic) nor 1 (traffic file named on the "
                           "next line)");
  }
}

void CheckInputLayerCount(const platform::TextReader& reader, int nInputLayers) {
  reader.ThrowIfFailed();
  if (nInputLayers < 1 || nInputLayers > kMaxInputLayers) {
    RefuseHere(reader, "number of layers " + std::to_string(nInputLayers) + " outside 1.." +
                           std::to_string(kMaxInputLayers));
  }
}

void CheckLayerNumber(const platform::TextReader& reader, const char* list, int number,
                      int nInputLayers, bool* seen) {
  reader.ThrowIfFailed();
  if (number < 1 || number > nInputLayers) {
    RefuseHere(reader, std::string(list) + ": layer number " + std::to_string(number) +
                           " outside 1.." + std::to_string(nInputLayers));
  }
  if (seen[number]) {
    RefuseHere(reader, std::string(list) + ": layer number " + std::to_string(number) +
                           " appears twice");
  }
  seen[number] = true;
}

void CheckLayerListOrder(const platform::TextReader& reader, int position, int number) {
  if (number != position) {
    RefuseHere(reader, "layer list: record " + std::to_string(position) + " carries layer number " +
                           std::to_string(number) + "; the list runs 1, 2, ... in order");
  }
}

void CheckLayerCode(const platform::TextReader& reader, int layer, int code) {
  reader.ThrowIfFailed();
  if (!HasDataBlock(code)) {
    RefuseHere(reader, LayerText(layer) + " has code " + std::to_string(code) +
                           ", a code without layer data (known codes: 0-7 and 10)");
  }
}

void CheckExtraListCount(const platform::TextReader& reader, int count) {
  reader.ThrowIfFailed();
  if (count < 0 || count > kMaxExtraListValues) {
    RefuseHere(reader, "the list after the layer list counts " + std::to_string(count) +
                           " values, outside 0.." + std::to_string(kMaxExtraListValues));
  }
}

void CheckPoissonSource(const platform::TextReader& reader, int layer, int source) {
  reader.ThrowIfFailed();
  if (source != 0 && source != 1) {
    RefuseHere(reader, "asphalt " + LayerText(layer) + ": Poisson ratio source " +
                           std::to_string(source) +
                           " is neither 0 (from the modulus) nor 1 (given)");
  }
}

void CheckUnboundInputForm(const platform::TextReader& reader, int layer, int form) {
  reader.ThrowIfFailed();
  if (form < 0 || form > 2) {
    RefuseHere(reader, LayerText(layer) + ": resilient modulus input form " + std::to_string(form) +
                           " is not 0 (one value), 1 (monthly values) or 2 (constant)");
  }
}

void CheckDateLineLength(const platform::TextReader& reader, const std::string& text, int line) {
  if (static_cast<int>(text.size()) > kMaxDateLineLength) {
    platform::RefuseInput(reader.name(), line,
                          "date line \"" + text + "\" is longer than " +
                              std::to_string(kMaxDateLineLength) + " characters (MM/DD/YYYY)");
  }
}

void CheckDateFields(const std::string& file, int line, const std::string& text,
                     const std::string& which) {
  static const char* const kPart[3] = {"month", "day", "year"};
  const auto fields = platform::SplitRuns(text, '/');
  for (std::size_t f = 0; f < fields.size() && f < 3; ++f) {
    double value = 0.0;
    const bool whole = platform::ParseNumberField(fields[f], value) && value == std::trunc(value) &&
                       std::fabs(value) < 1.0e6;
    if (!whole) {
      platform::RefuseInput(file, line,
                            "the " + which + " date \"" + text + "\": its " + kPart[f] + " \"" +
                                fields[f] + "\" is not a whole number (MM/DD/YYYY)");
    }
  }
}

void CheckNothingAfterLayerRecords(platform::TextReader& reader) {
  reader.ThrowIfFailed();
  if (reader.AtEnd()) return;
  std::string word;
  double value = 0.0;
  if (reader.ReadWord(word) && platform::ParseNumber(word, value)) {
    platform::RefuseInput(reader.name(), reader.line(),
                          "the number " + word + " follows the last layer record; a record above "
                          "holds a value too many, so its later values are the wrong ones");
  }
}

void CheckMeasurementCount(const platform::TextReader& reader, int layer, int count) {
  reader.ThrowIfFailed();
  if (count < 1 || count > kMaxMeasurements) {
    RefuseHere(reader, LayerText(layer) + ": measurement count " + std::to_string(count) +
                           " outside 1.." + std::to_string(kMaxMeasurements));
  }
}

void CheckClimateModulusFactors(const PavementStructure& s, const ICM_Input& icm) {
  const int n = s.nSublayers;
  const int nodes = icm.nodeCount;
  for (int k = 0; k < n && k < kNodeSlots; ++k) {
    const int i = s.sublayerLayer[k];
    if (i < 1 || i >= kInputLayerSlots || s.unboundInputForm[i] != 0) continue;
    const int type = s.sublayerType[k];
    const bool unbound = type == GranularBase || type == Subgrade || type == SubgradeBottom;
    // The last sublayer's factor times its layer's modulus is the reference
    // of the equivalent depths (a layer without one gives none).
    const bool reference = k == n - 1 && s.inputLayerModulus[i][0] > 0.0;
    if (!unbound && !reference) continue;
    if (k >= nodes && !icm.closingValuesStored()) continue;  // dropped: nothing to check
    const std::string field = k < nodes ? "field 2" : k == nodes ? "field 1" : "field 3";
    // Beyond the nodes lies the stiff bottom layer that set-up appends.
    const std::string where = k < nodes ? "node " + std::to_string(k + 1) + " (layer " +
                                              std::to_string(i) + ")"
                                        : "the stiff bottom layer under the last node";
    const double modulus = s.inputLayerModulus[i][0];
    for (int r = 1; r <= icm.subPeriodTotal && r < kSubPeriodRecordSlots; ++r) {
      const double factor = icm.records[r].nodeValue1[k];
      const int line = icm.nodeRowLine(r, k < nodes ? k : nodes);
      CheckBound(Bound::ModulusFactor, factor, icm.spaceFileName(), line,
                 field + ": the modulus factor of " + where);
      CheckBound(Bound::Modulus, factor * modulus, icm.spaceFileName(), line,
                 field + ": the modulus factor " + Number(factor) + " of " + where + " times its modulus " +
                     Number(modulus) + " psi");
    }
  }
}

void ValidateProject(const loadinput& input) {
  CheckDates(input);
  if (input.existingBlock.trafficMode == LoadGroupTraffic &&
      input.trafficFileName.size() > kMaxTrafficFileName) {
    platform::RefuseInput(input.projectPath, input.projectLines.trafficFileNameLine,
                          "traffic file name longer than " + std::to_string(kMaxTrafficFileName) +
                              " characters");
  }
  CheckCalibrationModels(input);
  CheckMasterCurves(input);
  CheckRehabilitation(input);
}

}  // namespace velmo
