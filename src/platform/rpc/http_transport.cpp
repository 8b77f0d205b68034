/*
 * Sends calls to /rpc over one kept-alive httplib client and turns every outcome but a 200 answer
 * into a veltra::Error with Spanish text. A call runs in a fixed order: dropIfIdle renews a stale
 * socket, begin registers the client with the CallControl, noted makes the request, and check
 * unregisters it and reads the result. Between begin and check another thread can abort the call
 * through the control. The time-outs on the client and the copy in readTimeoutMs_ must change
 * together, because check uses the copy to recognise an expired wait.
 */
#include "platform/rpc/http_transport.h"

#include "platform/error.h"
#include "platform/rpc/httplib_config.h"

namespace veltra::rpc {

namespace {

// Read stands for both a lost connection and an expired wait, hence the double wording; check
// singles out the expired wait by the time elapsed before it falls back to this text.
QString failureText(httplib::Error e) {
    switch (e) {
        case httplib::Error::Connection:
            return QStringLiteral("no se pudo conectar con el servidor");
        case httplib::Error::BindIPAddress:
            return QStringLiteral("no se pudo usar la dirección local");
        case httplib::Error::Read:
            return QStringLiteral("se perdió la conexión o venció el tiempo de espera de la respuesta");
        case httplib::Error::Write:
            return QStringLiteral("no se pudo enviar la solicitud");
        case httplib::Error::ExceedRedirectCount:
            return QStringLiteral("demasiadas redirecciones");
        case httplib::Error::Canceled:
            return QStringLiteral("la llamada fue cancelada");
        case httplib::Error::SSLConnection:
            return QStringLiteral("falló la conexión segura (TLS)");
        case httplib::Error::SSLLoadingCerts:
            return QStringLiteral("no se pudieron cargar los certificados de confianza");
        case httplib::Error::SSLServerVerification:
            return QStringLiteral(
                "el certificado del servidor no es válido o no corresponde al nombre del servidor");
        case httplib::Error::UnsupportedMultipartBoundaryChars:
            return QStringLiteral("solicitud no válida");
        case httplib::Error::Compression:
            return QStringLiteral("falló la compresión");
        case httplib::Error::ConnectionTimeout:
            return QStringLiteral("venció el tiempo de espera de la conexión");
        default:
            return QStringLiteral("error de comunicación");
    }
}

QString statusText(int status, const std::string& body) {
    QString reason;
    switch (status) {
        case 400:
            reason = QStringLiteral("solicitud mal formada");
            break;
        case 401:
            reason = QStringLiteral("sesión no válida o vencida");
            break;
        case 404:
            reason = QStringLiteral("el servidor no atiende este protocolo");
            break;
        case 413:
            reason = QStringLiteral("la solicitud excede el tamaño permitido");
            break;
        default:
            reason = QStringLiteral("respuesta inesperada del servidor");
    }
    // At most the first 200 bytes of the body are quoted, so a long error page does not flood the
    // message.
    QString detail = QString::fromUtf8(body.data(), qsizetype(qMin<size_t>(body.size(), 200))).trimmed();
    // The two texts go in through a single arg call, which substitutes them in one pass: a "%1"
    // inside the server's body is then not taken for a placeholder. A 404 with body "x" reads
    // "HTTP 404: el servidor no atiende este protocolo (x)".
    return QStringLiteral("HTTP %1: %2%3")
        .arg(status)
        .arg(reason, detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')'));
}

// The call, noted as unanswered in the control should it throw instead of answering.
template <class F>
httplib::Result noted(CallControl& control, httplib::Client* client, F&& call) {
    // Keeps begin and end paired. On a normal return check calls end; if the request throws, check
    // is never reached, and without the catch the control would keep a pointer to this client in
    // its list.
    try {
        return call();
    } catch (...) {
        control.end(client, false);
        throw;
    }
}

}  // namespace

HttpTransport::HttpTransport(const Endpoint& endpoint, const TransportSettings& settings,
                             std::shared_ptr<CallControl> control)
    : endpoint_(endpoint),
      settings_(settings),
      control_(control ? std::move(control) : std::make_shared<CallControl>()) {
    const std::string scheme = endpoint_.https ? "https://" : "http://";
    const std::string host = endpoint_.host.contains(QLatin1Char(':'))
                                 ? "[" + endpoint_.host.toStdString() + "]"
                                 : endpoint_.host.toStdString();
    client_ = std::make_unique<httplib::Client>(scheme + host + ":" + std::to_string(endpoint_.port));
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
    client_->set_connection_timeout(std::chrono::milliseconds(settings_.connectTimeoutMs));
    client_->set_read_timeout(std::chrono::milliseconds(settings_.callTimeoutMs));
    readTimeoutMs_ = settings_.callTimeoutMs;
    client_->set_write_timeout(std::chrono::milliseconds(writeTimeoutMs()));
    if (endpoint_.https) {
        // Verification is on whether or not a caFile is given; the file only names the
        // certificates to verify against.
        client_->enable_server_certificate_verification(true);
        if (!settings_.caFile.isEmpty()) client_->set_ca_cert_path(settings_.caFile.toStdString());
    }
}

