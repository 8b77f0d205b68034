// One database connection per thread: a request thread asks for the connection of a database URL
// and always gets the same one, opened on first use and closed when the thread ends. Clients'
// statements get a second, read-only connection (see connection.h). A connection the database
// dropped is opened again inside the same object, so the reference a thread holds stays good.
// Each thread sees only its own connections; nothing here is shared between threads.
#pragma once

#include "platform/db/connection.h"

namespace veltra::db {

// Raises veltra::Error when the database cannot be opened. The reference stays valid on this
// thread until closeThreadConnections() or the thread's end.
Connection& threadConnection(const QString& url, Access access = Access::ReadWrite,
                             const ColumnList& deniedColumns = {});
void closeThreadConnections();  // this thread's, all of them

}  // namespace veltra::db
