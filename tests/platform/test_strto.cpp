/*
 * Parses text into dates, times, floats and integers and checks both what is accepted and what is
 * refused. The try functions report failure by their result, the plain ones raise an Error that
 * quotes the text, and the Def ones return the given default. Dates and floats follow the settings
 * passed in, for field order and separators, while the integer functions take none. Expected dates
 * are built with the same encoders the rest of the platform tests use, so they compare as doubles.
 */
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/platformtest.h"

#include <gtest/gtest.h>

using namespace veltra;

namespace {

double date(int y, int m, int d) {
    return dt::encodeDate(y, m, d);
}

}  // namespace

// Missing parts are filled in: a date without a year takes the current one, and a two-digit year
// gets a century, 24 becoming 2024 and 99 becoming 1999.
TEST(StrToDate, DayMonthYear) {
    const fmt::FormatSettings s = test::spanishSettings();
    // Read from the clock because the row "5/3" has no year of its own.
    const int year = QDate::currentDate().year();
    const struct {
        const char* name;
        const char* text;
        double expected;
    } cases[] = {
        {"full date", "05/03/2024", date(2024, 3, 5)},
        {"no leading zeros", "5/3/2024", date(2024, 3, 5)},
        {"blanks around the parts", " 5 / 3 / 2024 ", date(2024, 3, 5)},
        {"trailing separator", "5/3/2024/", date(2024, 3, 5)},
        {"two-digit year of this century", "5/3/24", date(2024, 3, 5)},
        {"two-digit year of the last century", "5/3/99", date(1999, 3, 5)},
        {"day and month only", "5/3", date(year, 3, 5)},
        {"leap day", "29/02/2024", date(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        // Set anew for each row, so a result left from the row before cannot pass.
        double out = -1;
        EXPECT_TRUE(fmt::tryStrToDate(c.text, out, s)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // Refused are days and months outside the calendar, a separator other than that of the
    // settings, a single number, and text left over after the date, even a valid time.
    const char* invalid[] = {"",  "31/02/2024", "2024-03-05", "05/03/2024 10:00",
                             "5", "abc",        "05/13/2024", "5/3/2024x"};
    for (const char* t : invalid) {
        double out = -1;
        EXPECT_FALSE(fmt::tryStrToDate(t, out, s)) << t;
        // A failed parse leaves the caller's variable as it was.
        EXPECT_EQ(out, -1) << t;
    }
}

// The order of d, m and y in the short date picture decides the fields: under m/d/yyyy the text
// 3/5/2024 is the fifth of March.
TEST(StrToDate, OrderFollowsTheShortDateFormat) {
    fmt::FormatSettings s = test::spanishSettings();
    s.shortDateFormat = "m/d/yyyy";
    EXPECT_EQ(fmt::strToDate("3/5/2024", s), date(2024, 3, 5));
    s.shortDateFormat = "yyyy-mm-dd";
    s.dateSeparator = '-';
    EXPECT_EQ(fmt::strToDate("2024-03-05", s), date(2024, 3, 5));
    // The century is added to a two-digit year wherever the year stands.
    EXPECT_EQ(fmt::strToDate("24-03-05", s), date(2024, 3, 5));
}

TEST(StrToDate, ErrorNamesTheText) {
    const fmt::FormatSettings s = test::spanishSettings();
    try {
        fmt::strToDate("31/02/2024", s);
        // Reached only when no exception was raised, which fails the test.
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "'31/02/2024' is not a valid date");
    }
    try {
        fmt::strToDateTime("hoy", s);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "'hoy' is not a valid date and time");
    }
    // The default is returned as given, without being checked as a date.
    EXPECT_EQ(fmt::strToDateDef("nada", 7, s), 7);
}

// A time alone gives only a fraction, with day zero, and "12:30 a.m." is half past midnight. The
// marker may be the plain "pm" or the string of the settings.
TEST(StrToDateTime, DateWithATimePart) {
    const fmt::FormatSettings s = test::spanishSettings();
    const struct {
        const char* name;
        const char* text;
        double expected;
    } cases[] = {
        {"date only", "05/03/2024", date(2024, 3, 5)},
        {"hours and minutes", "05/03/2024 14:07", dt::encodeDateTime(2024, 3, 5, 14, 7, 0)},
        {"seconds", "05/03/2024 14:07:09", dt::encodeDateTime(2024, 3, 5, 14, 7, 9)},
        {"milliseconds", "05/03/2024 14:07:09.045", dt::encodeDateTime(2024, 3, 5, 14, 7, 9, 45)},
        {"pm", "05/03/2024 2:07 pm", dt::encodeDateTime(2024, 3, 5, 14, 7, 0)},
        {"am string of the settings", "05/03/2024 12:30 a.m.", dt::encodeDateTime(2024, 3, 5, 0, 30, 0)},
        {"time only", "14:07", dt::encodeTime(14, 7, 0)},
    };
    for (const auto& c : cases) {
        double out = -1;
        EXPECT_TRUE(fmt::tryStrToDateTime(c.text, out, s)) << c.name;
        // Allows a few units in the last place, since the day and the fraction may be summed in
        // different ways.
        EXPECT_DOUBLE_EQ(out, c.expected) << c.name;
    }
    double out = -1;
    // A valid date does not save a bad time: the whole text is refused.
    EXPECT_FALSE(fmt::tryStrToDateTime("05/03/2024 x", out, s));
    EXPECT_FALSE(fmt::tryStrToDateTime("05/03/2024 25:00", out, s));
}

TEST(StrToTime, Meridiem) {
    const fmt::FormatSettings s = test::spanishSettings();
    // Twelve am is hour 0, so the value is exactly zero.
    EXPECT_EQ(fmt::strToTime("12:00 am", s), 0.0);
    EXPECT_EQ(fmt::strToTime("12:30 PM", s), dt::encodeTime(12, 30, 0));
    // The marker may also come before the time.
    EXPECT_EQ(fmt::strToTime("PM 1:00", s), dt::encodeTime(13, 0, 0));
    // A single digit counts as units: five minutes past, not fifty.
    EXPECT_EQ(fmt::strToTime("10:5", s), dt::encodeTime(10, 5, 0));
    double out = 0;
    // Hour 13 does not exist on the twelve-hour clock, so a marker makes it invalid.
    EXPECT_FALSE(fmt::tryStrToTime("13:00 pm", out, s));
    EXPECT_FALSE(fmt::tryStrToTime("25:00", out, s));
    // A time may not end in its separator, although a date may.
    EXPECT_FALSE(fmt::tryStrToTime("10:", out, s));
    try {
        fmt::strToTime("x", s);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "'x' is not a valid time");
    }
}

// Blanks around the number are accepted but not after the sign, and a point may lack digits on one
// side but not on both.
TEST(StrToFloat, DecimalSeparatorInForce) {
    fmt::FormatSettings s = test::spanishSettings();
    const struct {
        const char* text;
        double expected;
    } valid[] = {{"1.5", 1.5}, {" -2.5e3 ", -2500}, {"+4", 4}, {"1.", 1},
                 {".5", 0.5},  {"1E-2", 0.01},      {"007", 7}};
    for (const auto& c : valid) EXPECT_EQ(fmt::strToFloat(c.text, s), c.expected) << c.text;
    // Grouped numbers are refused too, so text made with a thousands picture does not read back.
    const char* invalid[] = {"", ".", "1,5", "1e", "abc", "1,234.5", "- 1", "1.5x", "0x10"};
    for (const char* t : invalid) {
        double out = 0;
        EXPECT_FALSE(fmt::tryStrToFloat(t, out, s)) << t;
    }
    // After the change the comma is the only decimal separator, and the point that was valid above
    // now raises.
    s.decimalSeparator = ',';
    EXPECT_EQ(fmt::strToFloat("1,5", s), 1.5);
    EXPECT_THROW(fmt::strToFloat("1.5", s), Error);
    try {
        fmt::strToFloat("abc", s);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "'abc' is not a valid floating point value");
    }
}

