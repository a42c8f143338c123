/*
 * PlaceOfMonth maps an analysis month to its calendar month, climate period and first climate
 * record; StepOfMonth builds each step of that month from the result.
 */
#include "driver/analysis_calendar.h"

namespace velmo {

MonthPlace PlaceOfMonth(const AnalysisCalendar& calendar, int analysisMonth) {
  MonthPlace place;
  // Start month 11, analysis month 3: (10 + 2) % 12 + 1 = 1, January.
  place.calendarMonth = (calendar.startMonth - 1 + analysisMonth - 1) % 12 + 1;
  place.climatePeriod = calendar.startPeriod + analysisMonth;
  place.subPeriods = calendar.subPeriodCount[place.climatePeriod];
  place.firstRecord = 1;
  // Counts 2 and 3 before period 3 give record 6.
  for (int p = 1; p < place.climatePeriod; ++p) place.firstRecord += calendar.subPeriodCount[p];
  return place;
}

AnalysisStep StepOfMonth(const MonthPlace& month, int analysisMonth, int subPeriod, int quintile,
                         int monthCounter) {
  AnalysisStep step;
  step.analysisMonth = analysisMonth;
  step.subPeriod = subPeriod;
  step.quintileIndex = quintile;
  step.subPeriodCount = month.subPeriods;
  step.subPeriodIndex = month.firstRecord + subPeriod - 1;
  step.calendarMonth = month.calendarMonth;
  step.monthCounter = monthCounter;
  return step;
}

}  // namespace velmo
