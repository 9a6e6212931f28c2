/*
 * Pins down the calendar arithmetic on TDateTime, where whole days count from 30 December 1899 and
 * the fraction is the time of day, and its conversion to and from text. The two text tests set the
 * short date format before they use it, because SetShortDateFormat changes shared state that
 * DateToStr and TryStrToDate read.
 */
#include "base/dates.h"
#include "base/exception.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(Dates, DayCountMatchesTheKnownEpoch) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2006, 1, 31) - EncodeDate(2006, 1, 1), 30.0);
    // A century year is a leap year when 400 divides it, so 2000 has a 29 February between the two
    // days and 1900 has not.
    EXPECT_EQ(EncodeDate(2000, 3, 1) - EncodeDate(2000, 2, 28), 2.0) << "2000 is a leap year";
    EXPECT_EQ(EncodeDate(1900, 3, 1) - EncodeDate(1900, 2, 28), 1.0) << "1900 is not";
}

TEST(Dates, DecodeInvertsEncodeAndIgnoresTheTimeOfDay) {
    for (int year : {1, 1899, 1900, 2000, 2024, 2032, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : {1, 15, DaysInMonth(year, month)}) {
                int y = 0, m = 0, d = 0;
                // The fraction must be floored, not cut towards zero: 1 January 1899 is -363, plus
                // 0.75 is -362.25, and cutting would give the next day.
                DecodeDate(EncodeDate(year, month, day) + 0.75, y, m, d);
                // Packs the date into one number, 29 February 2024 being 20240229, so one
                // comparison covers all three parts.
                EXPECT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);
            }
        }
    }
}

TEST(Dates, CalendarRejectsDaysTheMonthDoesNotHave) {
    TDateTime t = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, t));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, t));
    EXPECT_FALSE(TryEncodeDate(2024, 4, 31, t));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, t));
    EXPECT_FALSE(TryEncodeDate(2024, 0, 1, t));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, t));
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
}

TEST(Dates, TextRoundTripInTheShortFormat) {
    SetShortDateFormat("yyyy/mm/dd");
    EXPECT_EQ(DateToStr(EncodeDate(2006, 1, 31)), "2006/01/31");
    EXPECT_EQ(DateToStr(EncodeDate(987, 7, 4) + 0.5), "0987/07/04");
    TDateTime t = 0;
    ASSERT_TRUE(TryStrToDate("2006/07/31", t));
    EXPECT_EQ(t, EncodeDate(2006, 7, 31));
    ASSERT_TRUE(TryStrToDate("2006/7/1", t));
    EXPECT_EQ(t, EncodeDate(2006, 7, 1));
}

TEST(Dates, ParsingFailsInsteadOfGuessing) {
    SetShortDateFormat("yyyy/mm/dd");
    const char* bad[] = {"",
                         "----",
                         "2006/02/30",
                         "2006-01-31",
                         "2006/01",
                         "2006/01/31 ",
                         " 2006/01/31",
                         "2006/1a/01",
                         "20061/01/01",
                         "2006/001/01",
                         "2006//01",
                         "31/01/2006",
                         "2006/01/31/"};
    for (const char* text : bad) {
        TDateTime t = -1;
        EXPECT_FALSE(TryStrToDate(text, t)) << text;
        EXPECT_EQ(t, -1) << "a failed parse leaves the result alone: " << text;
    }
    EXPECT_THROW(StrToDate("tomorrow"), EConvertError);
}

TEST(Dates, TodayIsMidnightOfNow) {
    // Date is taken before Now, so now cannot be smaller even when midnight falls between the
    // calls; the 1e-6 below allows a tenth of a second for that case.
    const TDateTime today = Date();
    const TDateTime now = Now();
    EXPECT_EQ(today, std::floor(today));
    EXPECT_GE(now, today);
    EXPECT_LT(now - today, 1.0 + 1e-6);
}

} // namespace
