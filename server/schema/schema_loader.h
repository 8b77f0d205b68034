// Creates the server's tables: runs the schema file of the connection's engine (embedded in the
// program as ":/schema/sqlite.sql" and ":/schema/postgres.sql") statement by statement, in one
// transaction, and records the schema version. Running it on a database that already has the
// tables changes nothing. Stateless; each call works on the connection it is given.
#pragma once

#include "platform/db/connection.h"

#include <QStringList>

namespace veltra::schema {

class SchemaLoader {
  public:
    static constexpr int kVersion = 1;

    // The statements of a script, split at semicolons that stand outside quotes and comments;
    // comments are dropped, blank statements skipped.
    static QStringList splitStatements(const QString& script);
    static QString resourcePath(db::Engine engine);
    static QString script(db::Engine engine);  // raises when the resource is missing

    // Runs the engine's script; returns the number of statements run.
    static int load(db::Connection& connection);
    // The recorded schema version, 0 when there is none.
    static int version(db::Connection& connection);
};

}  // namespace veltra::schema
