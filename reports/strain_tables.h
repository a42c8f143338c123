// Rows of the strain response files: for each axle type and each lateral
// load location of the wheel wander, the strain of one analysis step.
// Strains are dimensionless, tension negative; moduli in psi, locations in
// inches. The unit-system code 1 prints inches and psi, 0 centimetres and MPa,
// any other value leaves the location columns out.
//
// The writers append to a C stream that the caller opened and keeps open
// (a null stream is not written).
#pragma once

#include <cstdio>

#include "records/traffic_records.h"

namespace velmo {

inline constexpr int kStrainLocations = 13;   // analysis locations per position, at most
inline constexpr int kWanderLocations = 21;   // load locations of the wheel wander
using TensileStrainTable = double[kAxleTypes][kStrainLocations][kWanderLocations];
using VerticalStrainTable = double[kAxleTypes][kWanderLocations];

// Tensile strain: per load location the smallest strain over the analysis
// locations (first location on ties) and where it occurs.
void WriteStrainTable(std::FILE* file, double wanderScale, const double* wanderFactors,
                      EvalPointSet points, int highestAxleType, int month, int subPeriod,
                      int quintile, int locationCount, const TensileStrainTable& strains,
                      int lastWanderIndex, double modulus, int unitSystem);

// Vertical strain per load location.
void WriteStrainTableByLoad(std::FILE* file, double wanderScale, const double* wanderFactors,
                            int highestAxleType, int month, int subPeriod, int quintile,
                            int locationCount, const VerticalStrainTable& strains,
                            int lastWanderIndex, double modulus, int unitSystem);

// Writers kept for other reports of the same data.
struct DepthLists {
  double firstDamageDepth = 0.0;
  int nMidDepths = 0;
  const double* midDepths = nullptr;
};
// values: per axle type 13 points x 30 depths (point-major).
void WriteStrainGrid(std::FILE* file, EvalPointSet points, int highestAxleType, int month,
                     int subPeriod, int quintile, int pointCount, const double* values,
                     const DepthLists& depths);
void WriteStrainGridByDepth(std::FILE* file, EvalPointSet points, int highestAxleType, int month,
                            int subPeriod, int quintile, int pointCount, const double* values,
                            const DepthLists& depths);
void WriteStrainTableWide(std::FILE* file, int highestAxleType, int month, int subPeriod,
                          int quintile, int locationCount, const TensileStrainTable& strains,
                          int lastWanderIndex, double modulus);
void WriteStrainTableByLoadWide(std::FILE* file, int highestAxleType, int month, int subPeriod,
                                int quintile, const VerticalStrainTable& strains,
                                int lastWanderIndex, double modulus);
void WritePercentRow(std::FILE* file, int number, const double values[4]);
void WriteAxleTable(std::FILE* file, int month, int highestAxleType,
                    const double values[kAxleTypes][kStrainLocations]);

}  // namespace velmo
