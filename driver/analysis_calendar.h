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

// Column (0..11) of a calendar month in a table of monthly values.
constexpr int MonthColumn(int calendarMonth) { return calendarMonth - 1; }

}  // namespace velmo
