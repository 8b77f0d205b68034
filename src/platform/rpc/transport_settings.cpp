/*
 * Works out how and where to connect: time-outs and CA file from the environment, host and port
 * from a server text. Unusable numbers do not raise; they fall back to the defaults.
 */
#include "platform/rpc/transport_settings.h"

namespace veltra::rpc {

TransportSettings TransportSettings::defaults() {
    static const TransportSettings s = [] {
        TransportSettings t;
        t.caFile = qEnvironmentVariable("VELTRA_TLS_CA_FILE");
        bool ok = false;
        // A missing, unparsable, zero or negative value keeps the member's default; the two below
        // follow the same rule.
        const int connect = qEnvironmentVariableIntValue("VELTRA_CONNECT_TIMEOUT_MS", &ok);
        if (ok && connect > 0) t.connectTimeoutMs = connect;
        const qint64 call = qEnvironmentVariable("VELTRA_CALL_TIMEOUT_MS").toLongLong(&ok);
        if (ok && call > 0) t.callTimeoutMs = call;
        const qint64 stall = qEnvironmentVariable("VELTRA_STALL_TIMEOUT_S").toLongLong(&ok);
        // Given in seconds, kept in milliseconds: 30 becomes 30000.
        if (ok && stall > 0) t.stallTimeoutMs = stall * 1000;
        return t;
    }();
    return s;
}

Endpoint Endpoint::parse(const QString& text, bool https) {
    Endpoint e;
    e.https = https;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        e.https = true;
        t = t.mid(8);
    } else if (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        t = t.mid(7);
    }
    if (t.endsWith(QLatin1Char('/'))) t.chop(1);
    // The brackets keep the address's own colons apart from the port's: in "[::1]:7250" the
    // closing one is at 4, so the host is "::1" and ":7250" remains.
    if (t.startsWith(QLatin1Char('['))) {  // [IPv6]:port
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        e.host = t.mid(1, close - 1);
        t = t.mid(close + 1);
        if (t.startsWith(QLatin1Char(':'))) e.port = t.mid(1).toInt();
    } else {
        const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
        e.host = colon < 0 ? t : t.left(colon);
        if (colon >= 0) e.port = t.mid(colon + 1).toInt();
    }
    if (e.host.isEmpty()) e.host = QStringLiteral("127.0.0.1");
    // toInt() gives 0 for text that is no number, so "srv:abc" also ends up with 7250.
    if (e.port <= 0 || e.port > 65535) e.port = 7250;
    return e;
}

QString Endpoint::display() const {
    return QStringLiteral("%1://%2:%3")
        .arg(https ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port);
}

}  // namespace veltra::rpc
