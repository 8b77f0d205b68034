// Creates the server's tables: runs the schema file (embedded in the program as
// ":/schema/schema.sql", written once for both engines, see db::schemaDialect) statement by
// statement, in one transaction, and records the schema version. Running it on a database that
// already has the tables of this version changes nothing; one of another version is refused
// (migrations.h brings an older one up to date). Stateless; each call works on the connection it
// is given.
#pragma once

#include "platform/db/connection.h"

#include <QStringList>

namespace veltra::schema {

class SchemaLoader {
  public:
    // The version of the schema this program creates and serves: the number of the last step of
    // server/schema/steps (a test holds the two together).
    static constexpr int kVersion = 5;

    // The statements of a script, split at semicolons that stand outside quotes and comments;
    // comments are dropped, blank statements skipped.
    static QStringList splitStatements(const QString& script);
    static QString resourcePath(db::Engine engine);
    static QString script(db::Engine engine);  // in the engine's words; raises when the resource is missing

    // Runs the schema; returns the number of statements run.
    static int load(db::Connection& connection);
    // The recorded schema version, 0 when there is none.
    static int version(db::Connection& connection);
    // Raises unless the database is at this program's version: an older one must be migrated
    // first, a newer one needs a newer program.
    static void requireCurrent(db::Connection& connection);
};

}  // namespace veltra::schema
