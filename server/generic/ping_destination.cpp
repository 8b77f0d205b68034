#include "server/generic/ping_destination.h"

#include <QHostInfo>

namespace veltra::server {

namespace {

QStringList& allowed() {
    static QStringList hosts;
    return hosts;
}

}  // namespace

void PingDestination::allow(const QStringList& hosts) {
    allowed() = hosts;
}

bool PingDestination::isInternal(const QHostAddress& a) {
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped) {
        const auto in = [v4](quint32 net, int bits) { return (v4 >> (32 - bits)) == (net >> (32 - bits)); };
        return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) ||
               in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0000000, 24) || in(0xC0A80000, 16) ||
               in(0xC6120000, 15) || v4 >= 0xE0000000;
    }
    if (a.protocol() != QAbstractSocket::IPv6Protocol) return true;  // not an address we can judge
    const Q_IPV6ADDR b = a.toIPv6Address();
    return a.isLoopback() || a == QHostAddress(QHostAddress::AnyIPv6) ||
           (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) || (b[0] & 0xfe) == 0xfc || b[0] == 0xff;
}

bool PingDestination::permitted(const QString& host) {
    QString h = host;
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
    for (const QString& a : allowed())
        if (a.compare(h, Qt::CaseInsensitive) == 0) return true;
    QList<QHostAddress> addresses;
    QHostAddress literal;
    if (literal.setAddress(h))
        addresses << literal;
    else
        addresses = QHostInfo::fromName(h).addresses();
    if (addresses.isEmpty()) return false;
    for (const QHostAddress& a : addresses)
        if (isInternal(a)) return false;
    return true;
}

}  // namespace veltra::server
