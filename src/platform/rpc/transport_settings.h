// How the client reaches the application server over HTTP(S): the CA file for servers with a
// private certificate, the connect time-out and the call time-out (process functions may run for
// hours, so the call time-out is long and set apart), and the stall time-out: how long a run
// waits on a server that answers nothing at all before it tells the user. Defaults come from the
// environment: VELTRA_TLS_CA_FILE, VELTRA_CONNECT_TIMEOUT_MS, VELTRA_CALL_TIMEOUT_MS,
// VELTRA_STALL_TIMEOUT_S (whole seconds).
// A plain value; defaults() is read-only after the first call and safe from any thread.
#pragma once

#include <QString>

namespace veltra::rpc {

struct TransportSettings {
    QString caFile;  // empty: the system's trusted certificates
    int connectTimeoutMs = 10000;
    qint64 callTimeoutMs = 24LL * 3600 * 1000;  // a whole night's run
    qint64 stallTimeoutMs = 120000;

    static TransportSettings defaults();
};

// host:port of a server text ("srv", "srv:7250", "[::1]:7250", "https://srv:7250"); the default
// port when none.
struct Endpoint {
    bool https = false;
    QString host;
    int port = 7250;

    static Endpoint parse(const QString& text, bool https);
    QString display() const;  // "http://host:port"
};

}  // namespace veltra::rpc
