/*
 * Fixes the results of the calendar functions of TDtmGnLibre: month bounds, date encoding, adding
 * periods, counting days in the actual and the 30-day commercial calendar, month names and date
 * texts. Most tests walk a table of named cases and print the name when one fails. Dates are
 * compared through dateText, so a stray time of day fails too and a failure shows a readable date.
 * The functions are called without an instance; the last two tests put Spanish format settings in
 * place first.
 */
#include "library/dtm_gn_libre.h"
#include "library/test_utilities.h"
#include "platform/fmt.h"
#include "platform/platformtest.h"

#include <gtest/gtest.h>

using namespace veltra;
using library::TDtmGnLibre;
using test::dateText;
using test::errorOf;
using test::ymd;
using test::ymdhms;

namespace {

// The message expected when a day can't be turned into a date; EncodeDateC lets it through
// unchanged.
const QString kFechaInvalida = QStringLiteral("Invalid argument to date encode");

}  // namespace

TEST(GnLibreCalendar, ComponentsAndMonthBounds) {
    // The time of 13:45 is there on purpose: the bounds checked below must come back at midnight.
    const dt::TDateTime v = ymdhms(2024, 2, 15, 13, 45);
    EXPECT_EQ(TDtmGnLibre::Year(v), 2024);
    EXPECT_EQ(TDtmGnLibre::Month(v), 2);
    EXPECT_EQ(TDtmGnLibre::Day(v), 15);
    EXPECT_EQ(dateText(TDtmGnLibre::EneroPrimero(v)), dateText(ymd(2024, 1, 1)));
    EXPECT_EQ(dateText(TDtmGnLibre::DiciembreUltimo(v)), dateText(ymd(2024, 12, 31)));
    EXPECT_EQ(dateText(TDtmGnLibre::PrimerDiaDelMes(v)), dateText(ymd(2024, 2, 1)));

    // The start days include the first and the last of a month, so that a result that slips into a
    // neighbouring month shows up.
    const struct {
        const char* name;
        dt::TDateTime date;
        dt::TDateTime expected;
    } lastDays[] = {
        {"leap February, first day", ymd(2024, 2, 1), ymd(2024, 2, 29)},
        {"leap February, with a time", ymdhms(2024, 2, 15, 23, 59), ymd(2024, 2, 29)},
        {"leap February, last day", ymd(2024, 2, 29), ymd(2024, 2, 29)},
        {"common February", ymd(2023, 2, 10), ymd(2023, 2, 28)},
        {"30-day month from the 30th", ymd(2023, 4, 30), ymd(2023, 4, 30)},
        {"31-day month from the 31st", ymd(2023, 1, 31), ymd(2023, 1, 31)},
        {"December", ymd(2023, 12, 5), ymd(2023, 12, 31)},
    };
    for (const auto& c : lastDays)
        EXPECT_EQ(dateText(TDtmGnLibre::UltimoDiaDelMes(c.date)), dateText(c.expected)) << c.name;
}

TEST(GnLibreCalendar, LeapYearsHaveNoCenturyRule) {
    // EsBisiesto looks at divisibility by 4 alone, so 1900 and 2100 count as leap years. The date
    // functions do not follow it: EncodeDateC gives February of 2100 28 days, as a later test
    // fixes. Code that mixes the two must expect them to disagree for such years.
    const struct {
        quint16 year;
        bool expected;
    } cases[] = {{1900, true}, {2000, true}, {2100, true}, {2023, false}, {2024, true}, {2026, false}};
    for (const auto& c : cases) EXPECT_EQ(TDtmGnLibre::EsBisiesto(c.year), c.expected) << c.year;
}

