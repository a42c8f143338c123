/*
 * Writes a step's strains to open report files: tensile and vertical strain rows per axle and load
 * location, wide forms with one row per axle, depth-by-point grids, percent rows and a per-month
 * axle table with totals. The strain tables write their column titles only at month 1, sub-period
 * 1, quintile 1 for the first axle, so calls for one file must come in step order for the titles
 * to lead. Rows are built as text in TableText, with fields that repeat formatted once and
 * appended, then written with one fwrite per axle. A null file makes each writer return without
 * output.
 */
#include "reports/strain_tables.h"

#include <string>
#include <vector>

#include "platform/printf_fields.h"

namespace velmo {

namespace {

// Factor from psi to MPa, applied to the printed modulus only when unitSystem is 0.
constexpr double kMpaPerPsi = 0.00689;
constexpr double kCmPerInch = 2.54;
// Together with kGridPoints, the layout of a grid's values: per axle a section of 13 points by 30
// depths, point-major, so point c at depth d sits at c * 30 + d.
constexpr int kGridDepths = 30;
constexpr int kGridPoints = 13;

// With unitSystem 0 the modulus prints in MPa, e.g. 500000 psi prints as 3445; any other system
// prints it unchanged.
double PrintedModulus(double modulus, int unitSystem) {
  return unitSystem == 0 ? modulus * kMpaPerPsi : modulus;
}

// Location columns go into the rows only for unit systems 0 and 1; for any other value the rows
// hold the step columns, modulus and strain alone, while the titles still name the location
// columns.
bool PrintsLocations(int unitSystem) { return unitSystem == 0 || unitSystem == 1; }

// Lengths print in centimetres for unitSystem 0, e.g. 12 in prints as 30.48, and in inches
// otherwise.
double PrintedLength(double inches, int unitSystem) {
  return unitSystem == 0 ? inches * kCmPerInch : inches;
}

// The rows of one step's table, built as text and written at once; the
// fields are those of the printf conversions named at each. A field that
// repeats from row to row is formatted once and appended as text.
class TableText {
 public:
  // Month, sub-period, quintile and axle number ("% 8.i\t" each).
  void StepColumns(int month, int subPeriod, int quintile, int axle) {
    for (int v : {month, subPeriod, quintile, axle}) Integer(v);
  }
  void Integer(int v) {  // "% 8.i\t"
    platform::AppendSpacedInteger(text_, v, 8);
    text_ += '\t';
  }
  void Scientific(double v) {  // "% 6.3e\t"
    platform::AppendSpacedScientific(text_, v, 6, 3);
    text_ += '\t';
  }
  void Location(double v) {  // "% 6.1f      \t"
    platform::AppendSpacedFixed(text_, v, 6, 1);
    // The fixed field is followed by six spaces before the tab, as in the conversion the comment
    // names.
    text_ += "      \t";
  }
  void Text(const std::string& text) { text_ += text; }
  void EndRow() { text_ += '\n'; }
  const std::string& str() const { return text_; }
  void WriteTo(std::FILE* f) const { std::fwrite(text_.data(), 1, text_.size(), f); }

