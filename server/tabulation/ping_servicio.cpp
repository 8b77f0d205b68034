// PingServicio: one GET to the address with a short time-out, redirects not followed (an answer
// of any status means the service is there), certificates checked for https. Addresses of the
// server's own network are refused (see ping_destination.h), and every failure answers the same
// text, so that the answer tells nothing of what is behind an address that does not answer.
#include "platform/rpc/httplib_config.h"
#include "server/generic/ping_destination.h"
#include "server/tabulation/tabulation_functions.h"

#include <QUrl>

namespace veltra::server::tabulation {

int pingServicio(const QString& url, int timeoutSeconds, QString& error) {
    error.clear();
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        u.host().isEmpty()) {
        error = QStringLiteral("La dirección \"%1\" no es una dirección http o https válida").arg(url);
        return 1;
    }
    error = QStringLiteral("El servicio %1 no responde").arg(url);
    if (!PingDestination::permitted(u.host())) return 1;
    const int port = u.port(scheme == QLatin1String("https") ? 443 : 80);
    QString host = u.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    const std::string base = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port).toStdString();
    QString path = u.path(QUrl::FullyEncoded);
    if (path.isEmpty()) path = QStringLiteral("/");
    if (u.hasQuery()) path += QLatin1Char('?') + u.query(QUrl::FullyEncoded);

    httplib::Client client(base);
    const int seconds = timeoutSeconds > 0 ? timeoutSeconds : 5;
    client.set_connection_timeout(seconds, 0);
    client.set_read_timeout(seconds, 0);
    client.set_write_timeout(seconds, 0);
    client.set_follow_location(false);
    client.enable_server_certificate_verification(true);
    const httplib::Result res = client.Get(path.toStdString());
    if (!res) return 1;
    error.clear();
    return 0;
}

}  // namespace veltra::server::tabulation
