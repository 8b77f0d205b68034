#include "server/app/listen_policy.h"

#include <QHostAddress>

namespace veltra::server {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    // a name other than localhost may resolve to anything: it is not taken as loopback
    if (!address.setAddress(host)) return false;
    return address.isLoopback();
}

ListenCheck checkListen(const AppConfig& c) {
    ListenCheck r;
    if (!c.tlsCertFile.isEmpty() || isLoopbackHost(c.listenHost)) return r;
    const QString where = c.listenHost.isEmpty() ? QStringLiteral("todas las direcciones") : c.listenHost;
    if (!c.allowPlainHttp) {
        r.refusal =
            QStringLiteral(
                "No se escucha en %1 sin cifrar: las claves de los usuarios viajarían en claro por la "
                "red. Dé --tls-cert y --tls-key (veltra-appserver cert --host NOMBRE crea un "
                "certificado propio), o --allow-plain-http si un proxy que cifra está delante")
                .arg(where);
    } else {
        r.warning =
            QStringLiteral(
                "Atención: se escucha en %1 por HTTP sin cifrar (--allow-plain-http); las claves solo "
                "están protegidas si un proxy con TLS está delante")
                .arg(where);
    }
    return r;
}

}  // namespace veltra::server
