// The gallery's application server: either one already running (its address, alias, user and
// password given) or a throwaway one that the gallery starts from the built veltra-appserver on a
// fresh demo database in a temporary folder, stopped when the gallery ends. Either way the
// gallery logs in with ProgramLogin like the module and hands out the connection.
// Main thread only.
#pragma once

#include "platform/rpc/dcom_connection.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace gallery {

struct ServerChoice {
    QString address;  // empty: start a throwaway server
    QString alias = QStringLiteral("VELTRA");
    QString user = QStringLiteral("SUPERVIS");
    QString password;
    int company = 1;
    QString appserver;  // the veltra-appserver program for a throwaway server
};

class DemoServer {
  public:
    // Raises veltra::Error when the server cannot be started or the login is refused.
    explicit DemoServer(const ServerChoice& choice);
    ~DemoServer();

    veltra::rpc::DCOMConnection& connection() { return *conn_; }
    const QString& address() const { return address_; }
    int company() const { return company_; }

  private:
    void startOwn(const QString& appserver);
    void login(const ServerChoice& c);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    QString address_;
    QString password_;
    int company_ = 1;
    std::unique_ptr<veltra::rpc::DCOMConnection> conn_;
};

}  // namespace gallery