// Hex may be written with $, 0x or a bare x, with a sign in front. Eight hex digits fill all 32
// bits, so $FFFFFFFF wraps to -1. The lowest value is spelled as a subtraction because 2147483648
// by itself does not fit an int.
TEST(StrToInt, DecimalAndHex) {
    const struct {
        const char* text;
        int expected;
    } valid[] = {{"12", 12},
                 {" -7", -7},
                 {"+3", 3},
                 {"$FF", 255},
                 {"0x1A", 26},
                 {"x10", 16},
                 {"-$FF", -255},
                 {"$FFFFFFFF", -1},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"0012", 12}};
    for (const auto& c : valid) EXPECT_EQ(fmt::strToInt(c.text), c.expected) << c.text;
    // Leading blanks pass but trailing ones do not. $1FFFFFFFF needs 33 bits, one more than an int
    // has.
    const char* invalid[] = {"", "2147483648", "-2147483649", "12 ", "1.5", "abc", "$", "$1FFFFFFFF", "1e3"};
    for (const char* t : invalid) {
        int out = 0;
        EXPECT_FALSE(fmt::tryStrToInt(t, out)) << t;
    }
    try {
        fmt::strToInt("abc");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "'abc' is not a valid integer value");
    }
    // The largest 64-bit value is accepted and the next one is refused instead of wrapping.
    qint64 big = 0;
    EXPECT_TRUE(fmt::tryStrToInt64("9223372036854775807", big));
    EXPECT_EQ(big, Q_INT64_C(9223372036854775807));
    EXPECT_FALSE(fmt::tryStrToInt64("9223372036854775808", big));
    EXPECT_EQ(fmt::strToIntDef("x", -1), -1);
}
