/*
 * Does date arithmetic on TDateTime values, where 1 is a day and the fraction is the time of day,
 * in the real calendar and in a commercial one of 30-day months and 360-day years. Month and year
 * steps go through EncodeDateC, which carries months across years and pulls the day back to the
 * month's end. Commercial counts go through commercialDays, which rewrites month ends as day 30
 * before subtracting. SumaAFechaComerc falls back on SumaAFecha for whatever is not a commercial
 * day step. Nothing is remembered between calls.
 */
#include "library/dtm_gn_libre.h"

#include "platform/error.h"
#include "platform/fmt.h"

#include <cmath>
#include <cstdlib>

namespace veltra::library {

namespace {

// February's real last day. The clamps below use it rather than EsBisiesto so that the century
// years without a 29 February (1900, 2100) never produce a date that cannot be encoded.
int lastDayOfFebruary(int year) {
    return dt::daysInMonth(year, 2);
}

bool isLastDayOfFebruary(const dt::DateParts& d) {
    return d.month == 2 && d.day == lastDayOfFebruary(d.year);
}

// The commercial span as a 16-bit count: the arithmetic wraps as the stored count does.
qint16 commercialSpan(const dt::DateParts& ini, const dt::DateParts& fin, int plusOne) {
    // From 15 January to 14 February of one year with plusOne 1 this gives 30 - 1 + 1 = 30. Spans
    // above 32767 days wrap to negative values.
    return qint16(360 * (fin.year - ini.year) + 30 * (fin.month - ini.month) + (fin.day - ini.day) + plusOne);
}

// Whole days between two date-times in either order, each read to the millisecond first so that a
// time of day stored a hair short does not lose a day.
qint64 wholeDaysBetween(TDateTime a, TDateTime b) {
    const qint64 ms = std::llabs(std::llround(b * 86400000.0) - std::llround(a * 86400000.0));
    return ms / 86400000;
}

using Adjust = void (*)(quint16&, quint16&, quint16&);

// The rules take quint16 references while DateParts has its own field type, so the parts are
// copied out, adjusted and copied back.
void adjust(dt::DateParts& d, Adjust f) {
    quint16 y = quint16(d.year), m = quint16(d.month), day = quint16(d.day);
    f(y, m, day);
    d.year = y;
    d.month = m;
    d.day = day;
}

// Commercial days between two dates; startAdjust is the rule applied to the start date.
qint16 commercialDays(TDateTime pIni, TDateTime pFin, Adjust startAdjust) {
    dt::DateParts ini = dt::decodeDate(pIni);
    dt::DateParts fin = dt::decodeDate(pFin);
    const bool bothInFebruary = ini.month == 2 && fin.month == 2;
    // With ValidarLimFecCalCom as start rule, 28 February 2023 to 27 February 2025 moves the end
    // to the 28th, turns both days into 30 and gives exactly 720, with no extra day added.
    if (bothInFebruary && isLastDayOfFebruary(ini) && fin.day + 1 == lastDayOfFebruary(fin.year)) {
        // the day before February's end closes a whole number of 360-day years
        fin.day += 1;
        adjust(ini, startAdjust);
        adjust(fin, &TDtmGnLibre::ValidarLimFecCalCom);
        return commercialSpan(ini, fin, 0);
    }
    // A February start keeps its real day here, while an end on February's last day still becomes
    // 30. So 1 January to 28 February 2023 gives 30 + 29 + 1 = 60, both ends counted.
    if (ini.month != 2) adjust(ini, startAdjust);
    adjust(fin, &TDtmGnLibre::ValidarLimFecCalCom);
    return commercialSpan(ini, fin, 1);
}

}  // namespace

quint16 TDtmGnLibre::Year(TDateTime pTDFecha) {
    return quint16(dt::decodeDate(pTDFecha).year);
}

quint16 TDtmGnLibre::Month(TDateTime pTDFecha) {
    return quint16(dt::decodeDate(pTDFecha).month);
}

quint16 TDtmGnLibre::Day(TDateTime pTDFecha) {
    return quint16(dt::decodeDate(pTDFecha).day);
}

TDateTime TDtmGnLibre::EneroPrimero(TDateTime pDTFecha) {
    return dt::encodeDate(dt::decodeDate(pDTFecha).year, 1, 1);
}

TDateTime TDtmGnLibre::DiciembreUltimo(TDateTime pDTFecha) {
    return dt::encodeDate(dt::decodeDate(pDTFecha).year, 12, 31);
}

TDateTime TDtmGnLibre::PrimerDiaDelMes(TDateTime pDTFecha) {
    const dt::DateParts d = dt::decodeDate(pDTFecha);
    return dt::encodeDate(d.year, d.month, 1);
}

TDateTime TDtmGnLibre::UltimoDiaDelMes(TDateTime pDTFecha) {
    // Stepping to the first of the next month and back one day needs no table of month lengths. 31
    // January 2023 becomes 28 February, then 1 February, then 31 January.
    return PrimerDiaDelMes(SumaAFecha(1, 'm', pDTFecha, false)) - 1;
}

bool TDtmGnLibre::EsBisiesto(quint16 pWoAno) {
    return pWoAno % 4 == 0;
}

// Accepts a month outside 1 to 12, as month sums produce, and carries it into the year. Only days
// 29 to 31 in February and day 31 in 30-day months are pulled back; other days reach encodeDate as
// given.
TDateTime TDtmGnLibre::EncodeDateC(qint16 pSmAno, qint16 pSmMes, qint16 pSmDia) {
    const qint16 step = pSmMes > 0 ? 1 : -1;
    qint16 year = pSmAno, month = pSmMes, day = pSmDia;
    // Month 14 of 2023 becomes month 2 of 2024. Month 0 or below walks backwards, so month -1 of
    // 2023 becomes November 2022.
    while (month < 1 || month > 12) {
        year = qint16(year + step);
        month = qint16(month - 12 * step);
    }
    if (month == 2) {
        if (day >= 29 && day <= 31) day = qint16(lastDayOfFebruary(year));
    } else if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31) {
        day = 30;
    }
    return dt::encodeDate(year, month, day);
}

