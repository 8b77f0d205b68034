#include "library/dtm_gn_libre.h"

#include "platform/error.h"

#include <cmath>

namespace veltra::library {

namespace {

constexpr qint64 kMsPorDia = 86400000;
constexpr qint64 kMsPorHora = 3600000;
constexpr qint64 kMsPorMinuto = 60000;

}  // namespace

TDateTime TDtmGnLibre::SumaATiempo(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo) {
    const dt::TimeParts t = dt::decodeTime(pTDTiempo);
    // 16-bit unsigned components: a component taken below zero wraps and then fails below
    quint16 hour = quint16(t.hour), minute = quint16(t.minute), second = quint16(t.second),
            msec = quint16(t.msec);
    const quint16 amount = quint16(pSmCantidad);
    switch (pChUnidad.toUpper().unicode()) {
        case 'H':
            hour = quint16(hour + amount);
            break;
        case 'M':
            minute = quint16(minute + amount);
            break;
        case 'S':
            second = quint16(second + amount);
            break;
        case 'L':
            msec = quint16(msec + amount);
            break;
        default:
            break;
    }
    second = quint16(second + msec / 1000);
    msec %= 1000;
    minute = quint16(minute + second / 60);
    second %= 60;
    hour = quint16(hour + minute / 60);
    minute %= 60;
    // the platform would take 24:00 as the end of the day; a time of day here stays below it
    if (hour >= 24) throw Error(QStringLiteral("Invalid argument to time encode"));
    return dt::encodeTime(hour, minute, second, msec);
}

QString TDtmGnLibre::TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina) {
    qint64 ms = qint64(std::trunc((pDtHorFina - pDtHorInic) * double(kMsPorDia)));
    const qint64 d = ms / kMsPorDia;
    ms -= d * kMsPorDia;
    const qint64 h = ms / kMsPorHora;
    ms -= h * kMsPorHora;
    const qint64 m = ms / kMsPorMinuto;
    ms -= m * kMsPorMinuto;
    const qint64 s = ms / 1000;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(d).arg(h).arg(m).arg(s);
}

}  // namespace veltra::library
