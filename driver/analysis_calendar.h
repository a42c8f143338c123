// Where an analysis month falls in the calendar and in the climate periods.
// The first analysis month (m = 1) falls in calendar month `startMonth` and
// in climate period `startPeriod` + 1; climate period p has
// subPeriodCount[p] sub-periods (at least 1 for every period the analysis
// reaches), and their climate records are numbered on from 1 across the
// periods: record 1 is sub-period 1 of period 1.
#pragma once

namespace velmo {

struct AnalysisCalendar {
  int startMonth = 1;                     // 1..12 (the readers refuse any other)
  int startPeriod = 0;                    // climate periods before the first analysis month
  const int* subPeriodCount = nullptr;    // by climate period p = 1, 2, ...
};

struct MonthPlace {
  int calendarMonth = 1;  // 1..12
  int climatePeriod = 0;
  int subPeriods = 0;     // of the climate period
  int firstRecord = 0;    // climate record of sub-period 1; sub-period s has firstRecord + s - 1
};

// Analysis month m >= 1: its calendar month (January follows December), its
// climate period, that period's sub-period count and the record of its first
// sub-period.
MonthPlace PlaceOfMonth(const AnalysisCalendar& calendar, int analysisMonth);

// Temperature quintiles of a sub-period: the steps it takes.
inline constexpr int kQuintiles = 5;

// One step of the analysis: quintile `quintileIndex` of sub-period
// `subPeriod` of analysis month `analysisMonth`, with the counters the loop
// keeps beside it.
struct AnalysisStep {
  int analysisMonth = 1;   // m, from 1; also the month index of the histories
  int subPeriod = 1;       // s, 1..subPeriodCount
  int quintileIndex = 1;   // q, 1..kQuintiles
  int subPeriodCount = 1;  // S, sub-periods of the month's climate period
  int subPeriodIndex = 1;  // r, the climate record of the sub-period
  int calendarMonth = 1;   // 1..12
  int monthCounter = 0;    // from the start month up (the sublayer update ignores it)

  // The step that closes the sub-period, and the one that closes the month.
  bool LastQuintile() const { return quintileIndex == kQuintiles; }
  bool LastOfMonth() const { return LastQuintile() && subPeriod == subPeriodCount; }
};

// Step (s, q) of analysis month m, the month placed by PlaceOfMonth.
AnalysisStep StepOfMonth(const MonthPlace& month, int analysisMonth, int subPeriod, int quintile,
                         int monthCounter);

// Column (0..11) of a calendar month in a table of monthly values.
constexpr int MonthColumn(int calendarMonth) { return calendarMonth - 1; }

}  // namespace velmo
