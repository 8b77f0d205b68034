#include "platform/datetime.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::dt;

TEST(DateTime, EncodesDaysSinceTheEpoch) {
    EXPECT_EQ(encodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(encodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(encodeDate(2024, 3, 5), 45356.0);
    EXPECT_EQ(encodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(encodeTime(12, 0, 0), 0.5);
    EXPECT_EQ(encodeTime(6, 0, 0, 0), 0.25);
    EXPECT_EQ(encodeTime(24, 0, 0, 0), 1.0);
    EXPECT_EQ(encodeDateTime(2024, 3, 5, 18, 0, 0), 45356.75);
    // before the epoch the time of day is subtracted so that the fraction still reads as the time
    EXPECT_EQ(encodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
}

TEST(DateTime, RejectsImpossibleDatesAndTimes) {
    struct Case {
        const char* name;
        int y, m, d;
    } dates[] = {{"february 29 of a common year", 2023, 2, 29},
                 {"month 13", 2024, 13, 1},
                 {"day 0", 2024, 1, 0},
                 {"year 0", 0, 1, 1},
                 {"year 10000", 10000, 1, 1},
                 {"april 31", 2024, 4, 31}};
    for (const auto& c : dates) {
        try {
            encodeDate(c.y, c.m, c.d);
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "Invalid argument to date encode") << c.name;
        }
    }
    double out = 7;
    EXPECT_TRUE(tryEncodeDate(2024, 2, 29, out));
    EXPECT_FALSE(tryEncodeDate(1900, 2, 29, out));
    EXPECT_TRUE(tryEncodeDate(2000, 2, 29, out));
    struct TimeCase {
        const char* name;
        int h, n, s, ms;
    } times[] = {{"hour 25", 25, 0, 0, 0},    {"24:01", 24, 1, 0, 0},        {"minute 60", 10, 60, 0, 0},
                 {"second 60", 10, 0, 60, 0}, {"msec 1000", 10, 0, 0, 1000}, {"negative", -1, 0, 0, 0}};
    for (const auto& c : times) {
        try {
            encodeTime(c.h, c.n, c.s, c.ms);
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "Invalid argument to time encode") << c.name;
        }
    }
}

TEST(DateTime, DecodesRoundingToTheMillisecond) {
    const double v = encodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    const DateParts d = decodeDate(v);
    const TimeParts t = decodeTime(v);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 5);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 7);
    EXPECT_EQ(t.second, 9);
    EXPECT_EQ(t.msec, 45);

    // half a millisecond before midnight belongs to the next day
    const double almost = encodeDate(2024, 3, 5) + 0.9999999999;
    EXPECT_EQ(decodeDate(almost).day, 6);
    EXPECT_EQ(decodeTime(almost).hour, 0);

    const DateParts before = decodeDate(-1.25);
    EXPECT_EQ(before.year, 1899);
    EXPECT_EQ(before.month, 12);
    EXPECT_EQ(before.day, 29);
    EXPECT_EQ(decodeTime(-1.25).hour, 6);
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(dayOfWeek(encodeDate(2024, 3, 3)), 1);  // Sunday
    EXPECT_EQ(dayOfWeek(encodeDate(2024, 3, 5)), 3);  // Tuesday
    EXPECT_EQ(dayOfWeek(encodeDate(2024, 3, 9)), 7);  // Saturday
    EXPECT_EQ(dayOfWeek(0), 7);                       // 1899-12-30 was a Saturday
}

TEST(DateTime, DateAndTimeParts) {
    const double v = encodeDateTime(2024, 3, 5, 18, 0, 0);
    EXPECT_EQ(dateOf(v), 45356.0);
    EXPECT_EQ(timeOf(v), 0.75);
    EXPECT_EQ(dateOf(-1.25), -1.0);
    EXPECT_EQ(timeOf(-1.25), 0.25);
}

TEST(DateTime, QtAndUnixForms) {
    const double v = encodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    EXPECT_EQ(toQDateTime(v), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45)));
    EXPECT_EQ(fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45))), v);
    EXPECT_EQ(toQDate(v), QDate(2024, 3, 5));
    EXPECT_EQ(fromQDate(QDate(1899, 12, 29)), -1.0);
    EXPECT_EQ(fromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);

    EXPECT_EQ(toUnixSeconds(encodeDate(1970, 1, 1)), 0.0);
    EXPECT_EQ(toUnixSeconds(encodeDateTime(1970, 1, 2, 12, 0, 0)), 129600.0);
    EXPECT_EQ(fromUnixSeconds(129600.0), encodeDateTime(1970, 1, 2, 12, 0, 0));
    EXPECT_EQ(fromUnixSeconds(toUnixSeconds(-1.25)), -1.25);
    EXPECT_EQ(fromUnixSeconds(toUnixSeconds(v)), v);
}
