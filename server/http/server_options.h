// Settings of the HTTP listener: request threads (sized for 20 workers per run and several runs
// at once), the body limits (any call, calls without a session, all bodies being received at
// once), how long a client may take to send a request, how many connections it may hold, the
// certificate and key that turn on HTTPS, and the database a request runs against by default.
// A plain value.
#pragma once

#include <QString>
#include <cstddef>

namespace veltra::server {

struct ServerOptions {
    int threads = 256;  // run complete requests only; waiting connections hold none
    std::size_t maxBodyBytes = 64u * 1024 * 1024;
    // A call without a session can only be a login or Set_Appserver: a few KB carry either.
    std::size_t publicBodyBytes = 16u * 1024;
    // Bodies of all requests being received or served together; beyond it new ones get 503.
    std::size_t bodyBytesInFlight = 512u * 1024 * 1024;
    // What the bodies of one session may take of it together; 0: a quarter of it (at least one
    // body of maxBodyBytes).
    std::size_t sessionBodyBytesInFlight = 0;
    // Kept for bodies no larger than publicBodyBytes (logins); 0: a sixteenth of the budget.
    std::size_t smallBodyReserve = 0;
    QString tlsCertFile;  // both set: HTTPS
    QString tlsKeyFile;
    // A connection that sends nothing for this long is closed: idle between calls or stalled in
    // the middle of a request head or body (calls being served are not timed).
    int idleSeconds = 5;
    // A body that arrives slower than this (after its first idleSeconds), measured over the last
    // rateWindowSeconds, is cut off.
    std::size_t minBodyBytesPerSecond = 2048;
    int rateWindowSeconds = 10;
    // A request head must be complete this long after the connection (or its previous answer).
    int headSeconds = 10;
    int maxConnections = 4000;
    int maxConnectionsPerAddress = 400;  // an office behind one address runs several forms of 20 workers
    QString databaseUrl;                 // db:: URL given to every call (a session may choose another)
    bool rpc = true;                     // false: the routes alone (the monitor's own listener)
};

}  // namespace veltra::server