HttpTransport::~HttpTransport() = default;

// Lowers the limits for the following calls but cannot raise them above the settings: with a
// configured read limit of 60000, 5000 gives 5000 and 90000 gives 60000. Zero or less restores the
// configured values. Connect and write are capped too, so a short call is not held up in those
// phases.
void HttpTransport::setCallTimeout(qint64 ms) {
    const qint64 read = ms > 0 ? qMin(ms, settings_.callTimeoutMs) : settings_.callTimeoutMs;
    const qint64 connect = ms > 0 ? qMin<qint64>(ms, settings_.connectTimeoutMs) : settings_.connectTimeoutMs;
    const qint64 write = ms > 0 ? qMin(ms, writeTimeoutMs()) : writeTimeoutMs();
    client_->set_read_timeout(std::chrono::milliseconds(read));
    readTimeoutMs_ = read;
    client_->set_connection_timeout(std::chrono::milliseconds(connect));
    client_->set_write_timeout(std::chrono::milliseconds(write));
}

void HttpTransport::begin(const char* what) {
    // Started ahead of the request, so the time check measures also includes connecting and
    // sending.
    callClock_.start();
    // A refused begin has already been counted as unanswered and has not listed the client, so
    // throwing here without end is right.
    if (!control_->begin(client_.get()))
        throw Error(
            QStringLiteral("%1 (%2): %3")
                .arg(endpoint_.display(), QString::fromLatin1(what), failureText(httplib::Error::Canceled)));
}

// resultPtr must point to an httplib::Result; the void pointer carries no type to check that. The
// client is unregistered before anything can throw, so each path out of here leaves the control's
// list without it.
QByteArray HttpTransport::check(const void* resultPtr, const char* what) {
    const auto& result = *static_cast<const httplib::Result*>(resultPtr);
    // The result is true for any HTTP response, so a 500 still counts as an answer from the server
    // although it raises an error below.
    control_->end(client_.get(), bool(result));
    if (!result) {
        // a call stopped by abort() fails as whatever the socket saw; say why it really ended
        const httplib::Error e = control_->aborted() ? httplib::Error::Canceled : result.error();
        // a server that took the request and then said nothing for the whole read time-out
        const qint64 waited = callClock_.elapsed();
        // The 50 ms allow for a wait that ends slightly early. With a limit of 30000, a read
        // failure after 29960 ms passes (30010 >= 30000) and reports 29 s; one after 4000 ms is a
        // lost connection and gets the general text.
        if (e == httplib::Error::Read && waited + 50 >= readTimeoutMs_)
            throw Error(
                QStringLiteral("El servidor no responde desde hace %1 s (%2 (%3): venció el tiempo de "
                               "espera de la respuesta)")
                    .arg(waited / 1000)
                    .arg(endpoint_.display(), QString::fromLatin1(what)));
        throw Error(QStringLiteral("%1 (%2): %3")
                        .arg(endpoint_.display(), QString::fromLatin1(what), failureText(e)));
    }
    // Only 200 counts as success; other 2xx codes raise as well.
    if (result->status != 200)
        throw Error(
            QStringLiteral("%1: %2").arg(endpoint_.display(), statusText(result->status, result->body)));
    // The bytes are copied, since the result they belong to ends with the calling method.
    return QByteArray(result->body.data(), qsizetype(result->body.size()));
}

void HttpTransport::dropIfIdle() {
    // well under the server's idle time-out, so the server never closes a socket we are writing to
    constexpr qint64 kReuseMs = 3000;
    // The clock is restarted when a call begins, not when it ends, so the call's own duration
    // counts: after one that took 5 s, the next opens a new socket even if it follows at once. The
    // first call finds the clock invalid and only starts it.
    if (lastUse_.isValid() && lastUse_.elapsed() > kReuseMs) client_->stop();
    lastUse_.start();
}

QByteArray HttpTransport::post(const QByteArray& body, const QString& bearerToken) {
    // Must come before begin: the client is then not yet listed as in a call when its old socket
    // is closed.
    dropIfIdle();
    httplib::Headers headers;
    // Without a token the Authorization header is left out altogether, not sent empty.
    if (!bearerToken.isEmpty()) headers.emplace("Authorization", "Bearer " + bearerToken.toStdString());
    begin("POST /rpc");
    const httplib::Result r = noted(*control_, client_.get(), [&] {
        return client_->Post("/rpc", headers, body.constData(), size_t(body.size()), "application/cbor");
    });
    return check(&r, "POST /rpc");
}

// Follows the same steps as post but sends no token, and returns the body of the answer as it
// came, without interpreting it.
QByteArray HttpTransport::getVersion() {
    dropIfIdle();
    begin("GET /rpc");
    const httplib::Result r = noted(*control_, client_.get(), [&] { return client_->Get("/rpc"); });
    return check(&r, "GET /rpc");
}

}  // namespace veltra::rpc
