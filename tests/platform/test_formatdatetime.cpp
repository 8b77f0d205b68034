/*
 * Renders one fixed moment through many date pictures and compares the text, then covers the
 * defaults, the pictures made from Qt patterns and the settings read from a locale. A date is a
 * double whose whole part is the day and whose fraction is the time, so the tests add half a day
 * to reach noon. Most calls are handed a settings object, which supplies the names, separators and
 * am/pm strings; the last tests check where such an object gets its values when it comes from the
 * process or a QLocale, or lacks its name lists.
 */
#include "platform/fmt.h"
#include "platform/platformtest.h"

#include <gtest/gtest.h>

using namespace veltra;

namespace {

// One row of the table: the name is printed on failure, and the expected text is for the moment
// and settings shared by the whole table.
struct PictureCase {
    const char* name;
    const char* picture;
    const char* expected;
};

}  // namespace

// The moment gives its fields different numbers (day 5, month 3, hour 14, minute 7, second 9,
// millisecond 45), so a mixed-up field shows in the text. Martes and marzo both shorten to "mar",
// so only the long forms tell day names from month names. The letter m means minutes right after
// an hour and the month elsewhere: "hh:mm" gives 14:07, but "mm hh" gives 03 14.
TEST(FormatDateTime, Pictures) {
    const fmt::FormatSettings s = test::spanishSettings();
    const double v = dt::encodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
    const PictureCase cases[] = {
        {"day", "d", "5"},
        {"day two digits", "dd", "05"},
        {"short day name", "ddd", "mar"},
        {"long day name", "dddd", "martes"},
        {"short date picture", "ddddd", "05/03/2024"},
        {"long date picture", "dddddd", "martes, 5 de marzo de 2024"},
        {"month", "m", "3"},
        {"month two digits", "mm", "03"},
        {"short month name", "mmm", "mar"},
        {"long month name", "mmmm", "marzo"},
        {"two-digit year", "yy", "24"},
        {"four-digit year", "yyyy", "2024"},
        {"upper case letters", "DD/MM/YYYY", "05/03/2024"},
        {"hour minute second", "hh:nn:ss", "14:07:09"},
        {"m after h is minutes", "hh:mm", "14:07"},
        {"m after h and a space", "h mm", "14 07"},
        {"m not after h is the month", "mm hh", "03 14"},
        {"milliseconds", "z", "45"},
        {"milliseconds three digits", "zzz", "045"},
        {"am/pm as written", "h:nn am/pm", "2:07 pm"},
        {"AM/PM as written", "hh AM/PM", "02 PM"},
        {"a/p", "h a/p", "2 p"},
        {"ampm from the settings", "h ampm", "2 p.m."},
        {"short time", "t", "14:07"},
        {"long time", "tt", "14:07:09"},
        {"c with a time", "c", "05/03/2024 14:07:09"},
        {"empty picture is c", "", "05/03/2024 14:07:09"},
        {"single quoted literal", "'Fecha:' dd", "Fecha: 05"},
        {"double quoted literal", "\"d\"d", "d5"},
        {"quoted letters are not tokens", "yyyy'mmdd'", "2024mmdd"},
        {"other characters as they stand", "yyyy-mm-dd_hh.nn", "2024-03-05_14.07"},
        {"file stamp", "yyyymmddhhnnsszzz", "20240305140709045"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::formatDateTime(c.picture, v, s), c.expected) << c.name;
}

// The slash and colon of a picture are placeholders for the settings' separators, so the same
// picture gives 05-03-2024 14.07 here.
TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
    fmt::FormatSettings s = test::spanishSettings();
    s.dateSeparator = '-';
    s.timeSeparator = '.';
    const double v = dt::encodeDateTime(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(fmt::formatDateTime("dd/mm/yyyy hh:nn", v, s), "05-03-2024 14.07");
}

// On the twelve-hour clock both hour 0 and hour 12 are written as 12, and only the marker tells
// them apart.
TEST(FormatDateTime, TwelveHourClockEdges) {
    const fmt::FormatSettings s = test::spanishSettings();
    EXPECT_EQ(fmt::formatDateTime("h:nn am/pm", dt::encodeTime(0, 30, 0), s), "12:30 am");
    EXPECT_EQ(fmt::formatDateTime("h:nn am/pm", dt::encodeTime(12, 0, 0), s), "12:00 pm");
    // The written form am/pm is copied from the picture, while ampm takes the string of the
    // settings, here "a.m.".
    EXPECT_EQ(fmt::formatDateTime("h:nn ampm", dt::encodeTime(9, 5, 0), s), "9:05 a.m.");
    // the clock reads 24 hours when another hour comes before any am/pm
    EXPECT_EQ(fmt::formatDateTime("hh hh am/pm", dt::encodeTime(15, 0, 0), s), "15 03 pm");
}

// The default text drops the time only when the fraction is zero, so midnight reads as a plain
// date.
TEST(FormatDateTime, ZeroTimeIsOmittedFromTheDefaultText) {
    const fmt::FormatSettings s = test::spanishSettings();
    const double d = dt::encodeDate(2024, 3, 5);
    EXPECT_EQ(fmt::dateTimeToStr(d, s), "05/03/2024");
    EXPECT_EQ(fmt::dateTimeToStr(d + dt::encodeTime(8, 0, 0), s), "05/03/2024 08:00:00");
    // Half a day is noon: the date text ignores the fraction and the time text ignores the whole
    // days.
    EXPECT_EQ(fmt::dateToStr(d + 0.5, s), "05/03/2024");
    EXPECT_EQ(fmt::timeToStr(d + 0.5, s), "12:00:00");
}

// Qt writes months as M and minutes as m, while a picture writes minutes as n, so letter case has
// to be resolved before it is lost.
TEST(FormatDateTime, QtPatternsBecomePictures) {
    EXPECT_EQ(fmt::pictureFromQtPattern("dd/MM/yyyy"), "dd/mm/yyyy");
    EXPECT_EQ(fmt::pictureFromQtPattern("HH:mm:ss"), "hh:nn:ss");
    EXPECT_EQ(fmt::pictureFromQtPattern("h:mm AP"), "h:nn ampm");
    // A picture has no time zone field, so the t goes together with the blank before it, and
    // further down with its parentheses too.
    EXPECT_EQ(fmt::pictureFromQtPattern("HH:mm:ss t"), "hh:nn:ss");
    EXPECT_EQ(fmt::pictureFromQtPattern("d 'de' MMMM"), "d \"de\" mmmm");
    EXPECT_EQ(fmt::pictureFromQtPattern("H:mm:ss (t)"), "h:nn:ss");
}

TEST(FormatDateTime, ProcessSettingsAreComplete) {
    const fmt::FormatSettings& s = fmt::settings();
    EXPECT_FALSE(s.shortDateFormat.isEmpty());
    EXPECT_EQ(s.shortMonthNames.size(), 12);
    EXPECT_EQ(s.longDayNames.size(), 7);
    // With equal separators a text such as 1.234 could be read in two ways.
    EXPECT_NE(s.decimalSeparator, s.thousandSeparator);
}

TEST(FormatDateTime, SettingsWithoutNamesUseTheHomeLocale) {
    fmt::FormatSettings s;  // built by hand: no name lists
    const double v = dt::encodeDate(2024, 3, 5);
    EXPECT_EQ(fmt::formatDateTime("mmmm", v, s), "marzo");
    EXPECT_EQ(fmt::formatDateTime("dddd", v, s), "martes");
}

TEST(FormatSettings, ReadFromTheLocale) {
    const fmt::FormatSettings es = fmt::settingsFromLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    // The separators below agree with those inside the pictures.
    EXPECT_EQ(es.shortDateFormat, "d/m/yyyy");  // the locale's two-digit year widened
    EXPECT_EQ(es.dateSeparator, '/');
    EXPECT_EQ(es.longTimeFormat, "h:nn:ss");
    EXPECT_EQ(es.timeSeparator, ':');
    EXPECT_EQ(es.decimalSeparator, ',');
    EXPECT_EQ(es.thousandSeparator, '.');
    EXPECT_EQ(es.longMonthNames.value(0), "enero");
    // The day list starts on Sunday, unlike QLocale, which numbers Monday as 1 and Sunday as 7.
    EXPECT_EQ(es.longDayNames.value(0), "domingo");

    const fmt::FormatSettings de = fmt::settingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.shortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(de.dateSeparator, '.');

    // The C locale supplies the number separators, but the date picture and the month names are
    // still the Spanish ones.
    const fmt::FormatSettings c = fmt::settingsFromLocale(QLocale::c());
    EXPECT_EQ(c.shortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(c.decimalSeparator, '.');
    EXPECT_EQ(c.thousandSeparator, ',');
    EXPECT_EQ(c.longMonthNames.value(2), "marzo");

    // a date of the last century survives being written and read back under locale settings
    const double born = dt::encodeDate(1970, 5, 17);
    // The text is 17/5/1970; the four-digit year leaves no century to be guessed on the way back.
    EXPECT_EQ(fmt::strToDate(fmt::dateToStr(born, es), es), born);
}