TEST(GnLibreCalendar, EncodeDateCNormalisesMonthAndDay) {
    // The month is carried into the year first, and then the day is cut to the length of the month
    // reached. For 2023, month 14, day 31: month 14 is February 2024, and 31 becomes 29. Month 0
    // is December of the year before, and month -12 is December 2021.
    const struct {
        const char* name;
        qint16 y, m, d;
        dt::TDateTime expected;
    } cases[] = {
        {"month 14 into a leap February", 2023, 14, 31, ymd(2024, 2, 29)},
        {"month 13", 2023, 13, 5, ymd(2024, 1, 5)},
        {"month 0", 2023, 0, 15, ymd(2022, 12, 15)},
        {"month -12", 2023, -12, 10, ymd(2021, 12, 10)},
        {"month 25", 2023, 25, 1, ymd(2025, 1, 1)},
        {"common February 30th", 2023, 2, 30, ymd(2023, 2, 28)},
        {"leap February 31st", 2024, 2, 31, ymd(2024, 2, 29)},
        {"April 31st", 2023, 4, 31, ymd(2023, 4, 30)},
        {"November 31st", 2023, 11, 31, ymd(2023, 11, 30)},
        {"June 30th untouched", 2023, 6, 30, ymd(2023, 6, 30)},
        {"February of 2100 has no 29th", 2100, 2, 29, ymd(2100, 2, 28)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateText(TDtmGnLibre::EncodeDateC(c.y, c.m, c.d)), dateText(c.expected)) << c.name;
    // Days are cut down to the month's end but not carried over: day 0 and day 32 of January raise
    // an error instead of moving to the neighbouring month.
    EXPECT_EQ(errorOf([] { TDtmGnLibre::EncodeDateC(2023, 1, 0); }), kFechaInvalida);
    EXPECT_EQ(errorOf([] { TDtmGnLibre::EncodeDateC(2023, 1, 32); }), kFechaInvalida);
}

TEST(GnLibreCalendar, SumaAFecha) {
    const struct {
        const char* name;
        qint16 n;
        // D for days, S for weeks, M for months, A or Y for years, in either letter case.
        char unit;
        dt::TDateTime date;
        // When true, the count starts one day later: one week from 25 December starts at the 26th
        // and ends on 2 January.
        bool fromNextDay;
        // Months and years keep the day of the month if the target has it and otherwise take its
        // last day, so 31 January plus one month is 28 February. They also drop the time, whereas
        // adding days keeps it: 10:30 stays 10:30.
        dt::TDateTime expected;
    } cases[] = {
        {"month from the 31st, common year", 1, 'M', ymd(2023, 1, 31), false, ymd(2023, 2, 28)},
        {"month from the 30th, counted from the next day", 1, 'M', ymd(2023, 1, 30), true, ymd(2023, 2, 28)},
        {"month from the 31st, leap year", 1, 'M', ymd(2024, 1, 31), false, ymd(2024, 2, 29)},
        {"month into a 30-day month", 1, 'M', ymd(2023, 3, 31), false, ymd(2023, 4, 30)},
        {"month back over the year", -1, 'M', ymd(2023, 1, 31), false, ymd(2022, 12, 31)},
        {"thirteen months back", -13, 'M', ymd(2023, 1, 15), false, ymd(2021, 12, 15)},
        {"twelve months", 12, 'm', ymd(2023, 1, 15), false, ymd(2024, 1, 15)},
        {"year from a leap day", 1, 'A', ymd(2024, 2, 29), false, ymd(2025, 2, 28)},
        {"year, unit Y in lower case", -4, 'y', ymd(2024, 2, 29), false, ymd(2020, 2, 29)},
        {"month drops the time", 1, 'M', ymdhms(2023, 1, 31, 10, 30), false, ymd(2023, 2, 28)},
        {"days keep the time", 1, 'D', ymdhms(2023, 1, 31, 10, 30), false, ymdhms(2023, 2, 1, 10, 30)},
        {"negative days", -1, 'd', ymd(2023, 3, 1), false, ymd(2023, 2, 28)},
        {"weeks", 2, 'S', ymd(2023, 12, 25), false, ymd(2024, 1, 8)},
        {"weeks from the next day", 1, 's', ymd(2023, 12, 25), true, ymd(2024, 1, 2)},
        {"month of 2100 from the 31st", 1, 'M', ymd(2100, 1, 31), false, ymd(2100, 2, 28)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateText(TDtmGnLibre::SumaAFecha(c.n, QChar(c.unit), c.date, c.fromNextDay)),
                  dateText(c.expected))
            << c.name;
    // An unknown unit raises an error instead of returning the date unchanged.
    EXPECT_EQ(errorOf([] { TDtmGnLibre::SumaAFecha(1, 'x', ymd(2023, 1, 1), false); }),
              "Unidad de Tiempo inválida para la función SumaAFecha");
}

TEST(GnLibreCalendar, SumaAFechaComerc) {
    const struct {
        const char* name;
        qint16 n;
        char unit;
        dt::TDateTime date;
        bool fromNextDay;
        // 'C' chooses the commercial calendar, in which a 31st does not count as a day. The letter
        // must be a capital: with 'c' the result is that of the actual calendar.
        char calendar;
        // In the commercial calendar the end moves on by one day for each 31st passed. 25 January
        // plus 10 days is 4 February, and the 31st in between makes it the 5th. The start date
        // counts as passed, so zero days from 31 January gives 1 February. The date reached does
        // not: 46 days from 15 December pass 31 December and end on 31 January, which adds no
        // further day.
        dt::TDateTime expected;
    } cases[] = {
        {"one 31st in the window", 10, 'D', ymd(2023, 1, 25), false, 'C', ymd(2023, 2, 5)},
        {"actual calendar", 10, 'D', ymd(2023, 1, 25), false, 'A', ymd(2023, 2, 4)},
        {"the 31st reached by the count is not counted", 46, 'D', ymd(2022, 12, 15), false, 'C',
         ymd(2023, 1, 31)},
        {"two 31sts", 60, 'd', ymd(2022, 12, 15), false, 'C', ymd(2023, 2, 15)},
        {"window from the next day", 5, 'D', ymd(2023, 1, 29), true, 'C', ymd(2023, 2, 5)},
        {"zero days from a 31st", 0, 'D', ymd(2023, 1, 31), false, 'C', ymd(2023, 2, 1)},
        {"calendar letter is case-sensitive", 10, 'D', ymd(2023, 1, 25), false, 'c', ymd(2023, 2, 4)},
        {"months as SumaAFecha", 1, 'M', ymd(2023, 1, 31), false, 'C', ymd(2023, 2, 28)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateText(TDtmGnLibre::SumaAFechaComerc(c.n, QChar(c.unit), c.date, c.fromNextDay,
                                                         QChar(c.calendar))),
                  dateText(c.expected))
            << c.name;
    // The text names SumaAFecha although SumaAFechaComerc was called; both functions report a bad
    // unit with the same message.
    EXPECT_EQ(errorOf([] { TDtmGnLibre::SumaAFechaComerc(1, 'Q', ymd(2023, 1, 1), false, 'C'); }),
              "Unidad de Tiempo inválida para la función SumaAFecha");
}

TEST(GnLibreCalendar, DiasEntreAndDiasEntreConsol) {
    const struct {
        const char* name;
        dt::TDateTime ini, fin;
        // Only the first letter is read, so "Actual" works like "A". An unknown letter or an empty
        // text gives 0 instead of an error.
        const char* calendar;
        // Both ends count, so the same day gives 1. In the commercial calendar months have 30
        // days: 15 January to 14 March is 60 - 1 + 1 = 60. The result is a 16-bit number: a
        // century is 36001 days, which wraps to 36001 - 65536 = -29535.
        qint16 dias, consol;
    } cases[] = {
        {"actual, January", ymd(2023, 1, 1), ymd(2023, 1, 31), "A", 31, 31},
        {"actual, swapped", ymd(2023, 1, 31), ymd(2023, 1, 1), "A", 31, -29},
        {"actual, same day", ymd(2023, 5, 5), ymd(2023, 5, 5), "A", 1, 1},
        {"actual, part of a day not counted", ymdhms(2023, 1, 1, 18, 0), ymdhms(2023, 1, 3, 6, 0), "A", 2, 2},
        {"actual, first letter only", ymd(2023, 1, 1), ymd(2023, 1, 10), "Actual", 10, 10},
        {"commercial, January", ymd(2023, 1, 1), ymd(2023, 1, 31), "C", 30, 30},
        {"commercial, common February", ymd(2023, 2, 1), ymd(2023, 2, 28), "C", 30, 30},
        {"commercial, leap February to the 28th", ymd(2024, 2, 1), ymd(2024, 2, 28), "C", 28, 28},
        {"commercial, leap February whole", ymd(2024, 2, 1), ymd(2024, 2, 29), "C", 30, 30},
        {"commercial, mid-month to mid-month", ymd(2023, 1, 15), ymd(2023, 3, 14), "C", 60, 60},
        {"commercial, start in February keeps its day", ymd(2023, 2, 28), ymd(2023, 3, 31), "C", 33, 33},
        {"commercial, 31st to 31st", ymd(2023, 1, 31), ymd(2023, 3, 31), "C", 61, 61},
        {"commercial, February end to the day before", ymd(2023, 2, 28), ymd(2024, 2, 28), "C", 360, 362},
        {"commercial, leap February end to the day before", ymd(2024, 2, 29), ymd(2025, 2, 27), "C", 360,
         361},
        {"commercial, year", ymd(2023, 1, 1), ymd(2023, 12, 31), "C", 360, 360},
        {"commercial, end before start", ymd(2023, 3, 15), ymd(2023, 1, 15), "C", -59, -59},
        {"commercial, February of 2100", ymd(2100, 2, 1), ymd(2100, 2, 28), "C", 30, 30},
        {"commercial, a century wraps the 16-bit count", ymd(1900, 1, 1), ymd(2000, 1, 1), "C", -29535,
         -29535},
        {"unknown calendar", ymd(2023, 1, 1), ymd(2023, 1, 31), "X", 0, 0},
        {"no calendar", ymd(2023, 1, 1), ymd(2023, 1, 31), "", 0, 0},
    };
    for (const auto& c : cases) {
        // In the actual calendar DiasEntre ignores the order of the dates, so 31 January back to 1
        // January is 31. In the commercial one it goes negative when the end comes first.
        EXPECT_EQ(TDtmGnLibre::DiasEntre(c.ini, c.fin, c.calendar), c.dias) << c.name;
        // DiasEntreConsol keeps the sign in the actual calendar as well: the same swapped pair
        // gives -30 + 1 = -29. The two also differ in the commercial calendar for periods from the
        // end of February to the day before its end a year later.
        EXPECT_EQ(TDtmGnLibre::DiasEntreConsol(c.ini, c.fin, c.calendar), c.consol) << c.name;
    }
}

TEST(GnLibreCalendar, CommercialMonthEnds) {
    const struct {
        const char* name;
        quint16 y, m, d;
        // limit is the day after ValidarLimFecCalCom, which moves a 31st and the last day of
        // February to 30. inicial is the day after ValidarLimFecCalComInic, which leaves February
        // alone. 28 February is the last day in 2023 but not in 2024, so it becomes 30 only in
        // 2023.
        quint16 limit, inicial;
    } cases[] = {
        {"31st", 2023, 1, 31, 30, 30},
        {"30th of a 31-day month", 2023, 1, 30, 30, 30},
        {"30th of a 30-day month", 2023, 4, 30, 30, 30},
        {"common February's end", 2023, 2, 28, 30, 28},
        {"leap February's end", 2024, 2, 29, 30, 29},
        {"leap February's 28th", 2024, 2, 28, 28, 28},
        {"mid-month", 2023, 7, 15, 15, 15},
    };
    for (const auto& c : cases) {
        // Copies, because the functions change their arguments in place.
        quint16 y = c.y, m = c.m, d = c.d;
        TDtmGnLibre::ValidarLimFecCalCom(y, m, d);
        EXPECT_EQ(d, c.limit) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
        EXPECT_EQ(m, c.m) << c.name;
        // The first call may have changed the day, so the second one gets the original again.
        d = c.d;
        TDtmGnLibre::ValidarLimFecCalComInic(y, m, d);
        EXPECT_EQ(d, c.inicial) << c.name;
    }
}

TEST(GnLibreCalendar, NombreMes) {
    const char* const full[] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    const char* const abbreviated[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                       "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    for (int m = 1; m <= 12; ++m) {
        // Months count from 1 and the array from 0, hence m - 1.
        EXPECT_EQ(TDtmGnLibre::NombreMes(qint16(m), 'C'), full[m - 1]) << m;
        EXPECT_EQ(TDtmGnLibre::NombreMes(qint16(m), 'A'), abbreviated[m - 1]) << m;
    }
    // Only a capital 'C' gives the full name; the lower-case letter falls to the abbreviation.
    // Months outside 1 to 12 give an empty text and no error.
    EXPECT_EQ(TDtmGnLibre::NombreMes(9, 'c'), "SEP");
    EXPECT_EQ(TDtmGnLibre::NombreMes(13, 'C'), "");
    EXPECT_EQ(TDtmGnLibre::NombreMes(0, 'A'), "");
}

TEST(GnLibreCalendar, FormatearFechaLowerCasesThePicture) {
    // The month name "febrero" expected below comes from these settings, so the test does not
    // depend on the machine's language.
    test::ScopedSettings settings{test::spanishSettings()};
    const dt::TDateTime v = ymdhms(2023, 2, 5, 9, 7, 3);
    EXPECT_EQ(TDtmGnLibre::FormatearFecha(v, "DD/MM/YYYY"), "05/02/2023");
    EXPECT_EQ(TDtmGnLibre::FormatearFecha(v, "YYYY-MM-DD HH:NN:SS"), "2023-02-05 09:07:03");
    // The whole picture is put in lower case, the quoted text included, so "DE" comes out as "de".
    EXPECT_EQ(TDtmGnLibre::FormatearFecha(v, "D \"DE\" MMMM"), "5 de febrero");
}

TEST(GnLibreCalendar, EsFecha) {
    // The texts below are read day first. That is why "31/02/2023" is an impossible date and
    // "05/02/2023" is 5 February.
    test::ScopedSettings settings{test::spanishSettings()};
    const struct {
        const char* name;
        Variant value;
        bool expected;
    } cases[] = {
        {"date", Variant::date(ymd(2023, 2, 5)), true},
        {"date text", Variant("05/02/2023"), true},
        {"date and time text", Variant("05/02/2023 10:30"), true},
        {"impossible date text", Variant("31/02/2023"), false},
        {"word", Variant("mañana"), false},
        {"number", Variant(45000), true},
        {"null", Variant::null(), false},
        {"array", Variant(VariantArray{1, 2}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(TDtmGnLibre::EsFecha(c.value), c.expected) << c.name;
}
