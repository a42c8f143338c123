#include "master/thermal_cracking.h"

#include <algorithm>
#include <cmath>

#include "master/list_input.h"
#include "platform/fortran_format.h"
#include "platform/paths.h"
#include "platform/result_file.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"

namespace master {

namespace {

constexpr float kFahrenheitStep = 0.5555556f;
constexpr float kTimeStepHours = 1.0f;
constexpr float kMinimumOneHourModulus = 100000.0f;  // psi, floor of the unrelaxed-strain modulus

// Stress-intensity factor of a surface crack: (sigma / 10) (K1 + K2 C^kIntensityExponent).
constexpr float kGeometry = 0.9428090f;
constexpr float kIntensityExponent = 0.5589057f;
const float kK1 = kGeometry * 4.495132f;
const float kK2 = kGeometry * 19.879217f;

// About 365 / 12: crack growth is reported by calendar month.
constexpr float kMeanDaysPerMonth = 30.4166f;
constexpr float kMaxAmount = 400.0f;              // amount of cracking at full depth x 2
constexpr float kDepthSpread = 0.7687990f;        // standard deviation of log depth
constexpr float kGrowthFloor = 1.0e-6f;           // in per day counted as no growth
constexpr double kInvSqrtTwoPi = 0.398942280401433;

// Night windows of a day (hours from its start): the smallest stress of the
// evening and the largest of the night.
constexpr int kMinWindowFirst = 7;
constexpr int kMinWindowLast = 22;
constexpr int kMaxWindowFirst = 19;
constexpr int kMaxWindowLast = 34;

std::string NameField(const std::string& record) {
  std::string name = record.substr(0, std::min<std::size_t>(record.size(), kNameFieldWidth));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string I5(float value) {
  const double whole = std::trunc(static_cast<double>(value));
  if (!std::isfinite(whole) || std::fabs(whole) > 1.0e9) return "*****";
  return platform::FormatI(static_cast<long long>(whole), 5);
}

std::string LabelField(const std::string& label) {
  std::string padded = label;
  padded.resize(kLabelWidth, ' ');
  return platform::FormatA(padded, kLabelWidth);
}

}  // namespace

// ---------------------------------------------------------------- inputs --

namespace {

constexpr float kAbsoluteZeroF = -459.67f;
// A pavement in service lies between the coldest air ever measured (about
// -128 deg F) and the temperature hot-mix asphalt is laid at (about 300 deg
// F): a value beyond is a slip, such as an hour's label repeated so that
// every temperature of the row moves one node down.
constexpr float kColdestPavementF = -150.0f;
// An asphalt mix holds hundreds of psi of tension when cold; below 1 psi it
// has no strength to speak of, and as the strength falls towards 0 the crack
// growth law's coefficient (10^(4.389 - 2.52 log10(...strength...))) grows
// past any float, so that a day without stress grows the crack by inf x 0.
constexpr float kWeakestMixStrengthPsi = 1.0f;
constexpr float kHottestPavementF = 300.0f;

float ReadReal(RecordReader& in, const std::string& what) {
  float value = 0.0f;  // a null value leaves 0, which the checks refuse
  const auto item = in.ReadValues(1)[0];
  if (!item) return value;
  if (!ParseListReal(*item, value)) in.Refuse(what + " is not a number: \"" + *item + "\"");
  RefuseImplausibleMagnitude(value, *item, in, what);
  return value;
}

// An hourly record: the label and `count - 1` temperatures, on one line
// (blank lines between hours are passed over): a row short of a value would
// otherwise take the next hour's label for a temperature. Unlike other
// list-directed reads a '/' does not end the read: it belongs to the label
// (dates such as 2004/01/15/07) and is refused anywhere else. Values past
// `count` are dropped.
// The end of the file is refused at `headerLine`, where the hour count stands.
std::vector<std::string> ReadHourValues(RecordReader& in, int hour, int hours, int headerLine, int count) {
  std::string record;
  do {
    if (!in.ReadRecordIfAny(record)) {
      platform::RefuseInput(in.path(), headerLine, "the file ends after hour " + std::to_string(hour - 1) +
                                                       " of the " + std::to_string(hours) + " this line announces");
    }
  } while (record.find_first_not_of(" \t,") == std::string::npos);
  std::vector<std::string> values;
  // The temperatures only: a label such as 2004100100 may be joined to the
  // first temperature by the comma that separates them.
  std::vector<ItemSpan> temperatureSpans;
  std::size_t i = 0;
  while (static_cast<int>(values.size()) < count) {
    while (i < record.size() && (record[i] == ' ' || record[i] == '\t' || record[i] == ',')) ++i;
    if (i >= record.size()) break;
    std::string value;
    const std::size_t begin = i;
    const char quote = record[i];
    if (quote == '\'' || quote == '"') {
      bool closed = false;
      for (++i; i < record.size(); ++i) {
        if (record[i] != quote) {
          value += record[i];
        } else if (i + 1 < record.size() && record[i + 1] == quote) {
          value += quote;  // a doubled quote stands for one
          ++i;
        } else {
          ++i;
          closed = true;
          break;
        }
      }
      if (!closed) in.Refuse("a quoted label is not closed on its line");
    } else {
      while (i < record.size() && record[i] != ' ' && record[i] != '\t' && record[i] != ',') {
        value += record[i++];
      }
    }
    if (!values.empty()) temperatureSpans.push_back({begin, i});
    values.push_back(value);
  }
  RefuseDecimalComma(record, temperatureSpans, i, in);
  if (static_cast<int>(values.size()) < count) {
    in.Refuse("hour " + std::to_string(hour) + " holds " + std::to_string(values.size()) + " of its " +
              std::to_string(count) + " values (a label and " + std::to_string(count - 1) + " temperatures)");
  }
  return values;
}

}  // namespace

CrackingInput ReadCrackingInput(const std::string& path) {
  RecordReader in(platform::NativePath(path));
  CrackingInput input;
  in.SkipRecord();  // the path line
  auto refuseIf = [&in](bool bad, const std::string& what) {
    if (bad) in.Refuse(what);
  };
  input.thickness = ReadReal(in, "the layer thickness h");
  refuseIf(!(input.thickness > 0.5f), "the asphalt layer thickness h must exceed 0.5 in");
  const auto strength = in.ReadValues(2);
  AssignReal(strength[0], input.tensileStrength, in, "the tensile strength");
  AssignReal(strength[1], input.contractionPerF, in, "the thermal contraction coefficient");
  refuseIf(!(input.contractionPerF > 0.0f) || !std::isfinite(input.contractionPerF),
           "the thermal contraction coefficient must be positive (a mix shrinks as it cools)");
  refuseIf(!(input.tensileStrength >= kWeakestMixStrengthPsi) ||
               !std::isfinite(input.tensileStrength),
           "the tensile strength must be at least 1 psi");
  input.growthFactor = ReadReal(in, "the crack-growth factor k");
  refuseIf(!(input.growthFactor > 0.0f) || !std::isfinite(input.growthFactor),
           "the crack-growth factor k must be positive");
  input.crackOutputName = NameField(in.ReadRecord());
  refuseIf(input.crackOutputName.empty(), "the cracking output name is blank");
  input.temperatureFileName = NameField(in.ReadRecord());
  refuseIf(input.temperatureFileName.empty(), "the hourly temperature file name is blank");
  input.strainOutputName = NameField(in.ReadRecord());
  refuseIf(input.strainOutputName.empty(), "the unrelaxed-strain output name is blank");
  AssignInteger(in.ReadValues(1)[0], input.periodDays, in, "the analysis period");
  refuseIf(input.periodDays < 1 || input.periodDays > kMaxPeriodDays,
           "the analysis period must be 1 to " + std::to_string(kMaxPeriodDays) +
               " days (100 years, twice the longest pavement design life), not " +
               std::to_string(input.periodDays));
  return input;
}

HourlyTemperatures ReadHourlyTemperatures(const std::string& path) {
  RecordReader in(platform::NativePath(path));
  HourlyTemperatures file;
  int hours = 0;
  const auto header = in.ReadRow(2, "the first line (number of hours and of temperature nodes)");
  AssignInteger(header[0], hours, in, "the number of hours");
  AssignInteger(header[1], file.nodeCount, in, "the number of temperature nodes");
  const int headerLine = in.line();
  if (hours < 24) in.Refuse("the file must hold at least 24 hours, not " + std::to_string(hours));
  if (file.nodeCount < kMinTemperatureNodes || file.nodeCount > kMaxTemperatureNodes) {
    in.Refuse("the number of temperature nodes must be 3 to 16, not " + std::to_string(file.nodeCount));
  }
  for (int hour = 1; hour <= hours; ++hour) {
    const std::vector<std::string> values = ReadHourValues(in, hour, hours, headerLine, 1 + file.nodeCount);
    file.labels.push_back(values[0].substr(0, std::min<std::size_t>(values[0].size(), kLabelWidth)));
    for (int node = 1; node <= file.nodeCount; ++node) {
      float temperature = 0.0f;
      const std::string& value = values[static_cast<std::size_t>(node)];
      auto where = [hour, node] { return "hour " + std::to_string(hour) + ", node " + std::to_string(node); };
      if (!ParseListReal(value, temperature)) in.Refuse(where() + ": a temperature was expected, found \"" + value + "\"");
      if (!platform::IsPlausibleMagnitude(temperature)) RefuseImplausibleMagnitude(temperature, value, in, where());
      if (temperature < kAbsoluteZeroF) {
        in.Refuse(where() + ": " + value + " deg F lies below absolute zero (-459.67 deg F)");
      }
      if (temperature < kColdestPavementF || temperature > kHottestPavementF) {
        in.Refuse(where() + ": " + value + " deg F; a pavement temperature lies between -150 and 300 deg F");
      }
      file.fahrenheit.push_back(temperature);
    }
  }
  return file;
}

CrackingCase LoadCrackingCase(const std::string& prefix) {
  const std::string dataPath = prefix + "DATA.IN";
  CrackingCase crackingCase;
  crackingCase.input = ReadCrackingInput(dataPath);
  const CrackingInput& input = crackingCase.input;

  // Two streams on one file would lose data: an output may not be an input,
  // the other output or another file of the model stage.
  const std::vector<std::string> taken = {"DATA.IN", "COMPLY.IN", input.temperatureFileName,
                                          "MODULUS.OUT", "KRESTAL~ERROR.LOG",
                                          "VersionKrestal.txt", "MASTER~WARNING.LOG"};
  auto refuseName = [&dataPath](const std::string& name, const std::string& role) {
    throw platform::RunError(platform::ErrorKind::InputRefused, dataPath, 0,
                             "the " + role + " name '" + name + "' is already the name of an input or another output");
  };
  for (const std::string& name : taken) {
    if (platform::NativePath(input.crackOutputName) == platform::NativePath(name)) {
      refuseName(input.crackOutputName, "cracking output");
    }
    if (platform::NativePath(input.strainOutputName) == platform::NativePath(name)) {
      refuseName(input.strainOutputName, "unrelaxed-strain output");
    }
  }
  if (platform::NativePath(input.crackOutputName) == platform::NativePath(input.strainOutputName)) {
    refuseName(input.strainOutputName, "unrelaxed-strain output");
  }
  crackingCase.temperatures = ReadHourlyTemperatures(prefix + input.temperatureFileName);
  return crackingCase;
}

// ------------------------------------------------------------ shift factor --

float ATLINEAR(float temperature, const RelaxationModulus& table) {
  const int count = table.shiftPointCount;
  int upper = count - 1;  // above the last point the last segment is extended
  for (int i = 1; i < count; ++i) {
    if (table.shiftTemperature[static_cast<std::size_t>(i)] >= temperature) {
      upper = i;
      break;
    }
  }
  const std::size_t hi = static_cast<std::size_t>(upper);
  const std::size_t lo = hi - 1;
  const float lnLow = std::log(table.shiftFactor[lo]);
  const float lnHigh = std::log(table.shiftFactor[hi]);
  const float fraction = (temperature - table.shiftTemperature[lo]) /
                         (table.shiftTemperature[hi] - table.shiftTemperature[lo]);
  return std::exp(lnLow + (lnHigh - lnLow) * fraction);
}

float SHIFT(float t0, float t1, float T0, float T1, const RelaxationModulus& table) {
  static constexpr float kAbscissa[3] = {0.23861919f, 0.66120940f, 0.93246949f};
  static constexpr float kWeight[3] = {0.46791393f, 0.36076158f, 0.17132449f};
  const float half = (t1 - t0) / 2.0f;
  const float middle = (t0 + t1) / 2.0f;
  const float span = t1 - t0;
  float sum = 0.0f;
  for (int g = 0; g < 3; ++g) {
    for (float side : {-1.0f, 1.0f}) {
      const float t = middle + side * half * kAbscissa[g];
      const float T = T0 + (T1 - T0) * ((t - t0) / span);
      sum += kWeight[g] / ATLINEAR(T, table);
    }
  }
  return half * sum;
}

// ------------------------------------------------------------ normal tail --

double QNRMLM(double x) {
  // Mills ratio R = 1/(x + 1/(x + 2/(x + 3/(x + ...)))) by the forward
  // recurrences of the convergents A_n / B_n.
  double aBefore = 1.0, a = 0.0;  // A_(n-2), A_(n-1)
  double bBefore = 0.0, b = 1.0;  // B_(n-2), B_(n-1)
  double previous = 0.0;
  double ratio = 0.0;
  for (int n = 1; n <= 100000; ++n) {
    const double numerator = n == 1 ? 1.0 : static_cast<double>(n - 1);
    const double aNext = x * a + numerator * aBefore;
    const double bNext = x * b + numerator * bBefore;
    aBefore = a;
    a = aNext;
    bBefore = b;
    b = bNext;
    if (std::fabs(b) >= 1.0e100 || std::fabs(b) <= 1.0e-100) {
      aBefore /= b;
      a /= b;
      bBefore /= b;
      b = 1.0;
    }
    ratio = a / b;
    if (n > 1 && std::fabs(ratio - previous) <= 1.0e-15 * std::fabs(ratio)) break;
    previous = ratio;
  }
  return ratio * std::exp(-x * x / 2.0) * kInvSqrtTwoPi;
}

double QNRM2L(double x) {
  // phi(x)/x (1 - 1/x^2 + 3/x^4 - 15/x^6 + ...), cut where the terms are
  // negligible or start to grow.
  const double inverseSquare = 1.0 / (x * x);
  double sum = 1.0;
  double term = 1.0;
  for (int j = 1; j <= 1000; ++j) {
    const double next = -term * static_cast<double>(2 * j - 1) * inverseSquare;
    if (std::fabs(next) / (sum * sum) <= 1.0e-16) break;
    sum += next;
    const double following = -next * static_cast<double>(2 * j + 1) * inverseSquare;
    if (std::fabs(following) > std::fabs(next)) break;
    term = next;
  }
  return std::exp(-x * x / 2.0) * kInvSqrtTwoPi / x * sum;
}

double QNRML2(double x) {
  const double magnitude = std::fabs(x);
  double upper = 0.0;
  if (magnitude == 0.0) {
    return 0.5;
  } else if (magnitude <= 2.0) {
    // 0.5 - integral of the density from 0 to |x|, by its Taylor series.
    const double square = magnitude * magnitude;
    double power = magnitude;  // |x|^(2j+1) / (2^j j!)
    double sum = 0.0;
    for (int j = 0; j <= 1000; ++j) {
      if (j > 0) power *= square / (2.0 * j);
      const double term = (j % 2 == 0 ? power : -power) / (2.0 * j + 1.0);
      sum += term;
      if (std::fabs(term) <= 1.0e-16 * std::fabs(sum)) break;
    }
    upper = 0.5 - kInvSqrtTwoPi * sum;
  } else if (magnitude < 20.0) {
    upper = QNRMLM(magnitude);
  } else {
    upper = QNRM2L(magnitude);
  }
  return x < 0.0 ? 1.0 - upper : upper;
}

// ---------------------------------------------------------- thermal stress --

void TSTRESS(const HourlyTemperatures& temperatures, int hours,
             const RelaxationModulus& relaxationHours, float alphaPerC, ThermalStressState& state,
             StressTable& table, std::string& strainText) {
  const int nodes = temperatures.nodeCount;
  const int terms = relaxationHours.termCount;
  for (int hour = 1; hour <= hours; ++hour) {
    float unrelaxed[2] = {0.0f, 0.0f};
    for (int node = 1; node <= nodes; ++node) {
      const std::size_t k = static_cast<std::size_t>(node) - 1;
      const float T = (temperatures.At(hour, node) - 32.0f) * kFahrenheitStep;
      const float Tprevious = state.previousCelsius[k];
      state.previousCelsius[k] = T;
      const float strainIncrement = -alphaPerC * (T - Tprevious);
      const float reducedStep = SHIFT(static_cast<float>(hour - 1) * kTimeStepHours,
                                      static_cast<float>(hour) * kTimeStepHours, Tprevious, T,
                                      relaxationHours);
      float stress = 0.0f;
      for (int i = 0; i < terms; ++i) {
        const std::size_t term = static_cast<std::size_t>(i);
        const float x = reducedStep / relaxationHours.relaxationTime[term];
        const float decay = std::exp(-x);
        // (1 - e^-x) / x without cancellation, 1 in the limit x -> 0.
        const float response = x > 0.0f ? -std::expm1(-x) / x : 1.0f;
        float& sigma = state.termStress[k][term];
        sigma = relaxationHours.modulus[term] * response * strainIncrement + decay * sigma;
        stress += sigma;
      }
      if (node != 2) table.At(hour, node == 1 ? 1 : node - 1) = stress;
      if (node <= 2) {
        const float shiftFactor = ATLINEAR(T, relaxationHours);
        float oneHourModulus = 0.0f;
        for (int i = 0; i < terms; ++i) {
          const std::size_t term = static_cast<std::size_t>(i);
          oneHourModulus += relaxationHours.modulus[term] *
                            std::exp(-(1.0f / relaxationHours.relaxationTime[term]) / shiftFactor);
        }
        oneHourModulus = std::max(oneHourModulus, kMinimumOneHourModulus);
        unrelaxed[node - 1] = stress / oneHourModulus * 1.0e6f;
      }
    }
    strainText += " " + LabelField(temperatures.labels[static_cast<std::size_t>(hour) - 1]) +
                  platform::FormatX(7) + I5(unrelaxed[0]) + platform::FormatX(8) + I5(unrelaxed[1]) +
                  "\n";
  }
}

// ------------------------------------------------------------ crack growth --

CrackLaw MakeCrackLaw(float thickness, float tensileStrength, float growthFactor, float m,
                      int periodDays) {
  CrackLaw law;
  law.thickness = thickness;
  law.tensileStrength = tensileStrength;
  law.growthFactor = growthFactor;
  law.periodDays = periodDays;
  law.parisExponent = 0.8f * (1.0f + 1.0f / m);
  law.parisCoefficient = std::pow(
      10.0f, 4.389f - 2.52f * std::log10(10000.0f * tensileStrength * law.parisExponent * 4.7541027e-5f));
  const float stage = thickness - 0.5f;
  law.boundary[0] = 0.0f;
  law.boundary[1] = 0.5f;
  law.boundary[2] = 0.5f + stage / 6.0f;
  law.boundary[3] = law.boundary[2] + stage / 3.0f;
  law.boundary[4] = thickness;
  return law;
}

float CrackAmount(float depth, float thickness) {
  if (!(depth > 0.0f)) return 0.0f;
  const float x = std::log10(thickness / depth) / kDepthSpread;
  if (x >= 12.0f) return 0.0f;
  return static_cast<float>(static_cast<double>(kMaxAmount) * QNRML2(static_cast<double>(x)));
}

namespace {

float TipStress(const StressTable& table, int hour, int column, float depth) {
  if (hour > table.rows) return 0.0f;  // hours past the end of the pass
  const float upper = table.At(hour, column);
  const float lower = table.At(hour, column + 1);
  const float top = StressTable::Depth(column);
  const float bottom = StressTable::Depth(column + 1);
  return upper + (lower - upper) * (depth - top) / (bottom - top);
}

}  // namespace

bool AdvanceCrack(const StressTable& table, int days, const CrackLaw& law, CrackState& state,
                  std::string& crackText) {
  for (int day = 1; day <= days; ++day) {
    const int offset = 24 * (day - 1);
    float& C = state.depth;
    float next = law.boundary[4];
    for (int b = 1; b <= 3; ++b) {
      if (C < law.boundary[static_cast<std::size_t>(b)]) {
        next = law.boundary[static_cast<std::size_t>(b)];
        break;
      }
    }
    // The stress interval that holds the tip; past the deepest column the
    // interval of the day before stays in use.
    for (int j = 1; j <= table.columns - 1; ++j) {
      if (StressTable::Depth(j) <= C && C < StressTable::Depth(j + 1)) {
        state.tipColumn = j;
        break;
      }
    }
    float sMin = 1.0e6f;
    for (int hour = offset + kMinWindowFirst; hour <= offset + kMinWindowLast; ++hour) {
      sMin = std::min(sMin, TipStress(table, hour, state.tipColumn, C));
    }
    float sMax = -1.0e6f;
    for (int hour = offset + kMaxWindowFirst; hour <= offset + kMaxWindowLast; ++hour) {
      sMax = std::max(sMax, TipStress(table, hour, state.tipColumn, C));
    }
    if (sMax < law.tensileStrength) {
      sMax = std::max(sMax, 0.0f);
      sMin = std::max(sMin, 0.0f);
      const float geometry = kK1 + kK2 * std::pow(C, kIntensityExponent);
      const float kMax = (sMax / 10.0f) * geometry;
      const float kMin = (sMin / 10.0f) * geometry;
      const float deltaK = law.growthFactor * (kMax - kMin);
      const double kA = static_cast<double>(law.growthFactor) * static_cast<double>(law.parisCoefficient);
      float growth = static_cast<float>(
          kA * std::pow(0.03475 * static_cast<double>(deltaK), static_cast<double>(law.parisExponent)) / 25.4);
      if (growth < kGrowthFloor) growth = 0.0f;
      if (growth > next - C) {
        C = next;
      } else {
        C += growth;
      }
    } else {
      C = next;
    }
    state.amount = CrackAmount(C, law.thickness);
    ++state.dayCount;
    if (C >= law.thickness || state.dayCount == law.periodDays) {
      crackText += platform::ListDirected(static_cast<float>(state.dayCount) / kMeanDaysPerMonth, C,
                                          state.amount) + "\n";
      state.finished = true;
      return true;
    }
    if (static_cast<float>(state.monthCount + 1) * kMeanDaysPerMonth <
        static_cast<float>(state.dayCount)) {
      ++state.monthCount;
      crackText += platform::ListDirected(state.monthCount, C, state.amount) + "\n";
    }
  }
  return false;
}

// ----------------------------------------------------------------- driver --

platform::ResultFailures RunCracking(const std::string& prefix, const CrackingCase& crackingCase,
                                     const RelaxationModulus& relaxation) {
  const CrackingInput& input = crackingCase.input;
  const HourlyTemperatures& temperatures = crackingCase.temperatures;

  RelaxationModulus relaxationHours = relaxation;
  for (int i = 0; i < relaxationHours.termCount; ++i) {
    relaxationHours.relaxationTime[static_cast<std::size_t>(i)] /= 3600.0f;
  }
  const float alphaPerC = input.contractionPerF * 9.0f / 5.0f;
  const CrackLaw law = MakeCrackLaw(input.thickness, input.tensileStrength, input.growthFactor,
                                    relaxation.powerLawExponent, input.periodDays);

  std::string strainText = platform::ListDirected("Date           UNRELAXSTRN-0", "\"",
                                                  "  UNRELAXSTRN-0.5", "\"") + "\n" +
                           platform::ListDirected("yyyy/mm/dd/hh  micro in/in     micro in/in") + "\n";
  std::string crackText = platform::ListDirected(0, 0, 0) + "\n";

  const int hoursInFile = temperatures.hours();
  const int daysInFile = hoursInFile / 24;
  const long long periodHours = 24LL * input.periodDays;
  const int hoursPerPass = static_cast<int>(std::min<long long>(periodHours, hoursInFile));

  // The records go to the files pass by pass: the run holds one pass of
  // the temperature file, whatever the period.
  platform::ResultFile strainFile(prefix + input.strainOutputName);
  platform::ResultFile crackFile(prefix + input.crackOutputName);
  ThermalStressState state;
  StressTable table(hoursInFile + kNightWindowOverrun, temperatures.nodeCount - 1);
  CrackState crack;
  // Each pass reads the file from its first hour and carries the stress
  // state over; passes go on until the final crack record is written.
  while (!crack.finished) {
    TSTRESS(temperatures, hoursPerPass, relaxationHours, alphaPerC, state, table, strainText);
    AdvanceCrack(table, daysInFile, law, crack, crackText);
    strainFile << strainText;
    crackFile << crackText;
    strainText.clear();
    crackText.clear();
  }
  platform::ResultFailures failures;
  for (platform::ResultFile* file : {&strainFile, &crackFile}) {
    file->Commit();
    if (auto failure = file->failure()) failures.push_back(std::move(*failure));
  }
  return failures;
}

platform::ResultFailures CRACKING(const std::string& folder, const RelaxationModulus& relaxation) {
  const std::string prefix = FolderPrefix(folder);
  return RunCracking(prefix, LoadCrackingCase(prefix), relaxation);
}

}  // namespace master
