// The application server's HTTP(S) listener: POST /rpc carries one call (see rpc_dispatcher.h),
// GET /rpc answers the protocol version. A pool of request threads serves kept-alive connections;
// a body over the limit answers 413. Each request thread works on its own database connections
// (db::threadConnection), which close when the server stops.
// Configure (methods, validator) before listen(); listen() and stop() from one controlling thread.
#pragma once

#include "server/http/method_registry.h"
#include "server/http/rpc_dispatcher.h"
#include "server/http/server_options.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace veltra::server {

class HttpServer {
  public:
    explicit HttpServer(const ServerOptions& options);
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    MethodRegistry& methods() { return methods_; }
    // Routes beside /rpc (the SOAP services), put on the listener when it starts.
    using RouteInstaller = std::function<void(httplib::Server&, bool https)>;
    HttpServer& addRoutes(RouteInstaller installer);
    HttpServer& setSessionValidator(SessionValidator v);
    const ServerOptions& options() const { return options_; }
    bool https() const { return !options_.tlsCertFile.isEmpty() && !options_.tlsKeyFile.isEmpty(); }

    // Binds (port 0: an ephemeral one) and serves on a background thread; returns the bound port.
    // Raises veltra::Error when the address cannot be bound or the certificate does not load.
    int listen(const QString& host, int port);
    void stop();  // waits for the calls in progress
    int port() const { return port_; }

  private:
    ServerOptions options_;
    MethodRegistry methods_;
    RpcDispatcher dispatcher_;
    std::vector<RouteInstaller> routes_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace veltra::server
