/*
 * Reads a project file of fixed line layout into loadinput: the header with values on known lines,
 * then the layer list, then one data record per layer, shaped by the layer type from the list.
 * Every value passes through a platform::TextReader, and fields the analysis does not use are read
 * into throwaway locals so the position stays right. Each kept value is range-checked as soon as
 * it is read, so a refusal names its own line. ReadInput requires OpenInput first: it reads and
 * closes the project stream, then reads the companion files named from a base cut out of the
 * project path, and the rehabilitation file for a rehabilitation design.
 */
#include "driver/project_input.h"

#include "driver/startup.h"
#include "driver/validation.h"
#include "platform/fields.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "records/physical_constants.h"

namespace velmo {

namespace {

// Poisson ratio given as 0 in an unbound record means "use the default".
constexpr double kDefaultPoissonSingle = 0.15;
// The default for an input form 1 (monthly) unbound record whose Poisson ratio reads as 0; the
// single-value form uses kDefaultPoissonSingle.
constexpr double kDefaultPoissonMonthly = 0.35;

// Header values stand first on their own lines: the line of each in the
// file's layout.
constexpr int kUnitSystemLine = 13;
constexpr int kDesignTypeLine = 17;
// kLine18 and kLine23 name the lines whose values are kept as line18Value and line23Value.
constexpr int kLine18 = 18;
constexpr int kLifeLine = 22;
constexpr int kLine23 = 23;
constexpr int kTstFlagLine = 24;
constexpr int kTrafficModeLine = 34;
constexpr int kSpeedLine = 35;
// The asphalt modulus mode and the layer count share this line, so both reads are checked against
// it.
constexpr int kLayerCountLine = 40;

// Refuses a header value read from another line than its own: a header line
// missing or added above it would make every later value the wrong one.
void ExpectOnLine(const platform::TextReader& reader, int line, const char* what) {
  // A failed read is thrown first, so it is reported as a failure and not as a value on the wrong
  // line.
  reader.ThrowIfFailed();
  if (reader.line() != line) {
    platform::RefuseInput(reader.name(), reader.line(),
                          std::string(what) + " belongs on line " + std::to_string(line) +
                              " of the header (each header value first on its own line); a "
                              "header line is missing or one too many above it");
  }
}

std::string LayerWhat(int layer, const std::string& what) {
  return "layer " + std::to_string(layer) + " " + what;
}

// The values are read only to move the reader past them; a failed read stays in the reader until
// the next ThrowIfFailed.
void Drop(platform::TextReader& reader, int count) {
  double dropped = 0.0;
  for (int i = 0; i < count; ++i) reader.Read(dropped);
}

void DropInts(platform::TextReader& reader, int count) {
  int dropped = 0;
  for (int i = 0; i < count; ++i) reader.Read(dropped);
}

// Four (number, number, whole number) triples that the analysis does not use.
void DropTriples(platform::TextReader& reader) {
  for (int i = 0; i < 4; ++i) {
    Drop(reader, 2);
    DropInts(reader, 1);
  }
}

// Close of an unbound record: four unused triples, the unit weight, and
// twelve unused values (a gradation).
void ReadUnboundClosing(platform::TextReader& reader, int j, int type, AcMixTable& mix) {
  DropTriples(reader);
  reader.Read(mix.unitWeight[j]);
  // A failed read is thrown before CheckUnboundUnitWeight, so no unread value is ever
  // range-checked.
  reader.ThrowIfFailed();
  CheckUnboundUnitWeight(reader, j, type, mix.unitWeight[j]);
  Drop(reader, 1);
  Drop(reader, 12);
}

}  // namespace

// Counts the months from the third date's month to the end of the design life in single precision:
// 20 years from month 4 gives 240 - 3 = 237 months, and 0.1 years from month 6 gives 1.2 - 5,
// which is clamped to 0.
float AnalysisLengthMonths(float lifeYears, int thirdDateMonth) {
  const float months = lifeYears * 12.0f - static_cast<float>(thirdDateMonth - 1);
  return months < 0.0f ? 0.0f : months;
}

// For "07/01/2020" the split gives three fields, month 7 and year 2020; the year is taken only
// from a third field, and the field count is returned so that CheckDates can refuse a short date
// later.
int ParseDateLine(const std::string& text, ProjectDate& date) {
  const auto fields = platform::SplitRuns(text, '/');
  if (!fields.empty()) date.month = platform::LeadingInt(fields[0]);
  if (fields.size() >= 3) date.year = platform::LeadingInt(fields[2]);
  return static_cast<int>(fields.size());
}

void loadinput::OpenInput(std::string path) {
  projectPath = path;
  if (!projectStream_.Open(path)) {
    platform::RefuseInput(path, 0, "the project file cannot be opened");
  }
  LimitMagnitudes(projectStream_);
}

void loadinput::CloseInput() { projectStream_.Close(); }

void loadinput::ReadHeader(platform::TextReader& reader) {
  reader.SkipLines(12);
  reader.Read(unitSystem);
  ExpectOnLine(reader, kUnitSystemLine, "the unit system");
  reader.SkipLines(4);
  reader.Read(designType);
  ExpectOnLine(reader, kDesignTypeLine, "the design type");
  reader.Read(line18Value);
  ExpectOnLine(reader, kLine18, "the value of line 18");
  reader.SkipLine();

  // Three date lines, read whole; the first two share one text.
  ProjectDate* const dates[3] = {&firstDate, &secondDate, &thirdDate};
  for (int k = 0; k < 3; ++k) {
    // The first two dates share dateText, so after the loop it holds the second date's text.
    std::string& text = k < 2 ? dateText : thirdDateText;
    const int line = reader.line();
    reader.ThrowIfFailed();
    if (!reader.ReadLine(text)) {
      reader.Fail("a date line MM/DD/YYYY was expected");
      reader.ThrowIfFailed();
    }
    CheckDateLineLength(reader, text, line);
    static const char* const kWhich[3] = {"first", "second", "third"};
    CheckDateFields(reader.name(), line, text, kWhich[k]);
    ProjectDate parsed;
    projectLines.dateLine[k] = line;
    projectLines.dateFieldCount[k] = ParseDateLine(text, parsed);
    projectLines.dateMonth[k] = parsed.month;
    dates[k]->month = parsed.month;
    // With fewer than three fields the stored year keeps its earlier value; only the month is
    // always set.
    if (projectLines.dateFieldCount[k] >= 3) dates[k]->year = parsed.year;
  }
  // A rehabilitation project counts its first period from the overlay date.
  if (designType == Rehabilitation) firstDate = secondDate;

  float lifeYears = 0.0f;
  // analysisLength is set only when the life reads; a failed read is then refused by ExpectOnLine.
  if (reader.Read(lifeYears)) analysisLength = AnalysisLengthMonths(lifeYears, thirdDate.month);
  ExpectOnLine(reader, kLifeLine, "the design life");
  reader.Read(line23Value);
  ExpectOnLine(reader, kLine23, "the value of line 23");
  reader.Read(existingBlock.tstFlag);
  ExpectOnLine(reader, kTstFlagLine, "the climate statistics (.tst) flag");
  ReadDistressCriteria(reader);
  reader.SkipLines(3);

  reader.Read(existingBlock.trafficMode);
  ExpectOnLine(reader, kTrafficModeLine, "the traffic mode");
  CheckTrafficMode(reader, existingBlock.trafficMode);
  if (existingBlock.trafficMode == ProcessedTraffic) {
    reader.Read(existingBlock.vehicleSpeed);
    ExpectOnLine(reader, kSpeedLine, "the vehicle speed");
    CheckBound(Bound::VehicleSpeed, existingBlock.vehicleSpeed, reader, "the vehicle speed");
    reader.SkipLine();
  } else {
    reader.SkipLine();
    projectLines.trafficFileNameLine = reader.line();
    // The failure is only recorded here; it is thrown by the next ExpectOnLine.
    if (!reader.ReadLine(trafficFileName)) reader.Fail("the traffic file name was expected");
  }
  reader.SkipLines(4);

  // The line is recorded before the read, so it is the line where the mode was looked for.
  projectLines.asphaltModulusModeLine = reader.line();
  reader.Read(structure.asphaltModulusMode);
  ExpectOnLine(reader, kLayerCountLine, "the asphalt modulus mode");
  reader.Read(structure.nInputLayers);
  ExpectOnLine(reader, kLayerCountLine, "the number of layers");
  CheckInputLayerCount(reader, structure.nInputLayers);
}

// The rest of line 24 and lines 25 to 30: one criterion triple each (flag,
// limit, reliability), text after it allowed. The analysis does not use
// them, so a line without its triple is only noted for the reliability
// report; the lines are passed over like the skips of the layout.
void loadinput::ReadDistressCriteria(platform::TextReader& reader) {
  DistressCriteria& c = distressCriteria;
  c.file = reader.name();
  for (int k = 0; k < DistressCriteria::kCount; ++k) {
    const int line = reader.line();
    std::string text;
    if (!reader.ReadLine(text)) {
      reader.Fail("unexpected end of file in the distress criteria");
      return;
    }
    // Each line is parsed from its own copy, so a malformed criterion never leaves the main reader
    // partway through a line; a criterion may be partly filled when a later word fails to parse.
    auto words = platform::TextReader::FromText(text, reader.name());
    DistressCriterion& criterion = c.criterion[static_cast<std::size_t>(k)];
    std::string flag, limit, reliability;
    const bool read = words.ReadWord(flag) && words.ReadWord(limit) && words.ReadWord(reliability) &&
                      platform::ParseNumber(flag, criterion.flag) &&
                      platform::ParseNumber(limit, criterion.limit) &&
                      platform::ParseNumber(reliability, criterion.reliability);
    // Only the first bad line and its problem are kept.
    if (!read && c.problem.empty()) {
      c.line = line;
      c.problem = "a distress criterion (flag, limit, reliability) was expected";
    }
  }
}

void loadinput::ReadLayerList(platform::TextReader& reader) {
  PavementStructure& s = structure;
  bool seen[kInputLayerSlots] = {};
  // Each entry's number is refused if repeated (through seen) or out of order with i; all fields
  // go to index i except layerListValue, which is indexed by the record number.
  for (int i = 1; i <= s.nInputLayers; ++i) {
    reader.Read(s.recordLayerNumber);
    projectLines.layerListLine[i] = reader.line();
    CheckLayerNumber(reader, "layer list", s.recordLayerNumber, s.nInputLayers, seen);
    CheckLayerListOrder(reader, i, s.recordLayerNumber);
    reader.Read(s.layerType[i]);
    CheckLayerCode(reader, i, s.layerType[i]);
    reader.Read(s.layerListCode[i]);
    reader.Read(s.layerInterface[i]);
    CheckBound(Bound::InterfaceBond, s.layerInterface[i], reader,
               "layer " + std::to_string(i) + " interface bond");
    reader.Read(s.inputLayerThickness[i]);
    // The bottom layer (i equal to nInputLayers) is held to its own thickness bound.
    CheckBound(i < s.nInputLayers ? Bound::LayerThickness : Bound::BottomLayerThickness,
               s.inputLayerThickness[i], reader,
               "layer " + std::to_string(i) + " thickness");
    reader.Read(s.layerListValue[s.recordLayerNumber]);
  }
  layerTable.designType = designType;
  layerTable.nLayers = s.nInputLayers;
  for (int i = 1; i <= s.nInputLayers; ++i) {
    layerTable.code[i] = s.layerType[i];
    layerTable.thickness[i] = s.inputLayerThickness[i];
  }

  // After the list come one unused whole number, a tag and a count; the count is checked before it
  // is used to bound the read into extraListValues.
  DropInts(reader, 1);
  reader.Read(s.extraListTag);
  reader.Read(s.extraListCount);
  CheckExtraListCount(reader, s.extraListCount);
  for (int k = 0; k < s.extraListCount; ++k) reader.Read(s.extraListValues[k]);
}

void loadinput::ReadAsphaltRecord(platform::TextReader& reader, int j) {
  PavementStructure& s = structure;
  AcMixTable& m = mix;
  double* const sigmoidAndBinder[11] = {
      &m.sigmoidDelta[j], &m.sigmoidAlpha[j], &m.sigmoidBeta[j], &m.sigmoidGamma[j],
      &m.viscosityShiftC[j], &m.mixValue5[j], &m.mixValue6[j], &m.binderA[j],
      &m.binderVts[j], &m.mixValue9[j], &m.referenceTemperature[j]};
  // The eleven values are read in the order of the pointer table, which has to match the record
  // layout.
  for (double* value : sigmoidAndBinder) reader.Read(*value);
  reader.ThrowIfFailed();
  CheckMasterCurveEnds(reader.name(), reader.line(), reader.line(), LayerWhat(j, "master curve"),
                       m.sigmoidDelta[j], m.sigmoidAlpha[j]);
  CheckBound(Bound::BinderViscosityIntercept, m.binderA[j], reader,
             LayerWhat(j, "binder viscosity intercept A"));
  CheckBound(Bound::BinderViscositySlope, m.binderVts[j], reader,
             LayerWhat(j, "binder viscosity slope VTS"));
  CheckBound(Bound::Temperature, m.referenceTemperature[j], reader,
             LayerWhat(j, "reference temperature"));

  // Source 1 gives the Poisson ratio directly; any other source gives two coefficients and no
  // ratio.
  reader.Read(s.poissonSource[j]);
  CheckPoissonSource(reader, j, s.poissonSource[j]);
  if (s.poissonSource[j] == 1) {
    reader.Read(s.inputLayerPoisson[j]);
    CheckBound(Bound::PoissonRatio, s.inputLayerPoisson[j], reader, LayerWhat(j, "Poisson ratio"));
  } else {
    reader.Read(s.poissonCoefA[j]);
    reader.Read(s.poissonCoefB[j]);
  }

  DropInts(reader, 1);
  reader.Read(m.airVoids[j]);
  Drop(reader, 1);
  reader.Read(m.unitWeight[j]);
  CheckBound(Bound::UnitWeight, m.unitWeight[j], reader, LayerWhat(j, "unit weight"));

  Drop(reader, 1);
  reader.Read(m.retained34[j]);
  reader.Read(m.retained38[j]);
  reader.Read(m.retainedNo4[j]);
  reader.Read(m.passingNo200[j]);
  // Failed reads are thrown before the gradation and volume checks, so those checks see only
  // values that were read.
  reader.ThrowIfFailed();
  CheckGradation(reader, j, m.retained34[j], m.retained38[j], m.retainedNo4[j], m.passingNo200[j]);

  Drop(reader, 6);
  reader.Read(m.effectiveBinderVolume[j]);
  reader.ThrowIfFailed();
  CheckMixVolumes(reader, j, m.airVoids[j], m.effectiveBinderVolume[j]);
  Drop(reader, 1);

  // The unit weight divided by kWaterUnitWeight; the unbound and stabilized readers derive the
  // ratio the same way.
  s.unitWeightRatio[j] = m.unitWeight[j] / kWaterUnitWeight;
}

void loadinput::ReadUnboundRecord(platform::TextReader& reader, int j) {
  PavementStructure& s = structure;
  DropInts(reader, 1);
  reader.Read(s.unboundInputForm[j]);
  CheckUnboundInputForm(reader, j, s.unboundInputForm[j]);

  // Form 1 reads twelve (dropped value, modulus, water content) groups, each value checked with
  // its month number; any other form reads one modulus whose position depends on the input kind.
  if (s.unboundInputForm[j] == 1) {
    // Twelve calendar months, January to December.
    DropInts(reader, 1);
    Drop(reader, 3);
    for (int t = 0; t < 12; ++t) {
      Drop(reader, 1);
      reader.Read(s.inputLayerModulus[j][t]);
      CheckBound(Bound::Modulus, s.inputLayerModulus[j][t], reader,
                 LayerWhat(j, "modulus of month " + std::to_string(t + 1)));
      reader.Read(s.inputLayerWaterContent[j][t]);
      CheckBound(Bound::WaterContent, s.inputLayerWaterContent[j][t], reader,
                 LayerWhat(j, "water content of month " + std::to_string(t + 1)));
    }
    reader.Read(s.lateralPressureCoefficient[j]);
    CheckBound(Bound::EarthPressureRatio, s.lateralPressureCoefficient[j], reader,
               LayerWhat(j, "lateral pressure coefficient"));
    Drop(reader, 1);
    // A ratio read as exactly 0 becomes the default before the bound check, so 0 never reaches
    // that check; a failed read leaves the value as it was.
    if (reader.Read(s.inputLayerPoisson[j]) && s.inputLayerPoisson[j] == 0.0) {
      s.inputLayerPoisson[j] = kDefaultPoissonMonthly;
    }
    CheckBound(Bound::PoissonRatio, s.inputLayerPoisson[j], reader, LayerWhat(j, "Poisson ratio"));
    DropInts(reader, 3);
    ReadUnboundClosing(reader, j, s.layerType[j], mix);
  } else {
    // One value: the modulus stands first on its line when the input kind is 5.
    int inputKind = 0;
    reader.Read(inputKind);
    if (inputKind == 5) {
      reader.Read(s.inputLayerModulus[j][0]);
      Drop(reader, 1);
    } else {
      Drop(reader, 1);
      reader.Read(s.inputLayerModulus[j][0]);
    }
    CheckBound(Bound::Modulus, s.inputLayerModulus[j][0], reader, LayerWhat(j, "modulus"));
    reader.Read(s.inputLayerWaterContent[j][0]);
    CheckBound(Bound::WaterContent, s.inputLayerWaterContent[j][0], reader,
               LayerWhat(j, "water content"));
    reader.Read(s.lateralPressureCoefficient[j]);
    CheckBound(Bound::EarthPressureRatio, s.lateralPressureCoefficient[j], reader,
               LayerWhat(j, "lateral pressure coefficient"));
    Drop(reader, 1);
    if (reader.Read(s.inputLayerPoisson[j]) && s.inputLayerPoisson[j] == 0.0) {
      s.inputLayerPoisson[j] = kDefaultPoissonSingle;
    }
    CheckBound(Bound::PoissonRatio, s.inputLayerPoisson[j], reader, LayerWhat(j, "Poisson ratio"));
    int moreValues = 0;
    DropInts(reader, 1);
    reader.Read(moreValues);
    DropInts(reader, 1);
    ReadUnboundClosing(reader, j, s.layerType[j], mix);
    // When moreValues is 1 the record carries five more values after its closing, and they are
    // dropped here.
    if (moreValues == 1) Drop(reader, 5);
  }
  s.unitWeightRatio[j] = mix.unitWeight[j] / kWaterUnitWeight;
}

void loadinput::ReadStabilizedRecord(platform::TextReader& reader, int j) {
  PavementStructure& s = structure;
  DropInts(reader, 1);
  Drop(reader, 4);
  reader.Read(mix.unitWeight[j]);
  CheckBound(Bound::UnitWeight, mix.unitWeight[j], reader, LayerWhat(j, "unit weight"));
  Drop(reader, 1);
  reader.Read(s.stabilizedModulus[j]);
  CheckBound(Bound::Modulus, s.stabilizedModulus[j], reader, LayerWhat(j, "modulus"));
  Drop(reader, 3);
  reader.Read(s.inputLayerPoisson[j]);
  CheckBound(Bound::PoissonRatio, s.inputLayerPoisson[j], reader, LayerWhat(j, "Poisson ratio"));
  Drop(reader, 1);
  reader.Read(s.stabilizedMinModulus[j]);
  // The damaged modulus falls towards this one.
  CheckBound(Bound::Modulus, s.stabilizedMinModulus[j], reader, LayerWhat(j, "smallest modulus"));
  // Each modulus is checked against its bound alone first, and then the two are checked together.
  CheckStabilizedModuli(reader, j, s.stabilizedModulus[j], s.stabilizedMinModulus[j]);
  Drop(reader, 1);
  reader.Read(s.modulusOfRupture[j]);
  CheckBound(Bound::ModulusOfRupture, s.modulusOfRupture[j], reader, LayerWhat(j, "modulus of rupture"));
  Drop(reader, 3);
  s.unitWeightRatio[j] = mix.unitWeight[j] / kWaterUnitWeight;
}

void loadinput::ReadConcreteRecord(platform::TextReader& reader, int j) {
  // Of a concrete record only the Poisson ratio is kept, between eleven dropped values before it
  // and seven after.
  Drop(reader, 11);
  reader.Read(structure.inputLayerPoisson[j]);
  CheckBound(Bound::PoissonRatio, structure.inputLayerPoisson[j], reader,
             LayerWhat(j, "Poisson ratio"));
  Drop(reader, 7);
}

void loadinput::ReadLayerRecords(platform::TextReader& reader) {
  bool seen[kInputLayerSlots] = {};
  // Records may come in any order: each starts with its layer number, repeats are refused through
  // seen, and the type from the layer list picks the reader, so the list must be read first.
  for (int record = 1; record <= structure.nInputLayers; ++record) {
    reader.Read(structure.recordLayerNumber);
    const int j = structure.recordLayerNumber;
    CheckLayerNumber(reader, "layer records", j, structure.nInputLayers, seen);
    switch (structure.layerType[j]) {
      case Asphalt:
      case AsphaltAlt:
        ReadAsphaltRecord(reader, j);
        break;
      case Bedrock:
      case GranularBase:
      case Subgrade:
      case SubgradeBottom:
        ReadUnboundRecord(reader, j);
        break;
      case StabilizedBase:
      case OtherBound:
        ReadStabilizedRecord(reader, j);
        break;
      case ConcreteSlab:
        ReadConcreteRecord(reader, j);
        break;
      default:
        break;  // no data block (refused in the layer list)
    }
  }
}

void loadinput::ReadProjectFile(platform::TextReader& reader) {
  ReadHeader(reader);
  ReadLayerList(reader);
  ReadLayerRecords(reader);
  // The file must end after the last layer record.
  CheckNothingAfterLayerRecords(reader);
}

void loadinput::ReadInput(std::string path) {
  projectPath = path;
  // ReadInput requires OpenInput to have opened the stream; the stream is closed before any
  // companion file is read.
  if (!projectStream_.isOpen()) {
    platform::RefuseInput(path, 0, "the project file was not opened before reading");
  }
  ReadProjectFile(projectStream_);
  projectStream_.Close();

  // Every companion file name, and the rehabilitation file name, is built on this base.
  companionBase = platform::CutAtFirstQrn(path);
  const std::string& base = companionBase;
  ReadGroundWaterDepth(base + "GWT.tmp", mix.groundWaterDepth);
  ReadMaterialFiles(base, structure, mix, materialStatus);
  ReadCalibrationFactorsFile(base + "CalibrationFactor.dat", calibration);
  ApplyMultilayerCalibrationFile(base + "multilayerCalibration.txt", calibration);

  if (designType == NewPavement) {
    ClearRehabilitationFields(rehab, structure.nInputLayers);
  } else if (designType == Rehabilitation) {
    platform::TextReader rehabReader;
    rehabStatus.path = RehabInfoName(base);
    // A rehabilitation file that cannot be opened is not refused here; CheckRehabilitation refuses
    // it later, when fileRead is not set.
    if (rehabReader.Open(rehabStatus.path)) {
      LimitMagnitudes(rehabReader);
      ReadRehabRecords(rehabReader, structure, rehab, existingBlock, rehabStatus);
    }
  }
}

// Opens, reads and validates in that order, returning a project only when all of these succeed.
std::unique_ptr<loadinput> ReadProject(const StartupState& state) {
  auto input = std::make_unique<loadinput>();
  input->OpenInput(state.projectPath);
  input->ReadInput(state.projectPath);
  ValidateProject(*input);
  return input;
}

}  // namespace velmo
