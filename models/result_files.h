// Monthly result files written at the end of a run:
// - <base>.fat: cumulative fatigue damage of every month at every damage
//   depth and analysis location (read back by the cracking report);
// - <base>.rut: permanent deformation of every input layer and the total, per
//   month and analysis location.
// Numbers: integers in decimal; reals in scientific notation with three
// digits after the point, left-adjusted, no field width. A line whose values
// are each followed by a tab ends with that tab. A file that cannot be
// created is not written and the run goes on. A damage too large to
// represent (the largest double) is printed as 1.797e+308, so it reads back.
#pragma once

#include <string>

#include "platform/result_file.h"
#include "records/accumulators.h"
#include "records/pavement_records.h"
#include "records/traffic_records.h"
#include "response/depths.h"

namespace velmo {

// The .fat text, to a stream (whose number format it sets).
void WriteMonthlyResults(std::ostream& out, int locationCount, DepthSet depths,
                         EvalPointSet points, int months, const MonthlyAccumulators& acc);
std::optional<platform::ResultFailure> WriteMonthlyResults(const std::string& path,
                                                           int locationCount, DepthSet depths,
                                                           EvalPointSet points, int months,
                                                           const MonthlyAccumulators& acc);

// The .rut text. Traffic mode 0 always writes 10 locations; mode 1 the count
// passed in; any other mode writes only the layer table.
void WritePermanentDeformation(std::ostream& out, PavementStructure structure, int trafficMode,
                               EvalPointSet points, int months, int locationCount,
                               const MonthlyAccumulators& acc);
std::optional<platform::ResultFailure> WritePermanentDeformation(
    const std::string& path, PavementStructure structure, int trafficMode, EvalPointSet points,
    int months, int locationCount, const MonthlyAccumulators& acc);

}  // namespace velmo
