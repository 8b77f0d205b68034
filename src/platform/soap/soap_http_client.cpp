/*
 * Performs one HTTP exchange per call and returns the answer body. post() and get() both go
 * through exchange(), which checks the address, sets up a new httplib client, sends the request
 * and gathers the body through a receiver callback. The callback can stop the transfer and leaves
 * the reason in a flag; the flags, the transport result and the HTTP status are then examined in
 * that order. No connection is kept between calls.
 */
#include "platform/soap/soap_http_client.h"

#include "platform/error.h"
#include "platform/rpc/httplib_config.h"

#include <QElapsedTimer>

namespace veltra::soap {

namespace {

// The library reports a dropped connection and an expired read wait with the same Read code, so
// that message names both. Codes without a case here get the general text.
QString failureText(httplib::Error e) {
    switch (e) {
        case httplib::Error::Connection:
            return QStringLiteral("no se pudo conectar con el servicio");
        case httplib::Error::Read:
            return QStringLiteral("se perdió la conexión o venció el tiempo de espera de la respuesta");
        case httplib::Error::Write:
            return QStringLiteral("no se pudo enviar la solicitud");
        case httplib::Error::SSLConnection:
            return QStringLiteral("falló la conexión segura (TLS)");
        case httplib::Error::SSLServerVerification:
            return QStringLiteral("el certificado del servicio no es válido o no corresponde a su nombre");
        case httplib::Error::SSLLoadingCerts:
            return QStringLiteral("no se pudieron cargar los certificados de confianza");
        case httplib::Error::ConnectionTimeout:
            return QStringLiteral("venció el tiempo de espera de la conexión");
        default:
            return QStringLiteral("error de comunicación");
    }
}

}  // namespace

HttpClient::HttpClient(const rpc::TransportSettings& transport, const SoapLimits& limits)
    : transport_(transport), limits_(limits) {}

QByteArray HttpClient::post(const QUrl& url, const QString& soapAction, const QByteArray& envelope) const {
    return exchange(url, true, soapAction, envelope);
}

QByteArray HttpClient::get(const QUrl& url) const {
    return exchange(url, false, QString(), QByteArray());
}

QByteArray HttpClient::exchange(const QUrl& url, bool post, const QString& soapAction,
                                const QByteArray& body) const {
    // Used in every message below, so that a user name or password in the address does not reach
    // them.
    const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!url.isValid() || url.host().isEmpty() ||
        (!https && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0))
        throw Error(QStringLiteral("Dirección de servicio no válida: \"%1\"").arg(shown));
    std::string host = url.host().toStdString();
    // QUrl gives an IPv6 host without brackets, but before a port they are required: ::1 with port
    // 8080 becomes [::1]:8080.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    const int port = url.port(https ? 443 : 80);
    httplib::Client client((https ? "https://" : "http://") + host + ":" + std::to_string(port));
    client.set_connection_timeout(std::chrono::milliseconds(transport_.connectTimeoutMs));
    // These limits apply to each wait on the socket, not to the exchange as a whole; a service
    // sending a few bytes at a time would never reach them, hence the clock further down.
    client.set_read_timeout(std::chrono::milliseconds(limits_.callTimeoutMs));
    client.set_write_timeout(std::chrono::milliseconds(limits_.callTimeoutMs));
    if (https) {
        client.enable_server_certificate_verification(true);
        // With no CA file set, the library's default certificates are used; verification stays on
        // either way.
        if (!transport_.caFile.isEmpty()) client.set_ca_cert_path(transport_.caFile.toStdString());
    }

    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty()) path = QStringLiteral("/");
    if (url.hasQuery()) path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);

    httplib::Request req;
    req.method = post ? "POST" : "GET";
    req.path = path.toStdString();
    if (post) {
        req.set_header("Content-Type", "text/xml; charset=utf-8");
        req.set_header("SOAPAction", ("\"" + soapAction + "\"").toStdString());
        req.body.assign(body.constData(), size_t(body.size()));
    }
    // The body is gathered here so that its size and the time it takes stay bounded.
    std::string answer;
    QElapsedTimer clock;
    // Started before send(), so connecting and sending the request also count against the call
    // time-out.
    clock.start();
    bool tooLarge = false, tooSlow = false;
    req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
        // Tested before appending, so the buffer never grows past the limit. With a limit of 1000
        // bytes and 900 held, a piece of 100 is taken and one of 101 stops the transfer.
        if (qint64(answer.size() + length) > limits_.maxAnswerBytes) {
            tooLarge = true;
            return false;
        }
        // Looked at only when a piece arrives; a silent service is caught by the read time-out
        // instead.
        if (clock.elapsed() > limits_.callTimeoutMs) {
            tooSlow = true;
            return false;
        }
        answer.append(data, length);
        return true;
    };
    const httplib::Result r = client.send(req);
    // Stopping the receiver also makes the result a failure, so the flags go first; otherwise the
    // caller would see only the general communication error.
    if (tooLarge)
        throw Error(QStringLiteral("%1: la respuesta excede el tamaño permitido (%2 bytes)")
                        .arg(shown)
                        .arg(limits_.maxAnswerBytes));
    if (tooSlow)
        throw Error(QStringLiteral("%1: la respuesta no terminó de llegar en %2 segundos")
                        .arg(shown)
                        .arg(limits_.callTimeoutMs / 1000));
    if (!r) throw Error(QStringLiteral("%1: %2").arg(shown, failureText(r.error())));
    // A 500 passes for POST alone, because its body may hold a fault for readEnvelope() to raise.
    // Any other status but 200 is an error, 202 and 204 included.
    if (r->status != 200 && !(post && r->status == 500))
        throw Error(QStringLiteral("%1: el servicio respondió HTTP %2").arg(shown).arg(r->status));
    // The receiver took the body, so it is returned from the buffer and not from the result.
    return QByteArray(answer.data(), qsizetype(answer.size()));
}

}  // namespace veltra::soap