 private:
  std::string text_;
};

// The location fields of load locations 0..last (wander offsets), each alone.
std::vector<std::string> LoadLocationFields(const double* wanderFactors, double wanderScale,
                                            int last, int unitSystem) {
  // One preformatted field per load location 0..last, indexed by w so each row can append its own;
  // the offset is factor times scale, e.g. factor 2 and scale 5 prints 10.0 in inches or 25.4 in
  // centimetres.
  std::vector<std::string> fields;
  for (int w = 0; w <= last; ++w) {
    TableText field;
    field.Location(PrintedLength(wanderFactors[w] * wanderScale, unitSystem));
    fields.push_back(field.str());
  }
  return fields;
}

// The step columns of axle `axle` and the modulus field: how each of its rows starts.
std::string RowStart(int month, int subPeriod, int quintile, int axle, double printedModulus) {
  TableText start;
  start.StepColumns(month, subPeriod, quintile, axle);
  start.Scientific(printedModulus);
  return start.str();
}

bool IsFirstStep(int month, int subPeriod, int quintile) {
  return month == 1 && subPeriod == 1 && quintile == 1;
}

void WriteStepTitles(std::FILE* f, const char* modulusTitle) {
  std::fprintf(f, "Month\t    ");
  std::fprintf(f, "SubMonth\t    ");
  std::fprintf(f, "SubSeason\t    ");
  std::fprintf(f, "Axle Number\t    ");
  std::fprintf(f, "%s", modulusTitle);
}

// Index of the smallest strain over the analysis locations, searched from
// 100.0 with a strict comparison so that the first location wins a tie.
int SmallestStrainLocation(const TensileStrainTable& strains, int axle, int w, int count,
                           double& smallest) {
  // Starting at 100.0 means that when no strain is below 100 the search returns index 0 with
  // smallest left at 100.
  smallest = 100.0;
  int where = 0;
  for (int i = 0; i < count; ++i) {
    if (strains[axle][i][w] < smallest) {
      smallest = strains[axle][i][w];
      where = i;
    }
  }
  return where;
}

// The distance labels always say "in" and print points.x unconverted, whatever the unit system.
void WriteGridHeader(std::FILE* f, int month, int subPeriod, int quintile, int axle,
                     const EvalPointSet& points, int pointCount) {
  std::fprintf(f, "\n");
  std::fprintf(f, "Month     #: %2d \n", month);
  std::fprintf(f, "SubMonth  #: %2d \n", subPeriod);
  std::fprintf(f, "SubSeason #: %2d \n", quintile);
  std::fprintf(f, "Axle      #: %2d \n", axle);
  std::fprintf(f, "Depth / HorDist\t");
  for (int c = 0; c < pointCount; ++c) std::fprintf(f, "% 7.3fin    ", points.x[c]);
  std::fprintf(f, "\n");
}

}  // namespace

void WriteStrainTable(std::FILE* file, double wanderScale, const double* wanderFactors,
                      EvalPointSet points, int highestAxleType, int month, int subPeriod,
                      int quintile, int locationCount, const TensileStrainTable& strains,
                      int lastWanderIndex, double modulus, int unitSystem) {
  if (file == nullptr) return;
  const double printedModulus = PrintedModulus(modulus, unitSystem);
  const bool locations = PrintsLocations(unitSystem);
  // Analysis location fields are indexed by location so the row of load location w can append the
  // field of the location where its smallest strain was found.
  std::vector<std::string> loadLocation, analysisLocation;
  if (locations) {
    loadLocation = LoadLocationFields(wanderFactors, wanderScale, lastWanderIndex, unitSystem);
    for (int i = 0; i < locationCount; ++i) {
      TableText field;
      field.Location(PrintedLength(points.x[i], unitSystem));
      analysisLocation.push_back(field.str());
    }
  }
  for (int a = 0; a <= highestAxleType; ++a) {
    // Titles go out once per file: only at the first step and before the first axle.
    if (IsFirstStep(month, subPeriod, quintile) && a == 0) {
      WriteStepTitles(file, "   AC Modulus\t    ");
      std::fprintf(file, "Load loc\t");
      std::fprintf(file, "Analysis loc\t");
      std::fprintf(file, "  Strain\t    ");
      std::fprintf(file, "\n");
    }
    // Axles are numbered from 1 in the output, though the tables index them from 0.
    const std::string start = RowStart(month, subPeriod, quintile, a + 1, printedModulus);
    TableText rows;
    for (int w = 0; w <= lastWanderIndex; ++w) {
      double smallest = 0.0;
      const int where = SmallestStrainLocation(strains, a, w, locationCount, smallest);
      // A smallest strain below -1.0 prints as 0, e.g. -2.5 prints 0 while -0.5 is kept.
      if (smallest < -1.0) smallest = 0.0;
      rows.Text(start);
      if (locations) {
        rows.Text(loadLocation[w]);
        rows.Text(analysisLocation[where]);
      }
      rows.Scientific(smallest);
      rows.EndRow();
    }
    rows.WriteTo(file);
  }
}

// The vertical table already holds one strain per axle and load location, so there is no location
// search and locationCount is not read.
void WriteStrainTableByLoad(std::FILE* file, double wanderScale, const double* wanderFactors,
                            int highestAxleType, int month, int subPeriod, int quintile,
                            int /*locationCount*/, const VerticalStrainTable& strains,
                            int lastWanderIndex, double modulus, int unitSystem) {
  if (file == nullptr) return;
  const double printedModulus = PrintedModulus(modulus, unitSystem);
  const bool locations = PrintsLocations(unitSystem);
  const std::vector<std::string> loadLocation =
      locations ? LoadLocationFields(wanderFactors, wanderScale, lastWanderIndex, unitSystem)
                : std::vector<std::string>();
  for (int a = 0; a <= highestAxleType; ++a) {
    if (IsFirstStep(month, subPeriod, quintile) && a == 0) {
      WriteStepTitles(file, " AC Modulus \t    ");
      std::fprintf(file, "Load loc\t");
      std::fprintf(file, "  Strain\t    ");
      std::fprintf(file, "\n");
    }
    const std::string start = RowStart(month, subPeriod, quintile, a + 1, printedModulus);
    TableText rows;
    for (int w = 0; w <= lastWanderIndex; ++w) {
      double strain = strains[a][w];
      // Here the cutoff is -10.0: e.g. -12 prints as 0 and -5 is kept.
      if (strain < -10.0) strain = 0.0;
      rows.Text(start);
      if (locations) rows.Text(loadLocation[w]);
      rows.Scientific(strain);
      rows.EndRow();
    }
    rows.WriteTo(file);
  }
}

namespace {

// Per axle type the grid header, then one row per depth: the depth and the
// value at each point (depth index `row(r)` of the axle's section).
template <class DepthOfRow>
void WriteGridRows(std::FILE* file, const EvalPointSet& points, int highestAxleType, int month,
                   int subPeriod, int quintile, int pointCount, const double* values, int rows,
                   DepthOfRow depthOfRow) {
  if (file == nullptr) return;
  for (int a = 0; a <= highestAxleType; ++a) {
    WriteGridHeader(file, month, subPeriod, quintile, a + 1, points, pointCount);
    // Each axle's section starts 13 * 30 = 390 values further on, whatever pointCount is.
    const double* section = values + a * kGridPoints * kGridDepths;
    for (int d = 0; d < rows; ++d) {
      std::fprintf(file, "% 6.3fin        ", depthOfRow(d));
      for (int c = 0; c < pointCount; ++c) {
        // Only the first pointCount points of the section are printed, each reading depth d of its
        // column.
        std::fprintf(file, "% 6.3e  ", section[c * kGridDepths + d]);
      }
      std::fprintf(file, "\n");
    }
  }
}

}  // namespace

void WriteStrainGrid(std::FILE* file, EvalPointSet points, int highestAxleType, int month,
                     int subPeriod, int quintile, int pointCount, const double* values,
                     const DepthLists& depths) {
  // One row only, labelled with firstDamageDepth and reading depth index 0 of each point.
  WriteGridRows(file, points, highestAxleType, month, subPeriod, quintile, pointCount, values, 1,
                [&](int) { return depths.firstDamageDepth; });
}

void WriteStrainGridByDepth(std::FILE* file, EvalPointSet points, int highestAxleType, int month,
                            int subPeriod, int quintile, int pointCount, const double* values,
                            const DepthLists& depths) {
  // The row count is clipped to the 30 depths a section holds, e.g. 35 mid depths print 30 rows.
  const int rows = depths.nMidDepths < kGridDepths ? depths.nMidDepths : kGridDepths;
  WriteGridRows(file, points, highestAxleType, month, subPeriod, quintile, pointCount, values,
                rows, [&](int d) { return depths.midDepths[d]; });
}

// One row per axle: after the step columns and modulus, each load location adds its smallest
// strain and the 1-based number of the location holding it; the modulus is printed unconverted and
// small strains are not set to 0.
void WriteStrainTableWide(std::FILE* file, int highestAxleType, int month, int subPeriod,
                          int quintile, int locationCount, const TensileStrainTable& strains,
                          int lastWanderIndex, double modulus) {
  if (file == nullptr) return;
  for (int a = 0; a <= highestAxleType; ++a) {
    if (IsFirstStep(month, subPeriod, quintile) && a == 0) {
      WriteStepTitles(file, "   AC Modulus\t    ");
      // Title pairs are numbered from 1 to lastWanderIndex + 1, matching the load locations
      // 0..lastWanderIndex of the rows.
      for (int w = 1; w <= lastWanderIndex + 1; ++w) {
        std::fprintf(file, "Load loc %2d\t", w);
        std::fprintf(file, "Analysis loc %2d\t", w);
      }
      std::fprintf(file, "\n");
    }
    TableText row;
    row.StepColumns(month, subPeriod, quintile, a + 1);
    row.Scientific(modulus);
    for (int w = 0; w <= lastWanderIndex; ++w) {
      double smallest = 0.0;
      const int where = SmallestStrainLocation(strains, a, w, locationCount, smallest);
      row.Scientific(smallest);
      row.Integer(where + 1);
    }
    row.EndRow();
    row.WriteTo(file);
  }
}

// Same wide layout for vertical strains: one value per load location, printed as stored with no
// cutoff and the modulus unconverted.
void WriteStrainTableByLoadWide(std::FILE* file, int highestAxleType, int month, int subPeriod,
                                int quintile, const VerticalStrainTable& strains,
                                int lastWanderIndex, double modulus) {
  if (file == nullptr) return;
  for (int a = 0; a <= highestAxleType; ++a) {
    if (IsFirstStep(month, subPeriod, quintile) && a == 0) {
      WriteStepTitles(file, "   AC Modulus\t    ");
      for (int w = 1; w <= lastWanderIndex + 1; ++w) std::fprintf(file, "Load loc %2d\t", w);
      std::fprintf(file, "\n");
    }
    TableText row;
    row.StepColumns(month, subPeriod, quintile, a + 1);
    row.Scientific(modulus);
    for (int w = 0; w <= lastWanderIndex; ++w) row.Scientific(strains[a][w]);
    row.EndRow();
    row.WriteTo(file);
  }
}

void WritePercentRow(std::FILE* file, int number, const double values[4]) {
  if (file == nullptr) return;
  std::fprintf(file, "# %3d \t", number);
  // The four fractions print as percentages, e.g. 0.1234 prints 12.34.
  for (int i = 0; i < 4; ++i) std::fprintf(file, " %5.2f\t", values[i] * 100.0);
  std::fprintf(file, "\n");
}

// A month's values per axle type and strain location, then a Total row summing axles
// 0..highestAxleType at each location; axle types above highestAxleType are neither printed nor
// summed.
void WriteAxleTable(std::FILE* file, int month, int highestAxleType,
                    const double values[kAxleTypes][kStrainLocations]) {
  if (file == nullptr) return;
  // Names are padded to ten characters to fill the "%10s" field.
  static const char* const kNames[kAxleTypes] = {"Single    ", "Tandem    ", "Triple    ",
                                                  "Quad      "};
  std::fprintf(file, "Month   # %3d\n", month);
  std::fprintf(file, "Axle/Loc");
  for (int c = 0; c < kStrainLocations; ++c) std::fprintf(file, "%10d\t", c);
  std::fprintf(file, "\n");
  for (int a = 0; a <= highestAxleType; ++a) {
    std::fprintf(file, "%10s\t", kNames[a]);
    for (int c = 0; c < kStrainLocations; ++c) std::fprintf(file, "%5.3e\t", values[a][c]);
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "Total     \t");
  for (int c = 0; c < kStrainLocations; ++c) {
    double sum = 0.0;
    for (int a = 0; a <= highestAxleType; ++a) sum += values[a][c];
    std::fprintf(file, "%5.3e\t", sum);
  }
  std::fprintf(file, "\n");
  std::fprintf(file, "\n");
}

}  // namespace velmo
