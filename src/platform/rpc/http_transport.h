// The HTTP(S) client of one connection: POST /rpc with a CBOR body, the session token as a bearer
// token, the connection kept alive between calls; certificate and host name verified on HTTPS.
// A connection left idle for a few seconds is not reused: servers close idle connections (ours
// after 5 s), and a call written into one they are closing would be lost.
// Every failure (refused, unreachable, timed out, TLS refused, an HTTP error status) raises
// veltra::Error with a text that names the server and what went wrong.
// One transport belongs to one thread at a time (each worker owns its connection).
#pragma once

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
    HttpTransport(const Endpoint& endpoint, const TransportSettings& settings);
    ~HttpTransport();

    const Endpoint& endpoint() const { return endpoint_; }
    // The answer's body. Raises on any failure, also on a status other than 200.
    QByteArray post(const QByteArray& body, const QString& bearerToken = QString());
    // GET of the protocol's version document (how connecting checks that a server answers).
    QByteArray getVersion();

  private:
    QByteArray check(const void* result, const char* what);
    void dropIfIdle();

    // The httplib client holds the kept-alive socket.
    Endpoint endpoint_;
    TransportSettings settings_;
    std::unique_ptr<httplib::Client> client_;
    QElapsedTimer lastUse_;  // since the kept-alive socket last carried a call
};

}  // namespace veltra::rpc
