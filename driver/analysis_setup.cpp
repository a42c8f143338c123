// Existing layers of a rehabilitation project and the set-up of the analysis
// loop: sublayers from the climate nodes, the stiff bottom layer, evaluation
// depths, flags, accumulators and the files the loop keeps open.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <vector>

#include "driver/analysis_run.h"
#include "driver/validation.h"
#include "models/aged_modulus.h"
#include "models/cracking_report.h"
#include "models/damage_relations.h"
#include "models/fatigue.h"
#include "platform/fields.h"
#include "platform/run_error.h"
#include "response/band_solver.h"
#include "response/point_solver.h"
#include "response/solver_room.h"

namespace velmo {

namespace {

constexpr double kStiffBottomModulus = 5000000.0;  // psi
constexpr double kStiffBottomPoisson = 0.15;
// A last sublayer of at most this thickness gets a stiff bedrock layer appended under it by
// BuildSublayers.
constexpr double kThinLastSublayer = 24.0;  // in: a bottom layer is appended under it

// A layer is existing only when its age is positive; age 0 marks a new layer.
bool IsExisting(const ExistingPavement& existing, int i) { return existing.existingAge[i] > 0.0; }

// Reads the dowel flag of an existing slab; missing or empty: not doweled.
// A flag that is there but not a whole number is refused, not taken as 0.
int ReadDowelFlag(const std::string& path) {
  platform::TextReader reader;
  int doweled = 0;
  // A file that cannot be opened and an empty one are treated alike: a warning, then 0.
  if (!reader.Open(path) || reader.AtEnd()) {
    std::cerr << "Velmo: " << path << ": warning: no dowel flag; the slab is taken as not doweled\n";
    return 0;
  }
  reader.Read(doweled);
  reader.ThrowIfFailed();
  return doweled;
}

// Existing-layer damage and moduli, walking the input layers top down: the
// damage and shifted ages of the existing layers, and the measured moduli of
// existing unbound layers into `analysisStructure`.
ExistingPavement PrepareExistingLayers(const RunInputs& inputs, PavementStructure& analysisStructure,
                                       ModelWarnings& warnings) {
  const loadinput& in = *inputs.project;
  const PavementStructure& s = in.structure;
  const int N = s.nInputLayers;
  const double* crack = inputs.startup.crackCoefficients.data();

  // The read ages and damages are copied and then rewritten below: ages shifted, damages
  // recomputed by subtype.
  ExistingPavement existing;
  std::copy(std::begin(in.rehab.existingAge), std::end(in.rehab.existingAge),
            existing.existingAge);
  std::copy(std::begin(in.rehab.existingDamage), std::end(in.rehab.existingDamage),
            existing.existingDamage);
  double* existingAge = existing.existingAge;
  double* existingDamage = existing.existingDamage;
  // The thicknesses of the sums and depths here; the analysis keeps those read.
  double thickness[kInputLayerSlots];
  std::copy(std::begin(s.inputLayerThickness), std::end(s.inputLayerThickness), thickness);
  int& firstExistingLayer = existing.firstExistingLayer;
  double& overlayThickness = existing.overlayThickness;
  // F is the topmost layer with a positive age, or 0 when there is none.
  for (int i = 1; i <= N; ++i) {
    if (IsExisting(existing, i)) {
      firstExistingLayer = i;
      break;
    }
  }
  const int F = firstExistingLayer;
  // Overlay thickness sums the layers above F, or every layer when nothing is existing;
  // thicknesses 2 and 3 above F = 3 give 5 in.
  for (int i = 1; i <= (F > 0 ? F - 1 : N); ++i) overlayThickness += thickness[i];
  if (F > 0) {
    // Only the local copy is raised to 1 in; the structure keeps the thickness as read.
    if (thickness[F] < 1.0) thickness[F] = 1.0;
    if (in.rehab.overlayAllowanceFlag[F] == 1) overlayThickness += 2.0;
  }
  for (int i = 1; i <= N; ++i) {
    if (IsExisting(existing, i) && s.layerType[i] == Asphalt) {
      existing.existingAsphaltThickness += thickness[i];
    }
  }
  // The thickness the crack relations use: all existing asphalt plus the depth offset of the first
  // existing layer.
  const double crackThickness =
      existing.existingAsphaltThickness + (F > 0 ? in.rehab.layerDepthOffset[F] : 0.0);

  double depth = 0.0;
  double previousAge = 0.0;
  for (int i = 1; i <= N; ++i) {
    if (!IsExisting(existing, i)) {
      // A new granular base sets the overlay thickness to 100 in for every existing layer handled
      // after it in this walk.
      if (s.layerType[i] == GranularBase) overlayThickness = 100.0;
      continue;
    }
    const double ageAsRead = existingAge[i];
    // An age greater than the previous shifted one is reduced by it: ages 120, 200, 150 become
    // 120, 80, 70; an age not greater stays, and ageAsRead keeps the unshifted value for the
    // modulus ageing.
    if (existingAge[i] > previousAge) {
      existingAge[i] -= previousAge;
      previousAge = existingAge[i];
    }
    // Depth restarts at the depth offset when the first existing layer is asphalt; z is the
    // mid-depth of the layer.
    if (i == F && s.layerType[i] == Asphalt) depth = in.rehab.layerDepthOffset[i];
    const double z = depth + thickness[i] / 2.0;
    const int subtype = in.rehab.existingSubtype[i];
    switch (s.layerType[i]) {
      case Asphalt:
        // Subtype 1 averages the damage implied by each measured modulus against the aged modulus
        // at its temperature and frequency (0 with no measurements), then takes it through the
        // fatigue-crack relation and back.
        if (subtype == 1) {
          const int count = in.rehab.measurementCount[i];
          double sum = 0.0;
          for (int t = 0; t < count; ++t) {
            const double aged = AgedDynamicModulus(
                s.asphaltModulusMode, i, in.mix, inputs.icmInput->meanAnnualAirTemperature,
                in.rehab.measuredTemperature[i][t], z, ageAsRead, in.rehab.measuredFrequency[i][t],
                &warnings);
            sum += AcDamageFromModulus(aged, in.rehab.measuredModulus[i][t], in.mix.sigmoidDelta[i]);
          }
          const double D = count > 0 ? sum / count : 0.0;
          existingDamage[i] = DamageFromFatigueCrack(
              FatigueCrackFromDamageCal(D, 1.0, 1.0, 6000.0, crackThickness), crackThickness,
              crack);
        } else if (subtype == 2) {
          bool converged = true;
          existingDamage[i] =
              ExistingCrackDamage(existingAge[i], ageAsRead, in.rehab.measuredCracking,
                                  overlayThickness, crackThickness, crack, &converged);
          if (!converged) {
            std::cerr << "Velmo: warning: the existing damage of layer " << i
                      << " could not be found from its measured cracking; it is taken as "
                      << existingDamage[i] << "\n";
          }
        } else if (subtype == 3) {
          existingDamage[i] = DamageFromFatigueCrack(
              FatigueCrackFromDamageCal(existingDamage[i], 1.0, 1.0, 6000.0, crackThickness),
              crackThickness, crack);
        }
        break;
      case StabilizedBase:
        // Subtype 1 takes the damage from the first measured modulus against the intact and
        // minimum moduli; subtype 2 from cracking with a read age of 0.
        if (subtype == 1) {
          existingDamage[i] = CtbDamageFromModulus(s.stabilizedModulus[i],
                                                      s.stabilizedMinModulus[i],
                                                      in.rehab.measuredModulus[i][0]);
        } else if (subtype == 2) {
          bool converged = true;
          existingDamage[i] =
              ExistingCrackDamage(existingAge[i], 0.0, in.rehab.measuredCracking,
                                  overlayThickness, crackThickness, crack, &converged);
          if (!converged) {
            std::cerr << "Velmo: warning: the existing damage of layer " << i
                      << " could not be found from its measured cracking; it is taken as "
                      << existingDamage[i] << "\n";
          }
        }
        break;
      case ConcreteSlab:
        // Each such slab reads the dowel flag again and thins the overlay by 1 in if doweled, else
        // 3 in, never below 1 in: 4 in undoweled becomes 1 in.
        if (in.rehab.pccType[i] < 3) {
          const int doweled = ReadDowelFlag(inputs.BaseFile("doweled.txt"));
          overlayThickness -= doweled != 0 ? 1.0 : 3.0;
          if (overlayThickness < 1.0) overlayThickness = 1.0;
        }
        break;
      case Bedrock:
      case GranularBase:
      case Subgrade:
      case SubgradeBottom:
      case OtherBound:
        // A measured modulus, scaled by its factor, replaces the input modulus of the analysis
        // structure only.
        if (subtype == 1) {
          analysisStructure.inputLayerModulus[i][0] =
              in.rehab.modulusFactor[i] * in.rehab.measuredModulus[i][0];
        }
        break;
      default:
        break;
    }
    // Depth moves to the bottom of the layer for the next one.
    depth = z + thickness[i] / 2.0;
  }
  // A negative offset counts as 0.
  existing.depthOffset = std::max(0.0, in.rehab.layerDepthOffset[F]);
  return existing;
}

// The analysis sublayers from the climate nodes, and the stiff bottom layer
// under a thin last one, into `a`; the depth of the vertical strain output
// into verticalStrainDepth. Returns the last sublayer of a new asphalt layer.
int BuildSublayers(const RunInputs& inputs, double firstLayerThickness, PavementStructure& a,
                   int& verticalStrainDepth) {
  const loadinput& in = *inputs.project;
  const ICM_Input& icm = *inputs.icmInput;
  const int n = icm.nodeCount;
  // Without nodes there would be no sublayers, and the last-sublayer test below would read before
  // the array.
  if (n < 1) {
    platform::RefuseInput(icm.spaceFileName(), 0, "the climate results list no analysis nodes");
  }
  a.nSublayers = n;
  // v counts sublayers until the running depth c, starting at 0.5, reaches half the first layer:
  // half-thickness 2 with sublayers of 1 in gives c 1.5, 2.5 and v = 3.
  double c = 0.5;
  int v = 1;
  int lastNewAsphaltSublayer = 0;
  for (int k = 0; k < n; ++k) {
    a.sublayerLayer[k] = icm.nodeLayer[k];
    a.sublayerThickness[k] = icm.nodeThickness[k];
    a.sublayerType[k] = icm.nodeLayerType[k];
    const int i = a.sublayerLayer[k];
    // The last sublayer of an asphalt layer with age 0 wins; 0 when there is none.
    if (a.layerType[i] == Asphalt && in.rehab.existingAge[i] == 0.0) lastNewAsphaltSublayer = k;
    if (firstLayerThickness / 2.0 > c) {
      c += a.sublayerThickness[k];
      ++v;
    }
  }
  verticalStrainDepth = v;
  for (int i = 1; i <= a.nInputLayers; ++i) a.layerSublayerCount[i] = icm.layerNodeCount[i];

  // The new layer takes the next input layer and sublayer index, so both arrays must have a free
  // slot.
  if (a.sublayerThickness[n - 1] <= kThinLastSublayer) {
    if (n >= kMaxSublayers || a.nInputLayers >= kMaxInputLayers + 1) {
      platform::RefuseInput(icm.spaceFileName(), 0,
                            "no room for the stiff bottom layer under a thin last sublayer "
                            "(at most 19 nodes and 10 input layers)");
    }
    const int N = ++a.nInputLayers;
    const int k = a.nSublayers++;
    a.sublayerType[k] = Bedrock;
    a.layerType[N] = Bedrock;
    a.sublayerLayer[k] = N;
    a.inputLayerModulus[N][0] = kStiffBottomModulus;
    a.inputLayerPoisson[N] = kStiffBottomPoisson;
    a.layerSublayerCount[N] = 1;
  }
  return lastNewAsphaltSublayer;
}

// The solvers cut the sublayers finer the nearer the surface a depth lies;
// refuse now a column of nodes that some step could need more layers for
// than the solvers hold, rather than stop months into the run.
void CheckSubdivisionRoom(const RunInputs& inputs, const AnalysisSetup& setup,
                          const std::vector<double>& singleDepths) {
  // MostSubdividedLayers gives the largest layer count any evaluation depth, including the
  // single-depth ones, would need at this contact radius.
  const double a = inputs.traffic().trafficSummary.contactRadius;
  const SubdivisionNeed need = MostSubdividedLayers(setup.structure, setup.depthSet, a, singleDepths);
  if (need.layers <= kMaxSystemLayers) return;
  const PavementStructure& s = setup.structure;
  double column = 0.0;
  // The column reported is the thickness of every sublayer but the bottom one.
  for (int k = 0; k + 1 < s.nSublayers; ++k) column += s.sublayerThickness[k];
  char text[400];
  std::snprintf(text, sizeof text,
                "the %d sublayers of the climate nodes (%.6g in above the bottom one) would need "
                "%.0f layers in the layered elastic solution at depth %.6g in (contact radius "
                "%.4g in), more than its %d; fewer or shorter nodes, or a last node thicker than "
                "24 in (no stiff bottom layer is then added under it), fit",
                s.nSublayers, column, need.layers, need.depth, a, kMaxSystemLayers);
  platform::RefuseInput(inputs.icmInput->spaceFileName(), 0, text);
}

// The slab modulus of every analysis month from PredictedPCCStrength.csv:
// one line per month after a heading, field 4 the modulus. Read whole here
// so that a short file is refused before the run.
std::vector<double> ReadConcreteModulus(const std::string& path, int months) {
  platform::TextReader reader;
  if (!reader.Open(path, 1024)) {
    platform::RefuseInput(path, 0, "cannot be opened (a concrete slab needs its monthly modulus)");
  }
  std::vector<double> modulusOfMonth;
  std::string line;
  // The first line is the heading and is discarded.
  reader.ReadLine(line);
  for (int m = 1; m <= months; ++m) {
    // One line per analysis month is needed; the value of month m ends at index m - 1.
    if (!reader.ReadLine(line)) {
      platform::RefuseInput(path, reader.line(),
                            "has fewer monthly lines than the analysis has months");
    }
    const auto fields = platform::SplitCommas(line);
    double modulus = 0.0;
    // Fewer than four fields and an unparsable fourth field are both refused.
    if (fields.size() < 4 || !platform::ParseNumber(fields[3], modulus)) {
      platform::RefuseInput(path, reader.line() - 1, "field 4 must be the slab modulus");
    }
    CheckBound(Bound::Modulus, modulus, path, reader.line() - 1, "field 4: the slab modulus");
    modulusOfMonth.push_back(modulus);
  }
  return modulusOfMonth;
}

}  // namespace

LoopFiles::~LoopFiles() {
  // Whichever strain file is still open is closed here.
  if (tensileStrainFile) std::fclose(tensileStrainFile);
  if (verticalStrainFile) std::fclose(verticalStrainFile);
}

// Each run starts from the set-up moduli and the load frequencies of the traffic summary.
StepWork::StepWork(const RunInputs& inputs, const AnalysisSetup& setup)
    : analysisStructure(setup.structure) {
  const TrafficSummary& summary = inputs.traffic().trafficSummary;
  std::copy(std::begin(summary.layerLoadFrequency), std::end(summary.layerLoadFrequency),
            layerLoadFrequency);
}

std::unique_ptr<const AnalysisSetup> SetUpAnalysis(const RunInputs& inputs, RunSession& session) {
  auto setup = std::make_unique<AnalysisSetup>();
  const loadinput& in = *inputs.project;
  const PavementStructure& s = in.structure;
  const int N = s.nInputLayers;
  const TrafficSetup& traffic = inputs.traffic();

  // Consecutive asphalt layers from the top, stopping before the last input layer.
  for (int i = 1; i < N && s.layerType[i] == Asphalt; ++i) {
    setup->topAsphaltThickness += s.inputLayerThickness[i];
  }
  // Taken from the input structure, before the existing-layer walk and the bottom layer change
  // anything.
  const double firstLayerThickness = s.inputLayerThickness[1];
  PavementStructure& a = setup->structure;
  // The copy is rewritten in order: measured moduli of existing layers, then sublayers and the
  // bottom layer.
  a = s;
  setup->existing = PrepareExistingLayers(inputs, a, session.warnings);
  const int lastNewAsphaltSublayer =
      BuildSublayers(inputs, firstLayerThickness, a, setup->verticalStrainDepth);
  CheckClimateModulusFactors(a, *inputs.icmInput);

  setup->analysisLength = traffic.analysisLength;
  // kMaxTrafficMonths bounds the analysis length; the message gives it as 600 months.
  if (setup->analysisLength > static_cast<float>(kMaxTrafficMonths)) {
    platform::RefuseInput(inputs.startup.projectPath, 0, "the analysis is longer than 600 months");
  }

  // Depths come after BuildSublayers, so they see every sublayer, including an appended bottom
  // layer.
  const DepthSet& depths = setup->depthSet =
      EvaluationDepths(a, traffic.trafficSummary.contactRadius, lastNewAsphaltSublayer);

  // A damage depth inside an existing layer takes a single-depth solution at
  // every step; refuse now a tire that fails that solver's load check rather
  // than at the first step.
  std::vector<double> singleDepths;
  // Only damage depths whose sublayer belongs to an existing layer take the single-depth solver.
  for (int j = 0; j < depths.nDamageDepths; ++j) {
    const int i = a.sublayerLayer[depths.damageDepthSublayer[j]];
    if (IsExisting(setup->existing, i)) singleDepths.push_back(depths.damageDepths[j]);
  }
  if (!singleDepths.empty()) {
    const TrafficSummary& t = traffic.trafficSummary;
    try {
      CheckSingleDepthLoad(t.contactRadius, t.contactArea, t.tirePressure, t.tireLoad);
    } catch (const platform::RunError& e) {
      // The load check's error is reported again as refused input of the project.
      platform::RefuseInput(inputs.startup.projectPath, 0, e.what());
    }
  }
  CheckSubdivisionRoom(inputs, *setup, singleDepths);

  // The loop damages the first stabilized sublayer only; any further one
  // keeps the intact modulus of its layer instead of none.
  for (int k = 0; k < a.nSublayers; ++k) {
    // Every stabilized sublayer starts at the intact modulus of its input layer.
    if (a.sublayerType[k] == StabilizedBase) a.sublayerModulus[k] = a.stabilizedModulus[a.sublayerLayer[k]];
  }
  // The first stabilized sublayer in order is the one the loop damages; -1 stays when none.
  for (int k = 0; k < a.nSublayers; ++k) {
    if (a.sublayerType[k] == StabilizedBase) {
      setup->stabilizedSublayer = k;
      break;
    }
  }
  // True for that sublayer and for every sublayer of an existing asphalt layer.
  for (int k = 0; k < a.nSublayers; ++k) {
    const int i = a.sublayerLayer[k];
    setup->hasUndamagedModulus[k] =
        k == setup->stabilizedSublayer ||
        (a.layerType[i] == Asphalt && IsExisting(setup->existing, i));
  }
  SetLayerAnalysisFlags(setup->flags, a, in.existingBlock);

  // Periods the loop walks and the steps it will take.
  setup->startPeriod = StartPeriod(inputs.projectSettings.firstDate, inputs.projectSettings.thirdDate);
  const ICM_Input& icm = *inputs.icmInput;
  if (setup->startPeriod < 0) {
    platform::RefuseInput(inputs.startup.projectPath, 0,
                          "the first analysis month lies before the first climate period");
  }
  CheckClimateCoversAnalysis(icm, inputs.projectSettings, setup->analysisLength);
  const int L = static_cast<int>(setup->analysisLength);
  int steps = 0;
  // Sub-periods of the L periods after the start are summed; five quintile steps each. Counts 2
  // and 3 with L = 2 give 5 sub-periods and a total of 25; L below 1 gives 0.
  for (int p = setup->startPeriod + 1; L >= 1 && p <= setup->startPeriod + L; ++p) {
    steps += icm.subPeriodCount[p];
  }
  setup->progressTotal = 5 * steps;

  // The cracking report at the end of the run takes the slab cracking of an
  // existing slab of type 1 or 2: read it now, so that a missing or short
  // file is refused before the analysis.
  if (ConcreteCrackingLayer(in.layerTable, in.rehab.pccType) > 0) {
    setup->concreteCracking = ReadConcreteCracking(inputs.BaseFile("JPCP_Cracking.csv"), L);
  }
  // Read only when the climate set-up reports a concrete node.
  if (inputs.startupInputs.climate.lastConcreteNode > 0) {
    setup->concreteModulus = ReadConcreteModulus(inputs.BaseFile("PredictedPCCStrength.csv"), L);
  }
  return setup;
}

RunAccumulators StartAccumulators(const RunInputs& inputs, const AnalysisSetup& setup) {
  const loadinput& in = *inputs.project;
  const PavementStructure& a = setup.structure;
  RunAccumulators accumulators;
  // The stabilized damage starts from its existing damage only when the existing-layer flag of its
  // input layer is 1.
  if (setup.stabilizedSublayer >= 0) {
    const int i = a.sublayerLayer[setup.stabilizedSublayer];
    if (in.existingBlock.existingLayerFlag[i] == 1) {
      accumulators.stabilizedDamageMax = setup.existing.existingDamage[i];
    }
  }
  // Asphalt, granular and subgrade sublayers of existing layers start with the read plastic strain
  // at every point of a position; all other sublayers start at 0.
  for (int k = 0; k < a.nSublayers; ++k) {
    const int i = a.sublayerLayer[k];
    const int type = a.layerType[i];
    const bool rutting = type == Asphalt || type == GranularBase || type == Subgrade ||
                         type == SubgradeBottom;
    for (int l = 0; l < inputs.traffic().pointsPerPosition; ++l) {
      accumulators.monthly->plasticStrain[k][l] =
          rutting && IsExisting(setup.existing, i) ? in.rehab.existingPlasticStrain[i] : 0.0;
    }
  }
  return accumulators;
}

void OpenLoopFiles(const RunInputs& inputs, const AnalysisSetup& setup, LoopFiles& files) {
  const PavementStructure& a = setup.structure;
  const std::string modulusPath = inputs.BaseFile("_modulus.tmp");
  // The reason of the failed open comes from closing the log.
  if (!files.modulusLog.Open(modulusPath)) {
    throw platform::RunError(platform::ErrorKind::Io, modulusPath, 0,
                             "cannot be created: " + files.modulusLog.Close()->reason);
  }
  // Heading: the sublayer count, then per sublayer numbered from 1 its input layer and type,
  // tab-separated.
  files.modulusLog << a.nSublayers << std::endl;
  for (int k = 1; k <= a.nSublayers; ++k) {
    files.modulusLog << k << "\t" << a.sublayerLayer[k - 1] << "\t" << a.sublayerType[k - 1]
                     << std::endl;
  }
  // An output switched off, and a file that cannot be created (after a warning with the system
  // reason), both give a null stream, so that output stays off; otherwise the title line is
  // written first.
  auto openStrainFile = [&](bool on, const char* suffix, const char* title) -> std::FILE* {
    if (!on) return nullptr;
    const std::string path = inputs.BaseFile(suffix);
    std::FILE* f = platform::CreateLogStream(path);
    if (f == nullptr) {
      std::cerr << "Velmo: " << path << ": warning: cannot be created (" << platform::SystemReason(errno)
                << "); this output is off\n";
      return nullptr;
    }
    std::fputs(title, f);
    return f;
  };
  files.tensileStrainFile = openStrainFile(inputs.startup.tensileStrainOutput, "_TensStrain.txt",
                                           "Tensile Strain Response\n");
  files.verticalStrainFile = openStrainFile(inputs.startup.verticalStrainOutput, "_VertStrain.txt",
                                            "Vertical Strain Response\n");
}

}  // namespace velmo
