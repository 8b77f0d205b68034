// The run folder a tabulation writes into: one folder per run, shared by all its workers (the
// first worker creates and registers it through the run-folder store, the others find it), and
// closed by the run's end so that the next run of the same form session gets a new one.
// Thread-safe across workers and servers: finding and creating go together under a lock of the
// run (PostgreSQL advisory lock; SQLite's immediate transaction).
#pragma once

#include "platform/db/connection.h"

#include <QStringList>

namespace veltra::server {
class RunFolderStore;
}

namespace veltra::server::tabulation {

class TabulationFolder {
  public:
    static inline const QString kClosedMark = QStringLiteral(".cerrado");
    // Left in the folder of a cancelled run: its files cover part of the selection only.
    static inline const QString kCancelledMark = QStringLiteral("CANCELADO.txt");

    static QString forRun(db::Connection& c, const RunFolderStore& store, const QString& user, int run,
                          const QString& program);
    // The run's folders that are still open (normally one).
    static QStringList openFolders(db::Connection& c, const QString& user, int run);
    static void close(const QString& folder);
    static void markCancelled(const QString& folder);
};

}  // namespace veltra::server::tabulation
