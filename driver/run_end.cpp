/*
 * Averages each month's fatigue damage over the lateral wheel wander offsets and adds each depth's
 * existing damage, then writes the fixed notes appended to the strain files and the damage-depth
 * table. AverageMonthOverWander empties the month's history cells and refills them from a copy, so
 * it must run once, after the month's damage is accumulated. The note writers print unit-dependent
 * text (unit system 1 inches, else cm).
 */
#include "driver/run_end.h"

#include "driver/wander.h"
#include "models/fatigue.h"

namespace velmo {

void AverageMonthOverWander(MonthlyAccumulators& acc, int month, int nDamageDepths,
                            const double* existingDamageOfDepth, const EvalPointSet& points,
                            const WanderSetting& wander) {
  const int locations = wander.pointsPerPosition;
  // Each offset weighs 1/(steps+1): with 20 steps the 21 lookups form a plain mean at 1/21 each;
  // without wander (steps 0) the share is 1 and the single lookup is the value itself.
  const double share = 1.0 / (wander.steps + 1);
  for (int j = 0; j < nDamageDepths; ++j) {
    double current[kLocationSlots] = {};
    // The unaveraged values are copied out and the cells zeroed, so every offset reads the month's
    // own damages while the sums build up in the cells.
    for (int l = 0; l < locations; ++l) {
      current[l] = acc.fatigueDamageHistory[j][l][month];
      acc.fatigueDamageHistory[j][l][month] = 0.0;
    }
    for (int w = 0; w <= wander.steps; ++w) {
      const double offset = wander.offsets[w] * wander.stdDev;
      for (int l = 0; l < locations; ++l) {
        const auto value =
            WanderLookup(current, l, offset, points, wander.trafficMode, locations);
        // Near the largest double, a lookup between two damages or the sum
        // of their shares can round past it: the sum stays the largest.
        double& average = acc.fatigueDamageHistory[j][l][month];
        // An offset with no value adds nothing, which counts that offset as zero damage.
        if (value) average = SumOfDamages(average, *value * share);
      }
    }
  }
  // Existing damage is added after the averaging, once per location, so the share does not scale
  // it.
  for (int j = 0; j < nDamageDepths; ++j) {
    for (int l = 0; l < locations; ++l) {
      double& total = acc.fatigueDamageHistory[j][l][month];
      total = SumOfDamages(total, existingDamageOfDepth[j]);
    }
  }
}

namespace {

void Put(std::FILE* f, const char* text) { std::fputs(text, f); }

// Shared by both strain files; only the unit word differs.
void WriteLoadLocationNotes(std::FILE* f, int unitSystem) {
  if (unitSystem == 1) {
    Put(f, "Load loc = lateral deviation of tire's loads (inches)\n");
    Put(f, "Load location 1 = 0 in\n");
    Put(f, "Load location 2*i = STD*Normsinv((2*i-1)/42) in\n");
    Put(f, "Load location 2*i+1 = -(Load location 2*i) in\n");
    Put(f, "STD = traffic wander standard deviation (in)\n");
  } else {
    Put(f, "Load loc = lateral deviation of tire's loads (cm)\n");
    Put(f, "Load location 1 = 0 cm\n");
    Put(f, "Load location 2*i = STD*Normsinv((2*i-1)/42) cm\n");
    Put(f, "Load location 2*i+1 = -(Load location 2*i) cm\n");
    Put(f, "STD = traffic wander standard deviation (cm)\n");
  }
  Put(f, "i = 1,2,...,10\n");
}

}  // namespace

void WriteTensileStrainNotes(std::FILE* f, int unitSystem, int trafficMode) {
  // A null file means that strain output is off; nothing is written.
  if (f == nullptr) return;
  Put(f, "Notes:\n");
  Put(f, "1.\n");
  WriteLoadLocationNotes(f, unitSystem);
  Put(f, "2.\n");
  Put(f, "Analysis loc = analysis locations for damage calculation:\n");
  // Mode 0 gives locations relative to the tires; any other mode lists 13 fixed positions 8 in
  // apart, from -48 to 48 in.
  if (trafficMode == 0) {
    // Locations beyond the dual set lie 4, 8, 16, 24 and 32 in outside the
    // outer tire edge.
    const bool inches = unitSystem == 1;
    const char* unit = inches ? "in" : "cm";
    // The cm strings are the inch distances times 2.54, to one decimal: 4 in gives 10.2 cm.
    static const char* const kOuterInches[5] = {"4", "8", "16", "24", "32"};
    static const char* const kOuterCm[5] = {"10.2", "20.3", "40.6", "61.0", "81.3"};
    std::fprintf(f, "Analysis location 1 = 0 %s\n", unit);
    std::fprintf(f, "Analysis location 2 = (Tsp/2-Trad)/2 %s\n", unit);
    std::fprintf(f, "Analysis location 3 = (Tsp/2-Trad) %s\n", unit);
    std::fprintf(f, "Analysis location 4 = (Tsp/2) %s\n", unit);
    std::fprintf(f, "Analysis location 5 = (Tsp/2)+Trad %s\n", unit);
    for (int i = 0; i < 5; ++i) {
      std::fprintf(f, "Analysis location %d = (Tsp/2)+Trad + %s %s\n", 6 + i,
                   inches ? kOuterInches[i] : kOuterCm[i], unit);
    }
    std::fprintf(f, "Tsp = tire spacing (%s)\n", unit);
    std::fprintf(f, "Trad = tire contact radius (%s)\n", unit);
  } else {
    static const int kInches[13] = {-48, -40, -32, -24, -16, -8, 0, 8, 16, 24, 32, 40, 48};
    static const int kCm[13] = {-122, -102, -81, -61, -41, -20, 0, 20, 41, 61, 81, 102, 122};
    for (int i = 0; i < 13; ++i) {
      if (unitSystem == 1) {
        std::fprintf(f, "Analysis location %d = %d in\n", i + 1, kInches[i]);
      } else {
        std::fprintf(f, "Analysis location %d = %d cm\n", i + 1, kCm[i]);
      }
    }
  }
}

void WriteVerticalStrainNotes(std::FILE* f, int unitSystem) {
  if (f == nullptr) return;
  Put(f, "Notes:\n");
  WriteLoadLocationNotes(f, unitSystem);
}

std::optional<platform::ResultFailure> WriteFatigueInfo(const std::string& path, int nDamageDepths,
                                                        const int* layerOfDepth,
                                                        const int* layerTypeOfLayer) {
  platform::ResultFile out(path);
  out << nDamageDepths << '\n';
  for (int j = 0; j < nDamageDepths; ++j) {
    // Layer numbers index layerTypeOfLayer directly, so it needs an entry for every input layer
    // named.
    out << layerOfDepth[j] << '\t' << layerTypeOfLayer[layerOfDepth[j]] << '\n';
  }
  // failure() is read after Commit, so the returned value covers the finished write.
  out.Commit();
  return out.failure();
}

}  // namespace velmo
