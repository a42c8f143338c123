/*
 * Reads the traffic of both modes into the summary, counts, wheel layout and evaluation points
 * that SetUpTraffic consumes. ReadProcessedTraffic reads a general file and one file per axle
 * type, each named from the project stem set by SetFileNames, so SetFileNames must come first.
 * ReadTrafficFile reads a single load-group file with its own tires, positions and growth rate.
 * Both readers refuse out-of-order, out-of-range or inconsistent values with file and line.
 */
#include "driver/traffic_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "driver/comma_lines.h"
#include "driver/input_bounds.h"
#include "platform/fields.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"
#include "records/physical_constants.h"
#include "response/wheel_layout.h"

namespace velmo {

// The tridem and quad axles share one load table, and any type other than single or tandem falls
// through to it.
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
  // The stem is cut at the first ".qrn". Slot 0 names the general file, and slot t + 1 names the
  // file of axle type t.
  const std::string stem = platform::CutAtFirstQrn(projectPath);
  names_[0] = stem + "_GeneralOutput.csv";
  names_[1] = stem + "_SingleAxleOutput.csv";
  names_[2] = stem + "_TandemAxleOutput.csv";
  names_[3] = stem + "_TridemAxleOutput.csv";
  names_[4] = stem + "_QuadAxleOutput.csv";
}

namespace {

// Row j of an axle file (0 = the first month) carries its month number j + 1
// and its calendar month, each the month after the row above: a repeated or
// missing row would shift every later month onto the wrong traffic.
void CheckMonthRow(const CommaLines& in, int j, int& calendarMonth) {
  const int number = in.Int(0, "the month number");
  if (number != j + 1) {
    in.RefuseField(0, "month number " + std::to_string(number) + " where month " +
                          std::to_string(j + 1) + " belongs; the rows run 1, 2, 3, ... one per "
                          "month, so a row above is repeated or missing");
  }
  const int month = in.Int(1, "the calendar month");
  // This is the calendar month that follows the previous row: 3 gives 4, and 12 wraps to 1.
  const int expected = calendarMonth % 12 + 1;
  if (month < 1 || month > 12) {
    in.RefuseField(1, "calendar month " + std::to_string(month) + " is outside 1..12");
  }
  // The first row starts from calendarMonth 0, so it is only range-checked and may begin in any
  // month.
  if (j > 0 && month != expected) {
    in.RefuseField(1, "calendar month " + std::to_string(month) + " follows month " +
                          std::to_string(calendarMonth) + " of the row above; month " +
                          std::to_string(expected) + " belongs here (a row above is repeated "
                          "or missing)");
  }
  calendarMonth = month;
}

}  // namespace

