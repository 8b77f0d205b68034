// A real PostgreSQL server for the tests, one per test program: initdb in a temporary folder
// (run as the `postgres` user when the tests run as root), pg_ctl start on a free loopback port
// with its unix socket in that folder, trust authentication for the superuser "postgres", UTF-8
// with the C.UTF-8 locale (so upper/lower know accented letters). Started on first use, stopped
// when the program ends. Databases are made on demand and reached with the db:: URL form
// "postgresql://postgres@127.0.0.1:PORT/dbname".
// Use from one thread at a time (tests call it from their main thread); the URLs it hands out may
// be used from any thread.
#pragma once

#include <QString>

namespace veltra::test {

class PostgresServer {
  public:
    // The process-wide server, started on the first call. Never raises: check available().
    static PostgresServer& instance();

    // false when the binaries are missing or the server did not start; reason() says why.
    bool available() const { return port_ > 0; }
    QString reason() const { return reason_; }
    int port() const { return port_; }
    QString user() const { return QStringLiteral("postgres"); }

    // A fresh, empty database (an earlier one of the same name is dropped); returns its URL, or an
    // empty text with reason() set when it failed. Names are [a-z0-9_], starting with a letter.
    QString createDatabase(const QString& name);
    QString url(const QString& name) const;

    void stop();  // also done at program exit
    ~PostgresServer();

  private:
    PostgresServer();
    bool start();
    bool runTool(const QString& tool, const QStringList& args, bool asServerUser, QString* output = nullptr);

    QString binDir_, baseDir_, dataDir_, socketDir_, logFile_, reason_;
    int port_ = 0;
    bool asPostgres_ = false;  // root: the server's tools run as the `postgres` user
};

}  // namespace veltra::test
