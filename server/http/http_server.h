// The application server's HTTP(S) listener: POST /rpc carries one call (see rpc_dispatcher.h),
// GET /rpc answers the protocol version. One event loop (libmicrohttpd on epoll) reads every
// connection; only complete requests reach the pool of request threads, so clients that are slow,
// idle or stalled halfway through a request hold no thread. Before a body is read its head is
// checked: the content type (415), the length headers (400), the limit (413; calls without a
// session get only what a login needs), the bytes all bodies in flight may take (503 with
// Retry-After), and for a large body the token (401). A connection silent for the idle time or a
// body slower than the minimum rate over the last seconds is closed; a head must be complete
// within its deadline; connections are limited in all and per address, and when the table is full
// a new connection displaces the oldest one whose head is still coming (see head_watch.h). One
// session's bodies may take only a share of the budget, and a reserve is kept for small bodies.
// Each request thread works on database connections it gives back after each call.
// Configure (methods, validator) before listen(); listen() and stop() from one controlling thread.
#pragma once

#include "server/http/method_registry.h"
#include "server/http/rpc_dispatcher.h"
#include "server/http/server_options.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace veltra::server {

// A request to a route beside /rpc (the SOAP services): its head, query and whole body.
struct HttpRequest {
    QByteArray method, path;
    QList<QPair<QByteArray, QByteArray>> headers, query;
    QByteArray body;
    QString clientAddress;
    bool https = false;

    QByteArray header(const char* name) const;  // the first of that name, without regard to case
    bool hasQuery(const char* name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
};

// A route needs no session; its body is bounded by its own limit (and the budget of all bodies).
struct HttpRoute {
    QByteArray method;  // "GET" or "POST"
    QByteArray path;
    std::size_t maxBodyBytes = 0;
    std::function<HttpAnswer(const HttpRequest&)> handler;  // runs on a request thread
};

class HttpServer {
  public:
    explicit HttpServer(const ServerOptions& options);
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    MethodRegistry& methods() { return methods_; }
    // Routes beside /rpc, before listen().
    HttpServer& addRoute(HttpRoute route);
    const HttpRoute* route(const char* method, const char* path) const;
    HttpServer& setSessionValidator(SessionValidator v);
    const ServerOptions& options() const { return options_; }
    bool https() const { return !options_.tlsCertFile.isEmpty() && !options_.tlsKeyFile.isEmpty(); }

    // Binds (port 0: an ephemeral one) and serves on a background thread; returns the bound port.
    // Raises veltra::Error when the address cannot be bound or the certificate does not load.
    int listen(const QString& host, int port);
    // Refuses new connections at once, waits for the calls in progress and the sending of their
    // answers (a few seconds at most), then closes every connection.
    void stop();
    int port() const { return port_; }
    std::size_t bodyBytesInFlight() const;
    int connections() const;  // open now

    struct Loop;  // the event loop's state (http_server.cpp)

  private:
    ServerOptions options_;
    MethodRegistry methods_;
    RpcDispatcher dispatcher_;
    std::vector<HttpRoute> routes_;
    std::unique_ptr<Loop> loop_;
    int port_ = 0;
};

}  // namespace veltra::server