void Traffic_Input::ReadProcessedTraffic() {
  TrafficSummary& s = summary;
  for (int t = 0; t < kAxleTypes; ++t) {
    // The per-type constants and the presence flags are reset on every read, so presence reflects
    // only this read's files.
    s.binCount[t] = kBinCount[t];
    s.tireCount[t] = kTireCount[t];
    s.axleCount[t] = kAxleCount[t];
    s.axlePresent[t] = 0;
  }

  {
    CommaLines in(names_[0]);
    // The raw fields are kept so the refusal can quote the design life exactly as written.
    const auto& a = in.Next(10, "the general traffic line (ten values)");
    s.leadValue = in.Int(0, "the lead value");
    s.designLife = in.Number(1, "the design life");
    for (int i = 0; i < 3; ++i) s.generalValues[i] = in.Number(2 + i, "a traffic value");
    s.tirePressure = in.Number(5, "the tire pressure");
    s.dualSpacing = in.Number(6, "the dual spacing");
    s.tandemSpacing = in.Number(7, "the tandem axle spacing");
    s.tridemSpacing = in.Number(8, "the tridem axle spacing");
    s.quadSpacing = in.Number(9, "the quad axle spacing");
    CheckBound(Bound::TirePressure, s.tirePressure, in.name(), in.lineNumber(),
               "field 6: the tire pressure");
    const std::pair<double, const char*> spacings[4] = {
        {s.dualSpacing, "field 7: the dual spacing"},
        {s.tandemSpacing, "field 8: the tandem axle spacing"},
        {s.tridemSpacing, "field 9: the tridem axle spacing"},
        {s.quadSpacing, "field 10: the quad axle spacing"}};
    for (const auto& [value, what] : spacings) {
      CheckBound(Bound::Spacing, value, in.name(), in.lineNumber(), what);
    }
    // Years become whole months by truncation: 20.5 years gives 246. A NaN design life fails the
    // comparison and is refused.
    const double months = std::trunc(s.designLife * 12.0);
    if (!(months >= 1.0 && months <= kMaxTrafficMonths)) {
      in.Refuse("design life " + a[1] + " years gives " + std::to_string(static_cast<long long>(
                                                                 std::isfinite(months) ? months : 0)) +
                " months; 1 to " + std::to_string(kMaxTrafficMonths) + " months are analysed");
    }
    in.Next(5, "the second general traffic line (five values)");
    s.wanderStdDev = in.Number(4, "the wander standard deviation");
    CheckBound(Bound::WanderStdDev, s.wanderStdDev, in.name(), in.lineNumber(),
               "field 5: the wander standard deviation");
    // From here on designLife holds months, not years. SetUpTraffic relies on this.
    s.designLife = months;
  }
  const int monthRows = static_cast<int>(s.designLife);

  for (int t = 0; t < kAxleTypes; ++t) {
    CommaLines in(names_[1 + t]);
    const int bins = s.binCount[t];
    const std::string what = "a month row (number, month and " + std::to_string(bins) +
                             " daily axle counts)";
    // The calendar month starts at 0, so CheckMonthRow accepts any first month.
    int calendarMonth = 0;
    for (int j = 0; j < monthRows; ++j) {
      const auto& f = in.Next(2 + bins, what.c_str());
      CheckMonthRow(in, j, calendarMonth);
      for (int b = 0; b < bins; ++b) {
        const double daily = in.Number(2 + b, "a daily axle count");
        if (daily < 0.0) {
          in.RefuseField(2 + b, "negative axle count " + f[2 + b] + " in load bin " +
                                    std::to_string(b + 1));
        }
        // Daily counts become monthly counts.
        axleLoadCounts[t][j][b] = daily * kTrafficDaysPerMonth;
        // A type counts as present if any bin of any month carries a positive count.
        if (axleLoadCounts[t][j][b] > 0.0) s.axlePresent[t] = 1;
      }
    }
  }

  // The tires of every axle group carry the reference load at the file's
  // pressure. The spacing of a group that carries traffic must keep its
  // axles' tires apart. The tandem spacing also shapes the loading time of
  // every axle type: without tandem traffic it may be 0 (the loading time of
  // a single axle), never a spacing at which the tires would overlap.
  const double contactRadius = std::sqrt(kReferenceTireLoad / s.tirePressure / kPi);
  const std::pair<double, const char*> groups[3] = {
      {s.tandemSpacing, "field 8: the tandem axle spacing"},
      {s.tridemSpacing, "field 9: the tridem axle spacing"},
      {s.quadSpacing, "field 10: the quad axle spacing"}};
  for (int t = TandemAxle; t <= QuadAxle; ++t) {
    const auto& [spacing, what] = groups[t - TandemAxle];
    // A nonzero tandem spacing is checked even without tandem traffic, because it shapes the
    // loading time of every axle type.
    const bool shapesLoadingTime = t == TandemAxle && spacing != 0.0;
    if (s.axlePresent[t] == 1 || shapesLoadingTime) {
      // The spacings come from the first line of the general file, so the refusal names that line.
      CheckAxleGap(names_[0], 1, what, spacing, contactRadius);
    }
  }

  for (int t = 0; t < kAxleTypes; ++t) {
    const double* kn = BinLoadsKn(t);
    // Bin loads are stored in lbf, converted from the kN tables.
    for (int b = 0; b < s.binCount[t]; ++b) s.binLoad[t][b] = kn[b] * kKnToLbf;
  }
  // The last type present wins; with no traffic at all it stays 0 and every
  // count is 0, so the analysis finds no damage.
  s.highestAxleType = 0;
  // The loop keeps the highest index that is present, since later types overwrite earlier ones.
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
  // Anything after the first token on the line is ignored, and a failed read surfaces right away.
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
  // The line number is taken before reading, so a refusal points at the date line itself.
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
  CheckDateFields(in.name(), line, text, which);
  // Runs of '/' are split. Field 1, the day, is never used.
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

// A length as a message writes it ("51.6", not "51.600000").
std::string Shortest(double value) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

[[noreturn]] void Refuse(const platform::TextReader& in, int line, const std::string& what) {
  platform::RefuseInput(in.name(), line, what);
}

}  // namespace