TDateTime TDtmGnLibre::SumaAFecha(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                  bool pBoAjusteUnDia) {
    // The extra day is added before the unit is applied, which matters at month ends: 31 January
    // 2023 plus one month is 28 February, but with the adjustment it starts at 1 February and
    // gives 1 March.
    const TDateTime start = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
    switch (pChUnidad.toUpper().unicode()) {
        case 'A':
        case 'Y': {
            const dt::DateParts d = dt::decodeDate(start);
            // Year and month steps are rebuilt from year, month and day, so the time of day is
            // dropped; the day and week steps below keep it.
            return EncodeDateC(qint16(d.year + pSmCantidad), qint16(d.month), qint16(d.day));
        }
        case 'M': {
            const dt::DateParts d = dt::decodeDate(start);
            return EncodeDateC(qint16(d.year), qint16(d.month + pSmCantidad), qint16(d.day));
        }
        case 'D':
            return start + pSmCantidad;
        case 'S':
            return start + 7 * pSmCantidad;
        default:
            throw Error(QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

TDateTime TDtmGnLibre::SumaAFechaComerc(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                        bool pBoAjusteUnDia, QChar pChTipoCalen) {
    // The unit is accepted in either case, but the calendar type must be an uppercase C.
    if (pChUnidad.toUpper() != u'D' || pChTipoCalen != u'C')
        return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
    const TDateTime start = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
    const TDateTime end = start + pSmCantidad;
    // only the 31sts of the first window count, not those of the days they add
    int count = 0;
    // Both ends of the window are tested. 30 January 2023 plus 5 days spans up to 4 February and
    // holds one 31st, so the result is 5 February. A negative amount does not enter the loop.
    for (int k = 0; k <= pSmCantidad; ++k)
        if (dt::decodeDate(start + k).day == 31) ++count;
    return end + count;
}

qint16 TDtmGnLibre::DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                              const QString& pStTipoDeCalentario) {
    const QChar tipo = pStTipoDeCalentario.isEmpty() ? QChar() : pStTipoDeCalentario.at(0);
    // Both ends count and the order of the dates does not matter: 1 to 31 January gives 31 either
    // way round. A type other than A or C, or an empty one, falls through to 0.
    if (tipo == u'A') return qint16(wholeDaysBetween(pDTFechaIni, pDTFechaFin) + 1);
    if (tipo == u'C') return commercialDays(pDTFechaIni, pDTFechaFin, &ValidarLimFecCalCom);
    return 0;
}

qint16 TDtmGnLibre::DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                    const QString& pStTipoDeCalentario) {
    const QChar tipo = pStTipoDeCalentario.isEmpty() ? QChar() : pStTipoDeCalentario.at(0);
    // Signed, unlike DiasEntre: an end ten whole days before the start gives -9. The fraction is
    // cut toward zero without rounding to the millisecond first.
    if (tipo == u'A') return qint16(qint64(std::trunc(pDTFechaFin - pDTFechaIni + 1)));
    // The two start rules part only when both dates are in February, since commercialDays skips
    // any other February start and both rules turn a 31st into 30.
    if (tipo == u'C') return commercialDays(pDTFechaIni, pDTFechaFin, &ValidarLimFecCalComInic);
    return 0;
}

void TDtmGnLibre::ValidarLimFecCalCom(quint16& pWoYear, quint16& pWoMonth, quint16& pWoDay) {
    // February's real last day counts as day 30, so 28 February 2023 becomes 30, but 28 February
    // 2024 stays 28 because that month ends on the 29th.
    const int limit = pWoMonth == 2 ? lastDayOfFebruary(pWoYear) : 31;
    if (pWoDay == limit) pWoDay = 30;
}

// Year and month go unused but stay in the signature so that the method fits the Adjust pointer
// type.
void TDtmGnLibre::ValidarLimFecCalComInic(quint16&, quint16&, quint16& pWoDay) {
    if (pWoDay == 31) pWoDay = 30;
}

QString TDtmGnLibre::NombreMes(qint16 pSmMes, QChar pChTipo) {
    static const char* const full[12] = {"ENERO",      "FEBRERO", "MARZO",     "ABRIL",
                                         "MAYO",       "JUNIO",   "JULIO",     "AGOSTO",
                                         "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    static const char* const shortNames[12] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                               "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    // The range check comes before the tables are indexed with month - 1; a month outside 1 to 12
    // gives a null string. Only an uppercase C picks the full names.
    if (pSmMes < 1 || pSmMes > 12) return QString();
    return QString::fromLatin1(pChTipo == u'C' ? full[pSmMes - 1] : shortNames[pSmMes - 1]);
}

QString TDtmGnLibre::FormatearFecha(TDateTime pTDFecha, const QString& pStFormato) {
    // The format is lowered as a whole, so any literal text inside it comes out in lowercase too.
    return fmt::formatDateTime(pStFormato.toLower(), pTDFecha);
}

bool TDtmGnLibre::EsFecha(const Variant& pVrFecha) {
    // a variant's conversion raises nothing but conversion errors; anything else goes on up
    try {
        pVrFecha.toDateTime();
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace veltra::library
