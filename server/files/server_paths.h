// Where the server keeps its own files: <VELTRA_ROOT>/server (the default SQLite database and the
// server key), with VELTRA_ROOT defaulting to $XDG_DATA_HOME/Veltra (~/.local/share/Veltra).
// Pure functions of the environment; thread-safe.
#pragma once

#include <QString>

namespace veltra::server {

QString veltraRoot();
QString serverDataDir();       // <VELTRA_ROOT>/server
QString defaultDatabaseUrl();  // sqlite:<VELTRA_ROOT>/server/veltra.db
QString defaultKeyFile();      // <VELTRA_ROOT>/server/server.key

}  // namespace veltra::server
