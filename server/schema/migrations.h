// The migration steps that bring a database made by an earlier version of the server to the
// current schema. One file per step in server/schema/steps (embedded as ":/schema/steps/"), named
// NNNN_name.sql: step N brings version N-1 to version N. Each runs in one transaction of its own
// and records its version in SV_VERSI with it, so an interrupted migration leaves the database at
// the last whole step.
//
// A step is SQL in the schema's words (db::schemaDialect), one statement after another, with a few
// marks on lines of their own just before a statement:
//   -- @sqlite / -- @postgres           the statement runs on that engine only
//   -- @unless-column TABLE.COLUMN      the statement runs only when the table lacks the column
//   -- @retype TABLE.COLUMN TYPE        (a statement of its own) the column takes the declared type
//                                       TYPE, every value kept: nothing happens when it already has
//                                       it, and the step fails when a value would change
// No step may lose or rewrite a stored value.
#pragma once

#include "platform/db/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace veltra::schema {

// One statement of a script and the marks that hold it to an engine or a state.
struct ScriptEntry {
    QString sql;                // the statement, or empty for a retype
    QString engine;             // "sqlite", "postgres" or empty: both
    QStringList unlessColumns;  // "TABLE.COLUMN": skipped when every one of them exists
    QString retypeTable, retypeColumn, retypeType;
    int line = 0;  // of the statement's first mark or text, for messages
};

struct MigrationStep {
    int version = 0;  // the version the database has after it
    QString name;     // from the file name, without the number and the extension
    QString text;
};

// What one step did.
struct StepReport {
    int version = 0;
    QString name;
    int applied = 0;  // statements run
    int skipped = 0;  // statements of another engine or whose change was already there
};

class Migrations {
  public:
    // The steps embedded in the program, by version.
    static QList<MigrationStep> steps();
    // The steps of a folder of NNNN_name.sql files, by version; raises on a name without a number
    // or two files of one number.
    static QList<MigrationStep> stepsIn(const QString& folder);

    // The statements of a script with their marks; raises on a mark it does not know.
    static QList<ScriptEntry> parse(const QString& text);

    // Applies the steps above the database's version, one transaction each, calling 'done' after
    // each committed step. Raises (after rolling the failing step back) with a message that names
    // the step and the version the database stays at.
    static QList<StepReport> apply(db::Connection& c, const QList<MigrationStep>& steps,
                                   const std::function<void(const StepReport&)>& done = {});

    // Runs one script's entries on the connection, inside the caller's transaction.
    static StepReport run(db::Connection& c, const QList<ScriptEntry>& entries);

    // Records that the database reached a version.
    static void record(db::Connection& c, int version);

    static bool columnExists(db::Connection& c, const QString& table, const QString& column);
    // The column's declared type as the engine keeps it ("DOUBLE PRECISION", "numeric(18,2)").
    static QString declaredType(db::Connection& c, const QString& table, const QString& column);
};

}  // namespace veltra::schema
