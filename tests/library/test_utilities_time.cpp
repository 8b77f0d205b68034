#include "library/dtm_gn_libre.h"
#include "library/test_utilities.h"

#include <gtest/gtest.h>

using namespace veltra;
using library::TDtmGnLibre;
using test::dateText;
using test::errorOf;
using test::ymd;

namespace {

dt::TDateTime hm(int h, int n, int s = 0, int ms = 0) {
    return dt::encodeTime(h, n, s, ms);
}

const QString kHoraInvalida = QStringLiteral("Invalid argument to time encode");
const QString kAccionInvalida = QStringLiteral("Accion inválida para la función Cronometro");

}  // namespace

TEST(GnLibreTime, SumaATiempo) {
    const struct {
        const char* name;
        qint16 n;
        char unit;
        dt::TDateTime time;
        dt::TDateTime expected;
    } cases[] = {
        {"minutes in lower case carry into the hour", 30, 'm', hm(10, 45), hm(11, 15)},
        {"negative minutes", -10, 'M', hm(10, 45), hm(10, 35)},
        {"hours up to the last hour", 13, 'H', hm(10, 0), hm(23, 0)},
        {"seconds carry twice", 3600, 'S', hm(10, 59, 30), hm(11, 59, 30)},
        {"milliseconds carry", 1500, 'l', hm(10, 0, 59), hm(10, 1, 0, 500)},
        {"the date part is dropped", 30, 'M', ymd(2023, 2, 5) + hm(10, 45), hm(11, 15)},
        {"another unit adds nothing", 5, 'X', hm(10, 45), hm(10, 45)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateText(TDtmGnLibre::SumaATiempo(c.n, QChar(c.unit), c.time)), dateText(c.expected))
            << c.name;
    EXPECT_EQ(errorOf([] { TDtmGnLibre::SumaATiempo(-30, 'M', hm(10, 15)); }), kHoraInvalida);
    EXPECT_EQ(errorOf([] { TDtmGnLibre::SumaATiempo(14, 'H', hm(10, 0)); }), kHoraInvalida);
    EXPECT_EQ(errorOf([] { TDtmGnLibre::SumaATiempo(-11, 'h', hm(10, 0)); }), kHoraInvalida);
}

TEST(GnLibreTime, TimeEllapsed) {
    const dt::TDateTime start = ymd(2023, 6, 1) + hm(8, 0);
    const double msPerDay = 86400000.0;
    const struct {
        const char* name;
        double ms;
        const char* expected;
    } cases[] = {
        {"nothing", 0, "0D:0H:0M:0S."},
        {"ninety and a half seconds", 90500, "0D:0H:1M:30S."},
        {"all four parts, fraction of a second dropped", ((26 * 60 + 3) * 60 + 4.9) * 1000, "1D:2H:3M:4S."},
        {"just short of 26 hours", 26 * 3600000.0 - 0.5, "1D:1H:59M:59S."},
        {"several days", 3 * msPerDay + 61500, "3D:0H:1M:1S."},
        {"end before start", -90500, "0D:0H:-1M:-30S."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDtmGnLibre::TimeEllapsed(start, start + c.ms / msPerDay), c.expected) << c.name;
}

TEST(GnLibreTime, StopwatchesMeasureFromTheirStart) {
    const dt::TDateTime before = dt::now();
    const dt::TDateTime started = TDtmGnLibre::IniciarCronometro(1);
    const dt::TDateTime after = dt::now();
    EXPECT_GE(started, before);
    EXPECT_LE(started, after);

    TDtmGnLibre::Cronometro(2, 'I');
    const dt::TDateTime beforeRead = dt::now();
    const dt::TDateTime elapsed = TDtmGnLibre::GetTiempoCronometro(1);
    const dt::TDateTime afterRead = dt::now();
    // starting slot 2 left slot 1 alone
    EXPECT_GE(elapsed, beforeRead - started);
    EXPECT_LE(elapsed, afterRead - started);
    EXPECT_GE(TDtmGnLibre::Cronometro(1, 'R'), elapsed);
}

TEST(GnLibreTime, StopwatchNeverStartedMeasuresFromTheZeroDate) {
    const dt::TDateTime before = dt::now();
    const dt::TDateTime elapsed = TDtmGnLibre::GetTiempoCronometro(5);
    EXPECT_GE(elapsed, before);
    EXPECT_LE(elapsed, dt::now());
}

TEST(GnLibreTime, StopwatchRejectsActionsAndSlots) {
    EXPECT_EQ(errorOf([] { TDtmGnLibre::Cronometro(1, 'i'); }), kAccionInvalida);
    EXPECT_EQ(errorOf([] { TDtmGnLibre::Cronometro(1, 'X'); }), kAccionInvalida);
    EXPECT_EQ(errorOf([] { TDtmGnLibre::IniciarCronometro(0); }),
              "Cronómetro 0 inválido para la función Cronometro");
    EXPECT_EQ(errorOf([] { TDtmGnLibre::GetTiempoCronometro(6); }),
              "Cronómetro 6 inválido para la función Cronometro");
}
