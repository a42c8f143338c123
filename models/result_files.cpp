/*
 * Formats the end-of-run fatigue and permanent-deformation histories as tab-separated text. Each
 * stream writer sets the number format, writes a header (the damage depths or the layer table),
 * the analysis locations through WriteLocations and the month count, then one line per month from
 * 1 to months; index 0 of the history arrays is never read. The path overloads send the same text
 * into a platform::ResultFile, call Commit once writing is done, and return the failure the file
 * reports after that.
 */
#include "models/result_files.h"

#include <algorithm>

namespace velmo {

namespace {

// Scientific notation with precision 3 gives three digits after the point, so 0.01234 prints as
// 1.234e-02; the flags stay set on the caller's stream afterwards.
void SetNumberFormat(std::ostream& out) {
  out.setf(std::ios::scientific | std::ios::left);
  out.precision(3);
}

// The largest damage (a life too short to represent) is the largest double,
// 1.7977e308, which four digits round up to 1.798e+308, a number no reader
// can hold. It is printed as the largest four-digit number below it, which
// reads back as the saturated damage it stands for.
constexpr double kLargestPrintedDamage = 1.797e308;

// Values at or below the limit pass unchanged, and so does a NaN, because std::min returns its
// first argument when the comparison is false.
double PrintedDamage(double damage) { return std::min(damage, kLargestPrintedDamage); }

// Writes a count line, then one x, tab, y line per location, taken from points in index order
// 0..count-1.
void WriteLocations(std::ostream& out, int count, const EvalPointSet& points) {
  out << count << '\n';
  for (int s = 0; s < count; ++s) out << points.x[s] << '\t' << points.y[s] << '\n';
}

}  // namespace

void WriteMonthlyResults(std::ostream& out, int locationCount, DepthSet depths,
                         EvalPointSet points, int months, const MonthlyAccumulators& acc) {
  SetNumberFormat(out);
  const int D = depths.nDamageDepths;
  out << D << '\n';
  for (int d = 0; d < D; ++d) out << depths.damageDepths[d] << '\t';
  out << '\n';
  WriteLocations(out, locationCount, points);
  out << months << '\n';
  for (int m = 1; m <= months; ++m) {
    for (int s = 0; s < locationCount; ++s) {
      // The values run location by location with depth varying fastest: for 2 locations and 3
      // depths a month line reads s0d0 s0d1 s0d2 s1d0 s1d1 s1d2.
      for (int d = 0; d < D; ++d) out << PrintedDamage(acc.fatigueDamageHistory[d][s][m]) << '\t';
    }
    out << '\n';
  }
}

void WritePermanentDeformation(std::ostream& out, PavementStructure structure, int trafficMode,
                               EvalPointSet points, int months, int locationCount,
                               const MonthlyAccumulators& acc) {
  SetNumberFormat(out);
  const int N = structure.nInputLayers;
  out << N << '\t' << structure.nSublayers << '\n';
  for (int j = 1; j <= N; ++j) {
    out << j << '\t' << structure.layerType[j] << '\t' << structure.layerSublayerCount[j] << '\n';
  }
  // Modes other than 0 and 1 stop after the layer table, so such a file has no locations, months
  // or deformations.
  if (trafficMode != 0 && trafficMode != 1) return;
  const int L = trafficMode == 0 ? 10 : locationCount;
  WriteLocations(out, L, points);
  out << months << '\n';
  // Sublayers are numbered top down across all layers, so firstSublayer is a running offset: with
  // sublayer counts 3 and 2, layer 1 sums sublayers 0..2 and layer 2 sums 3..4.
  int firstSublayer = 0;
  for (int j = 1; j <= N; ++j) {
    const int count = structure.layerSublayerCount[j];
    out << j << '\n';
    for (int m = 1; m <= months; ++m) {
      for (int s = 0; s < L; ++s) {
        double sum = 0.0;
        // Sublayers at or past kDepthSlots have no stored history and add nothing to their layer's
        // sum.
        for (int k = firstSublayer; k < firstSublayer + count && k < kDepthSlots; ++k) {
          sum += acc.rutDepthHistory[k][s][m];
        }
        out << sum << '\t';
      }
      out << '\n';
    }
    firstSublayer += count;
  }
  // The total comes from its own history, not from the layer sums printed above it.
  out << "Total Permanent Deformation" << '\n';
  for (int m = 1; m <= months; ++m) {
    for (int s = 0; s < L; ++s) out << acc.totalRutHistory[s][m] << '\t';
    out << '\n';
  }
}

std::optional<platform::ResultFailure> WriteMonthlyResults(const std::string& path,
                                                           int locationCount, DepthSet depths,
                                                           EvalPointSet points, int months,
                                                           const MonthlyAccumulators& acc) {
  platform::ResultFile file(path);
  WriteMonthlyResults(file, locationCount, depths, points, months, acc);
  file.Commit();
  return file.failure();
}

std::optional<platform::ResultFailure> WritePermanentDeformation(
    const std::string& path, PavementStructure structure, int trafficMode, EvalPointSet points,
    int months, int locationCount, const MonthlyAccumulators& acc) {
  platform::ResultFile file(path);
  WritePermanentDeformation(file, structure, trafficMode, points, months, locationCount,
                            acc);
  file.Commit();
  return file.failure();
}

}  // namespace velmo