void Traffic_Input::ReadTrafficFile(const std::string& name) {
  platform::TextReader in;
  // The regular-file test comes first, so a folder is refused rather than opened.
  if (!platform::IsRegularFile(name) || !in.Open(name)) {
    platform::RefuseInput(name, 0, "traffic file cannot be opened (not a readable regular file)");
  }
  LimitMagnitudes(in);
  TrafficSummary& s = summary;
  // Mode 1 has a single axle type with a single load bin, and that type is always present.
  s.binCount[0] = 1;
  s.axlePresent[0] = 1;

  int line = in.line();
  const int layerValues = ValueThenSkip<int>(in);
  if (layerValues < 0 || layerValues > kMaxLoadGroupLayerValues) {
    Refuse(in, line, std::to_string(layerValues) + " layer loading frequencies; 0 to " +
                         std::to_string(kMaxLoadGroupLayerValues) + " are allowed");
  }
  // Frequencies are stored from index 1 upward and share one line. The SkipLine below discards the
  // rest of that line.
  for (int i = 1; i <= layerValues; ++i) {
    in.Read(s.layerLoadFrequency[i]);
    CheckBound(Bound::LoadingFrequency, s.layerLoadFrequency[i], in,
               "the loading frequency of layer " + std::to_string(i));
  }
  in.SkipLine();
  in.ThrowIfFailed();

  line = in.line();
  s.wanderStdDev = ValueThenSkip<double>(in);
  CheckBound(Bound::WanderStdDev, s.wanderStdDev, in.name(), line, "the wander standard deviation");
  const DateLine first = ReadDate(in, "first");
  const DateLine second = ReadDate(in, "second");
  // Only the first date fixes the traffic start. The second date only bounds the span.
  trafficStartMonth = first.month;
  trafficStartYear = first.year;

  line = in.line();
  const double firstCount = ValueThenSkip<double>(in);
  if (firstCount < 0.0) Refuse(in, line, "negative monthly count of the load group");
  trafficGrowth = ValueThenSkip<double>(in);
  // The line after the growth rate is skipped unread.
  in.SkipLine();
  line = in.line();
  s.tireLoad = ValueThenSkip<double>(in);
  CheckBound(Bound::TireLoad, s.tireLoad, in.name(), line, "the tire load");
  line = in.line();
  s.tirePressure = ValueThenSkip<double>(in);
  CheckBound(Bound::TirePressure, s.tirePressure, in.name(), line, "the tire pressure");
  line = in.line();
  s.contactRadius = ValueThenSkip<double>(in);
  CheckBound(Bound::ContactRadius, s.contactRadius, in.name(), line, "the contact radius");
  CheckTireContact(in.name(), line, s.tireLoad, s.tirePressure, s.contactRadius);

  const int tireLine = in.line();
  const int tires = ValueThenSkip<int>(in);
  if (tires < 1 || tires > kWheelSlots) {
    Refuse(in, tireLine, std::to_string(tires) + " tires; 1 to " + std::to_string(kWheelSlots) +
                         " are allowed");
  }
  s.tireCount[0] = tires;
  // Each tire gives x and y on its own line. Any failed read is caught after the loop.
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
  line = in.line();
  // All 13 lateral locations are read in sequence. The refusal below names the line where they
  // begin.
  for (double& x : locationX) in.Read(x);
  in.ThrowIfFailed();
  // The wander lookup of this mode interpolates by the signed position
  // between neighbouring locations: they must run across the lane in order.
  for (int i = 1; i < kLoadGroupPointsPerPosition; ++i) {
    if (!(locationX[i] > locationX[i - 1])) {
      Refuse(in, line, "the 13 lateral analysis locations must increase strictly; location " +
                           std::to_string(i + 1) + " does not lie beyond location " +
                           std::to_string(i));
    }
  }

  // The count is inclusive of both months: 01/2020 to 12/2020 gives 0 + 11 + 1 = 12.
  const int months = 12 * (second.year - first.year) + (second.month - first.month) + 1;
  if (months < 1 || months > kMaxTrafficMonths) {
    Refuse(in, second.line, "the dates span " + std::to_string(months) + " months; 1 to " +
                      std::to_string(kMaxTrafficMonths) + " are analysed");
  }
  trafficMonths = static_cast<float>(months);

  evalPointSet.nPositions = positions;
  // Points run position by position. Point 13k + i lies at (locationX[i], positionY[k]).
  evalPointSet.nPoints = kLoadGroupPointsPerPosition * positions;
  for (int k = 0; k < positions; ++k) {
    for (int i = 0; i < kLoadGroupPointsPerPosition; ++i) {
      evalPointSet.x[kLoadGroupPointsPerPosition * k + i] = locationX[i];
      evalPointSet.y[kLoadGroupPointsPerPosition * k + i] = positionY[k];
    }
  }

  // The group load is the sum over all tires: for example, 4 tires × 4500 lbf = 18000 lbf.
  s.binLoad[0][0] = tires * s.tireLoad;
  s.contactArea = s.tireLoad / s.tirePressure;

  // The count grows once per 12 months.
  for (int j = 0; j < kMaxTrafficMonths; ++j) {
    // The integer division j / 12 holds the factor for twelve months at a time. Months 0–11 take
    // 1, and with 2 % growth month 25 takes 1.02² = 1.0404. Every slot is filled, whatever the
    // date span.
    axleLoadCounts[0][j][0] = firstCount * std::pow(1.0 + trafficGrowth / 100.0, j / 12);
  }

  // Axle positions: the distinct tire y values, sorted ascending.
  double axleY[kWheelSlots] = {};
  int axles = 0;
  for (int k = 0; k < tires; ++k) {
    const double y = wheelLayout.block[0].y[k];
    bool seen = false;
    // Tire y values are compared exactly, so tires on one axle must share an identical y.
    for (int a = 0; a < axles; ++a) seen = seen || axleY[a] == y;
    if (!seen) axleY[axles++] = y;
  }
  // The array cannot overflow, because axles never exceed tires and tires never exceed
  // kWheelSlots. The limit is enforced after collecting.
  if (axles > kMaxLoadGroupAxles) {
    Refuse(in, tireLine, std::to_string(axles) + " axle positions (distinct tire y values); at most " +
                      std::to_string(kMaxLoadGroupAxles) + " are allowed");
  }
  // A selection sort puts the axle positions in ascending order, so neighbouring entries are
  // adjacent axles.
  for (int a = 0; a < axles; ++a) {
    int smallest = a;
    for (int b = a + 1; b < axles; ++b) {
      if (axleY[b] < axleY[smallest]) smallest = b;
    }
    std::swap(axleY[a], axleY[smallest]);
  }
  s.axleCount[0] = axles;
  // This mode has no tandem spacing. Only the largest gap reaches the set-up, as axleSpacing[0].
  s.tandemSpacing = 0.0;
  s.largestAxleGap = 0.0;
  // Each gap between neighbouring axles must keep their tires apart. For example, y = 0, 51.6 and
  // 103.2 gives two gaps of 51.6, so the largest gap is 51.6.
  for (int a = 1; a < axles; ++a) {
    CheckAxleGap(in.name(), tireLine,
                 "the distance between the axles at y = " + Shortest(axleY[a - 1]) + " and " +
                     Shortest(axleY[a]) + " in",
                 axleY[a] - axleY[a - 1], s.contactRadius);
    s.largestAxleGap = std::max(s.largestAxleGap, axleY[a] - axleY[a - 1]);
  }
}

}  // namespace velmo
