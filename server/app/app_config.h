// Everything a server is started with: the default database and the aliases, where it listens,
// TLS, the run-folder root, the idle time of sessions, what the login answers (worker count,
// tracing), the login throttle, the PostgreSQL reader role, and whether the test process
// function is registered. `serve`'s options fill it (see serve_options.h).
// A plain value.
#pragma once

#include "platform/db/thread_connections.h"
#include "server/app/reader_bounds.h"
#include "server/session/login_throttle.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace veltra::server {

struct AppConfig {
    QString databaseUrl;                     // --db; empty: the default SQLite file
    QList<QPair<QString, QString>> aliases;  // --alias NAME=URL
    QString listenHost = QStringLiteral("127.0.0.1");
    int listenPort = 7250;  // 0: an ephemeral port
    QString tlsCertFile, tlsKeyFile;
    bool allowPlainHttp = false;  // --allow-plain-http: plain HTTP on an address beyond loopback
    // --metrics-listen: /metrics (and /health) on a listener of their own; port -1: on the main one
    QString metricsHost = QStringLiteral("127.0.0.1");
    int metricsPort = -1;
    QString publicUrl;                // --public-url: scheme://host:port as clients reach the server
    bool trustForwardedHost = false;  // --trust-forwarded-host: a balancer's X-Forwarded-Host names it
    QString filesDir;                 // empty: <VELTRA_ROOT>/server/files
    int idleMinutes = 30;
    int workers = 4;
    bool trace = false;
    bool testFunctions = false;
    int requestThreads = 128;
    db::PoolLimits pool;                         // --db-connections N: the main role's; the reader gets half
    QStringList pingAllowed;                     // --ping-allow HOST: internal hosts PingServicio may reach
    int statementSeconds = 180;                  // --statement-seconds: time limit of clients' statements
    qint64 maxRows = 100000;                     // --max-rows: rows a provider call may answer
    qint64 maxAnswerBytes = 64ll * 1024 * 1024;  // --max-answer-mb: bytes a provider call may answer
    // --max-statement-mb: what an SQLite statement of a client may grow the server by
    qint64 maxStatementMemoryBytes = 256ll * 1024 * 1024;
    ReaderBounds readerBounds;  // what one statement of the PostgreSQL reader may use there
    int retentionHours = 168;   // --retention-hours: run folders older than this are removed
    LoginThrottle::Policy throttle;
    QString readerRole = QStringLiteral("veltra_lector");
    QString readerPassword;       // from VELTRA_PG_READER_PASSWORD, never an option
    bool allowLegacyTls = false;  // --allow-legacy-tls: mail servers may use TLS 1.0 and 1.1
    // --locale: number formats of the run's documents; VELTRA_LOCALE when the option is not given
    QString locale = QStringLiteral("es_CO");
};

}  // namespace veltra::server
