#include "driver/traffic_input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "driver/comma_lines.h"
#include "platform/fields.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"
#include "response/wheel_layout.h"

namespace velmo {

Traffic_Input trafficInput;

const double* BinLoadsKn(int axleType) {
  switch (axleType) {
    case SingleAxle:
      return kSingleAxleBinLoadsKn;
    case TandemAxle:
      return kTandemAxleBinLoadsKn;
    default:
      return kTridemQuadBinLoadsKn;
  }
}

void Traffic_Input::SetFileNames(const std::string& projectPath) {
  const std::string stem = platform::CutAtFirstQrn(projectPath);
  names_[0] = stem + "_GeneralOutput.csv";
  names_[1] = stem + "_SingleAxleOutput.csv";
  names_[2] = stem + "_TandemAxleOutput.csv";
  names_[3] = stem + "_TridemAxleOutput.csv";
  names_[4] = stem + "_QuadAxleOutput.csv";
}

void Traffic_Input::ReadProcessedTraffic() {
  TrafficSummary& s = summary;
  for (int t = 0; t < kAxleTypes; ++t) {
    s.binCount[t] = kBinCount[t];
    s.tireCount[t] = kTireCount[t];
    s.axleCount[t] = kAxleCount[t];
    s.axlePresent[t] = 0;
  }

  {
    CommaLines in(names_[0]);
    const auto& a = in.Next(10, "the general traffic line (ten values)");
    s.leadValue = CommaLines::Int(a[0]);
    s.designLife = CommaLines::Number(a[1]);
    for (int i = 0; i < 3; ++i) s.generalValues[i] = CommaLines::Number(a[2 + i]);
    s.tirePressure = CommaLines::Number(a[5]);
    s.dualSpacing = CommaLines::Number(a[6]);
    s.tandemSpacing = CommaLines::Number(a[7]);
    s.tridemSpacing = CommaLines::Number(a[8]);
    s.quadSpacing = CommaLines::Number(a[9]);
    if (!(s.tirePressure > 0.0)) {
      in.Refuse("tire pressure " + a[5] + " psi; it must be above 0");
    }
    const double months = std::trunc(s.designLife * 12.0);
    if (!(months >= 1.0 && months <= kMaxTrafficMonths)) {
      in.Refuse("design life " + a[1] + " years gives " + std::to_string(static_cast<long long>(
                                                                 std::isfinite(months) ? months : 0)) +
                " months; 1 to " + std::to_string(kMaxTrafficMonths) + " months are analysed");
    }
    const auto& b = in.Next(5, "the second general traffic line (five values)");
    s.wanderStdDev = CommaLines::Number(b[4]);
    s.designLife = months;
  }
  const int monthRows = static_cast<int>(s.designLife);

  for (int t = 0; t < kAxleTypes; ++t) {
    CommaLines in(names_[1 + t]);
    const int bins = s.binCount[t];
    const std::string what = "a month row (number, month and " + std::to_string(bins) +
                             " daily axle counts)";
    for (int j = 0; j < monthRows; ++j) {
      const auto& f = in.Next(2 + bins, what.c_str());
      for (int b = 0; b < bins; ++b) {
        const double daily = CommaLines::Number(f[2 + b]);
        if (daily < 0.0) {
          in.Refuse("negative axle count " + f[2 + b] + " in load bin " + std::to_string(b + 1));
        }
        axleLoadCounts[t][j][b] = daily * kDaysPerMonth;
        if (axleLoadCounts[t][j][b] > 0.0) s.axlePresent[t] = 1;
      }
    }
  }

  for (int t = 0; t < kAxleTypes; ++t) {
    const double* kn = BinLoadsKn(t);
    for (int b = 0; b < s.binCount[t]; ++b) s.binLoad[t][b] = kn[b] * kKnToLbf;
  }
  // The last type present wins; with no traffic at all it stays 0 and every
  // count is 0, so the analysis finds no damage.
  s.highestAxleType = 0;
  for (int t = 0; t < kAxleTypes; ++t) {
    if (s.axlePresent[t] == 1) s.highestAxleType = t;
  }
}

namespace {

// Reads one token and discards the rest of its line.
template <class T>
T ValueThenSkip(platform::TextReader& in) {
  T value{};
  in.Read(value);
  in.SkipLine();
  in.ThrowIfFailed();
  return value;
}

struct DateLine {
  int month = 0;
  int year = 0;
  int line = 0;
};

// MM/DD/YYYY on a line of at most 19 characters; the day is dropped.
DateLine ReadDate(platform::TextReader& in, const char* which) {
  const int line = in.line();
  std::string text;
  if (!in.ReadLine(text)) {
    platform::RefuseInput(in.name(), line, std::string("unexpected end of file, the ") + which +
                                               " date was expected");
  }
  if (text.size() > 19) {
    platform::RefuseInput(in.name(), line, std::string("the ") + which +
                                               " date line is longer than 19 characters");
  }
  const auto f = platform::SplitRuns(text, '/');
  if (f.size() < 3) {
    platform::RefuseInput(in.name(), line,
                          std::string("the ") + which + " date \"" + text + "\" is not MM/DD/YYYY");
  }
  DateLine d;
  d.line = line;
  d.month = platform::LeadingInt(f[0]);
  d.year = platform::LeadingInt(f[2]);
  if (d.month < 1 || d.month > 12) {
    platform::RefuseInput(in.name(), line,
                          std::string("the ") + which + " date \"" + text + "\" has no month 1..12");
  }
  return d;
}

[[noreturn]] void Refuse(const platform::TextReader& in, int line, const std::string& what) {
  platform::RefuseInput(in.name(), line, what);
}

}  // namespace

void Traffic_Input::ReadTrafficFile(const std::string& name) {
  platform::TextReader in;
  if (!platform::IsRegularFile(name) || !in.Open(name)) {
    platform::RefuseInput(name, 0, "traffic file cannot be opened (not a readable regular file)");
  }
  TrafficSummary& s = summary;
  s.binCount[0] = 1;
  s.axlePresent[0] = 1;

  int line = in.line();
  const int layerValues = ValueThenSkip<int>(in);
  if (layerValues < 0 || layerValues > kMaxLoadGroupLayerValues) {
    Refuse(in, line, std::to_string(layerValues) + " layer loading frequencies; 0 to " +
                         std::to_string(kMaxLoadGroupLayerValues) + " are allowed");
  }
  for (int i = 1; i <= layerValues; ++i) in.Read(s.layerLoadFrequency[i]);
  in.SkipLine();
  in.ThrowIfFailed();

  s.wanderStdDev = ValueThenSkip<double>(in);
  const DateLine first = ReadDate(in, "first");
  const DateLine second = ReadDate(in, "second");
  trafficStartMonth = first.month;
  trafficStartYear = first.year;

  line = in.line();
  const double firstCount = ValueThenSkip<double>(in);
  if (firstCount < 0.0) Refuse(in, line, "negative monthly count of the load group");
  trafficGrowth = ValueThenSkip<double>(in);
  in.SkipLine();
  line = in.line();
  s.tireLoad = ValueThenSkip<double>(in);
  if (!(s.tireLoad > 0.0)) Refuse(in, line, "tire load must be above 0 lbf");
  line = in.line();
  s.tirePressure = ValueThenSkip<double>(in);
  if (!(s.tirePressure > 0.0)) Refuse(in, line, "tire pressure must be above 0 psi");
  s.contactRadius = ValueThenSkip<double>(in);

  const int tireLine = in.line();
  const int tires = ValueThenSkip<int>(in);
  if (tires < 1 || tires > kWheelSlots) {
    Refuse(in, tireLine, std::to_string(tires) + " tires; 1 to " + std::to_string(kWheelSlots) +
                         " are allowed");
  }
  s.tireCount[0] = tires;
  for (int k = 0; k < tires; ++k) {
    in.Read(wheelLayout.block[0].x[k]);
    in.Read(wheelLayout.block[0].y[k]);
    in.SkipLine();
  }
  in.ThrowIfFailed();

  line = in.line();
  const int positions = ValueThenSkip<int>(in);
  if (positions < 1 || positions > kMaxLoadGroupPositions) {
    Refuse(in, line, std::to_string(positions) + " evaluation positions; 1 to " +
                         std::to_string(kMaxLoadGroupPositions) + " are allowed");
  }
  double positionY[kMaxLoadGroupPositions] = {};
  for (int k = 0; k < positions; ++k) positionY[k] = ValueThenSkip<double>(in);
  double locationX[kLoadGroupPointsPerPosition] = {};
  for (double& x : locationX) in.Read(x);
  in.ThrowIfFailed();

  const int months = 12 * (second.year - first.year) + (second.month - first.month) + 1;
  if (months < 1 || months > kMaxTrafficMonths) {
    Refuse(in, second.line, "the dates span " + std::to_string(months) + " months; 1 to " +
                      std::to_string(kMaxTrafficMonths) + " are analysed");
  }
  trafficMonths = static_cast<float>(months);

  evalPointSet.nPositions = positions;
  evalPointSet.nPoints = kLoadGroupPointsPerPosition * positions;
  for (int k = 0; k < positions; ++k) {
    for (int i = 0; i < kLoadGroupPointsPerPosition; ++i) {
      evalPointSet.x[kLoadGroupPointsPerPosition * k + i] = locationX[i];
      evalPointSet.y[kLoadGroupPointsPerPosition * k + i] = positionY[k];
    }
  }

  s.binLoad[0][0] = tires * s.tireLoad;
  s.contactArea = s.tireLoad / s.tirePressure;

  // The count grows once per 12 months.
  for (int j = 0; j < kMaxTrafficMonths; ++j) {
    axleLoadCounts[0][j][0] = firstCount * std::pow(1.0 + trafficGrowth / 100.0, j / 12);
  }

  // Axle positions: the distinct tire y values, sorted ascending.
  double axleY[kWheelSlots] = {};
  int axles = 0;
  for (int k = 0; k < tires; ++k) {
    const double y = wheelLayout.block[0].y[k];
    bool seen = false;
    for (int a = 0; a < axles; ++a) seen = seen || axleY[a] == y;
    if (!seen) axleY[axles++] = y;
  }
  if (axles > kMaxLoadGroupAxles) {
    Refuse(in, tireLine, std::to_string(axles) + " axle positions (distinct tire y values); at most " +
                      std::to_string(kMaxLoadGroupAxles) + " are allowed");
  }
  for (int a = 0; a < axles; ++a) {
    int smallest = a;
    for (int b = a + 1; b < axles; ++b) {
      if (axleY[b] < axleY[smallest]) smallest = b;
    }
    std::swap(axleY[a], axleY[smallest]);
  }
  s.axleCount[0] = axles;
  s.tandemSpacing = 0.0;
  s.largestAxleGap = 0.0;
  for (int a = 1; a < axles; ++a) {
    s.largestAxleGap = std::max(s.largestAxleGap, axleY[a] - axleY[a - 1]);
  }
}

}  // namespace velmo
