/*
 * Tests how an analysis month maps to its calendar month, climate period, sub-period count and
 * first record, and how steps are laid out inside a month. The checks use hand-worked tables and a
 * stepwise count run over every start month.
 */
#include "driver/analysis_calendar.h"

#include <gtest/gtest.h>

namespace {

using velmo::AnalysisCalendar;
using velmo::MonthPlace;
using velmo::PlaceOfMonth;

// Periods 1..8; period 3 (and 6) splits into two sub-periods.
constexpr int kSubPeriods[] = {0, 1, 1, 2, 1, 1, 2, 1, 1};

TEST(AnalysisCalendar, MonthsRunAcrossDecemberIntoJanuary) {
  // First analysis month November, in climate period 2.
  const AnalysisCalendar calendar{11, 1, kSubPeriods};
  struct Row {
    int m, calendarMonth, climatePeriod, subPeriods, firstRecord;
  };
  const Row rows[] = {
      {1, 11, 2, 1, 2},  // record 1 is period 1
      {2, 12, 3, 2, 3},  // December has two sub-periods: records 3 and 4
      {3, 1, 4, 1, 5},   // January continues after them
      {4, 2, 5, 1, 6},
      {5, 3, 6, 2, 7},
      {6, 4, 7, 1, 9},
  };
  for (const Row& row : rows) {
    const MonthPlace place = PlaceOfMonth(calendar, row.m);
    EXPECT_EQ(place.calendarMonth, row.calendarMonth) << "m = " << row.m;
    EXPECT_EQ(place.climatePeriod, row.climatePeriod) << "m = " << row.m;
    EXPECT_EQ(place.subPeriods, row.subPeriods) << "m = " << row.m;
    EXPECT_EQ(place.firstRecord, row.firstRecord) << "m = " << row.m;
  }
}

TEST(AnalysisCalendar, AgreesWithStepwiseCountersForEveryStartMonth) {
  // The loop's former counters: calendar month advanced and wrapped at each
  // month head, record number raised after every sub-period.
  int counts[64] = {};
  // Every fifth period has two sub-periods and the rest have one, so the wrap of months meets both
  // counts.
  for (int p = 1; p < 64; ++p) counts[p] = 1 + (p % 5 == 0 ? 1 : 0);
  for (int startMonth = 1; startMonth <= 12; ++startMonth) {
    for (int startPeriod : {0, 3}) {
      const AnalysisCalendar calendar{startMonth, startPeriod, counts};
      int calendarMonth = startMonth - 1;
      int record = 1;
      // The first record skips the sub-periods of every period up to the start. Start period 3
      // with counts 1, 1, 1 starts at record 4.
      for (int p = 1; p <= startPeriod; ++p) record += counts[p];
      for (int m = 1; m <= 40; ++m) {
        // The month counter starts one before startMonth and steps before each check, wrapping
        // from 12 to 1.
        if (++calendarMonth > 12) calendarMonth = 1;
        const MonthPlace place = PlaceOfMonth(calendar, m);
        ASSERT_EQ(place.calendarMonth, calendarMonth) << startMonth << " " << m;
        ASSERT_EQ(place.firstRecord, record) << startMonth << " " << m;
        record += place.subPeriods;
      }
    }
  }
}

TEST(AnalysisCalendar, OnlyTheLastQuintileOfTheLastSubPeriodClosesTheMonth) {
  // December of the calendar above: climate period 3, records 3 and 4.
  const AnalysisCalendar calendar{11, 1, kSubPeriods};
  const MonthPlace december = PlaceOfMonth(calendar, 2);
  int steps = 0, monthEnds = 0, subPeriodEnds = 0;
  // Two sub-periods of five quintiles give 10 steps. subPeriodIndex 2 + s puts them at records 3
  // and 4, and only quintile 5 of sub-period 2 ends the month.
  for (int s = 1; s <= december.subPeriods; ++s) {
    for (int q = 1; q <= velmo::kQuintiles; ++q) {
      const velmo::AnalysisStep step = velmo::StepOfMonth(december, 2, s, q, 12);
      ++steps;
      EXPECT_EQ(step.subPeriodIndex, 2 + s) << s << " " << q;
      EXPECT_EQ(step.calendarMonth, 12);
      EXPECT_EQ(step.subPeriodCount, 2);
      EXPECT_EQ(step.LastQuintile(), q == 5) << s << " " << q;
      EXPECT_EQ(step.LastOfMonth(), s == 2 && q == 5) << s << " " << q;
      monthEnds += step.LastOfMonth();
      subPeriodEnds += step.LastQuintile();
    }
  }
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(subPeriodEnds, 2);
  EXPECT_EQ(monthEnds, 1);
}

TEST(AnalysisCalendar, MonthColumnCountsFromJanuaryAtZero) {
  // Columns are zero-based: January is column 0 and December column 11.
  EXPECT_EQ(velmo::MonthColumn(1), 0);
  EXPECT_EQ(velmo::MonthColumn(12), 11);
}

}  // namespace
