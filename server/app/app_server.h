// The application server put together: the databases by alias (each checked to hold the schema
// and given its reader access), the session store and login, the server object's methods, the
// named providers, the Generic functions and the run-folder store, behind the HTTP(S) listener.
// Add functions to generic() and providers to providers() before start(); a running server is
// only read. start() and stop() from one controlling thread; stop() lets the calls in progress
// finish.
#pragma once

#include "server/app/app_config.h"
#include "server/app/database_aliases.h"
#include "server/generic/generic_registry.h"
#include "server/http/http_server.h"
#include "server/providers/provider_registry.h"
#include "server/session/login_service.h"

#include <memory>

namespace veltra::server {

class RunFolderStore;

class AppServer {
  public:
    static inline const QString kVersion = QStringLiteral("1.0.0");

    // Raises veltra::Error for a configuration that cannot work (bad alias, bad URL, folder).
    explicit AppServer(AppConfig config);
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    GenericRegistry& generic() { return generic_; }
    ProviderRegistry& providers() { return providers_; }
    MethodRegistry& methods() { return http_->methods(); }
    SessionStore& sessions() { return *sessions_; }
    const DatabaseAliases& aliases() const { return aliases_; }
    const RunFolderStore& folders() const { return *folders_; }
    const AppConfig& config() const { return config_; }

    // Prepares the databases and listens; answers the bound port. Raises veltra::Error.
    int start();
    void stop();
    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://host:port" (or https).
    QString address() const;
    // The monitor's listener when it has one of its own: "http://host:port"; else empty.
    QString metricsAddress() const;
    QByteArray metricsPage();  // the Prometheus text of this server
    // As clients reach it: --public-url, else where it listens (the machine's name for every address).
    QString publicAddress() const;

  private:
    void prepareDatabases();

    AppConfig config_;
    DatabaseAliases aliases_;
    GenericRegistry generic_;
    ProviderRegistry providers_;
    LoginThrottle throttle_;
    std::unique_ptr<SessionStore> sessions_;
    std::unique_ptr<LoginService> login_;
    std::unique_ptr<RunFolderStore> folders_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<HttpServer> metricsHttp_;
    int port_ = 0;
    int metricsPort_ = 0;
};

}  // namespace veltra::server
