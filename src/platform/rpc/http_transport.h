// The HTTP(S) client of one connection: POST /rpc with a CBOR body, the session token as a bearer
// token, the connection kept alive between calls; certificate and host name verified on HTTPS.
// A connection left idle for a few seconds is not reused: servers close idle connections (ours
// after 5 s), and a call written into one they are closing would be lost.
// Every failure (refused, unreachable, timed out, TLS refused, an HTTP error status, aborted)
// raises veltra::Error with a text that names the server and what went wrong; a call whose read
// time-out ran out says "El servidor no responde desde hace N s", then the server and the call. Each call is
// noted in the transport's CallControl (answered or not), through which another thread may abort it. One
// transport belongs to one thread at a time (each worker owns its connection); only its CallControl is
// shared.
#pragma once

#include "platform/rpc/call_control.h"
#include "platform/rpc/transport_settings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <memory>

namespace httplib {
class Client;
}

namespace veltra::rpc {

class HttpTransport {
  public:
    // control: where the calls are noted and aborted; a control of its own when none.
    HttpTransport(const Endpoint& endpoint, const TransportSettings& settings,
                  std::shared_ptr<CallControl> control = {});
    ~HttpTransport();

    const Endpoint& endpoint() const { return endpoint_; }
    // The read time-out of the next calls; 0 gives back the settings' call time-out. Never longer
    // than that one; the connect and write time-outs shorten with it.
    void setCallTimeout(qint64 ms);
    // The answer's body. Raises on any failure, also on a status other than 200.
    QByteArray post(const QByteArray& body, const QString& bearerToken = QString());
    // GET of the protocol's version document (how connecting checks that a server answers).
    QByteArray getVersion();

  private:
    QByteArray check(const void* result, const char* what);
    void dropIfIdle();
    void begin(const char* what);
    qint64 writeTimeoutMs() const { return qMax<qint64>(settings_.connectTimeoutMs, 60000); }
    qint64 readTimeoutMs_ = 0;  // of the calls now
    QElapsedTimer callClock_;   // since the call in progress started

    // The httplib client holds the kept-alive socket.
    Endpoint endpoint_;
    TransportSettings settings_;
    std::shared_ptr<CallControl> control_;
    std::unique_ptr<httplib::Client> client_;
    QElapsedTimer lastUse_;  // since the kept-alive socket last carried a call
};

}  // namespace veltra::rpc
