// The database connections of request threads: a thread asks for the connection of a database URL
// and gets the same one until it gives its connections back (releaseThreadConnections(), at the
// end of each request) or ends. Connections come from a pool per database and access kind, bounded
// so that a busy server never takes all of a PostgreSQL server's connections: a thread waits for a
// free one up to a time-out, and connections idle for a while are closed. Clients' statements get
// a second, read-only connection (see connection.h) from a smaller pool of their own. A connection
// the database dropped is opened again inside the same object, so the reference a thread holds
// stays good. A connection that cannot be opened answers a plain message: the URL and the
// driver's text go to the server's log only.
// threadConnection() and releaseThreadConnections() belong to the calling thread's connections;
// the pools are shared and thread-safe.
#pragma once

#include "platform/db/connection.h"

#include <chrono>

namespace veltra::db {

struct PoolLimits {
    int readWrite = 20;                     // per database
    int readOnly = 10;                      // per database, for clients' statements
    std::chrono::milliseconds wait{60000};  // for a free connection
    std::chrono::seconds idle{60};          // a connection unused this long is closed
};

void setPoolLimits(const PoolLimits& limits);
PoolLimits poolLimits();

// Raises veltra::Error when the database cannot be opened or no connection became free in time.
// The reference stays valid on this thread until releaseThreadConnections(),
// closeThreadConnections() or the thread's end.
Connection& threadConnection(const QString& url, Access access = Access::ReadWrite,
                             const ColumnList& deniedColumns = {});
void releaseThreadConnections();  // back to their pools (one left in a transaction is closed)
void closeThreadConnections();    // the same; kept for the threads' ends

// Open connections of a pool, lent or idle (for tests and the server's log).
int openConnections(const QString& url, Access access);

// Connections lent to threads and threads waiting for one, over every pool (for the monitor).
struct PoolUse {
    int inUse = 0;
    int waiting = 0;
};
PoolUse poolUse();

}  // namespace veltra::db
