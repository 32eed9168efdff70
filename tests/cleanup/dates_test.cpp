#include <gtest/gtest.h>

#include <string>

#include "stage_cases.h"
#include "cleanup/internal/stages.h"

namespace {

using kavel::test::StageCase;

const StageCase kTimes[] = {
    {"quarter past 3", "3:15"},     {"half past 12", "12:30"}, {"quarter to 1", "12:45"},
    {"quarter to 10", "9:45"},      {"3 30 pm", "3:30 PM"},    {"3:30pm", "3:30 PM"},
    {"at 9:05 a m", "at 9:05 AM"},  {"7 pm", "7:00 PM"},       {"7 a m", "7:00 AM"},
    {"3:30 pm est", "3:30 PM EST"}, {"5 oclock", "5:00"},      {"5 o'clock", "5:00"},
};

TEST(DatesAndTimes, WritesClockTimes) { kavel::test::expect_rewrites(kavel::format_dates_and_times, kTimes); }

// There is no hour before 0, and digits of another script are not guessed at: the phrase stays.
const StageCase kQuarterToWithoutAnHour[] = {
    {"quarter to 0", "quarter to 0"},
    {"quarter to 00", "quarter to 00"},
    {"quarter to \u0663", "quarter to \u0663"},
};

TEST(DatesAndTimes, LeavesQuarterToUnchangedWithoutAnHourBefore) {
  kavel::test::expect_rewrites(kavel::format_dates_and_times, kQuarterToWithoutAnHour);
}

const StageCase kDays[] = {
    {"see you monday", "see you Monday"},
    {"MONDAY", "MONDAY"},
    {"monday through friday", "Monday - Friday"},
    {"march 5 2026", "March 5, 2026"},
    {"March 5th, 2026", "March 5, 2026"},
    {"May I come", "May I come"},
    {"", ""},
};

TEST(DatesAndTimes, WritesWeekdaysAndDates) { kavel::test::expect_rewrites(kavel::format_dates_and_times, kDays); }

const StageCase kOrdinals[] = {
    {"june 1", "June 1st"},     {"june 2", "June 2nd"},   {"june 3", "June 3rd"},   {"june 4", "June 4th"},
    {"june 11", "June 11th"},   {"june 12", "June 12th"}, {"june 13", "June 13th"}, {"june 21", "June 21st"},
    {"june 22", "June 22nd"},   {"june 23", "June 23rd"}, {"june 30", "June 30th"}, {"june 31st", "June 31st"},
    {"march 5th", "March 5th"},
};

TEST(DatesAndTimes, GivesEachDayItsOrdinalSuffix) {
  kavel::test::expect_rewrites(kavel::format_dates_and_times, kOrdinals);
}

}  // namespace
