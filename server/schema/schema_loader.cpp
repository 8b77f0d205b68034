/*
 * Cuts SQL scripts into statements, creates the schema from the embedded script and tells which
 * version a database is at. Loading hands the script to Migrations for parsing and running, and
 * Migrations comes back here for the splitting and the version. Tables and version row are written
 * in one transaction, so a failed load leaves neither.
 */
#include "server/schema/schema_loader.h"

#include "platform/db/schema_dialect.h"
#include "platform/error.h"
#include "server/schema/migrations.h"

#include <QDateTime>
#include <QFile>

namespace veltra::schema {

QStringList SchemaLoader::splitStatements(const QString& script) {
    QStringList statements;
    QString current;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n')) ++i;
            // The loop skips the line's end along with the comment; putting a newline back keeps
            // the words on either side apart.
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // a quoted text or identifier runs to its closing quote; a doubled quote stays inside
            qsizetype j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Copies the text with both quotes, so a semicolon in 'a;b' does not split. For
            // 'it''s' the doubled quote is stepped over and the last one closes. An unclosed quote
            // takes the rest of the script.
            current += script.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == QLatin1Char(';')) {
            const QString s = current.trimmed();
            if (!s.isEmpty()) statements << s;
            current.clear();
            continue;
        }
        current += c;
    }
    const QString s = current.trimmed();
    // The last statement needs no semicolon.
    if (!s.isEmpty()) statements << s;
    return statements;
}

// Both engines share one file; script() turns its text into the engine's words.
QString SchemaLoader::resourcePath(db::Engine) {
    return QStringLiteral(":/schema/schema.sql");
}

QString SchemaLoader::script(db::Engine engine) {
    QFile file(resourcePath(engine));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("No se encontró el esquema de la base de datos %1").arg(resourcePath(engine)));
    return db::schemaDialect(engine, QString::fromUtf8(file.readAll()));
}

int SchemaLoader::load(db::Connection& connection) {
    // Tables of a newer schema beside those of an older one would be neither version.
    if (version(connection) != 0) requireCurrent(connection);
    // script() has already applied schemaDialect and run() applies it again to each statement, so
    // the dialect must leave its own output as it is.
    const QList<ScriptEntry> entries = Migrations::parse(script(connection.engine()));
    db::Transaction tx(connection);
    const StepReport report = Migrations::run(connection, entries);
    // Asked after the run, since the version table may only exist from then on. A repeated load
    // finds a row and adds none.
    if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM SV_VERSI")).toInt() == 0)
        Migrations::record(connection, kVersion);
    tx.commit();
    return report.applied;
}

int SchemaLoader::version(db::Connection& connection) {
    if (!connection.tableExists(QStringLiteral("SV_VERSI"))) return 0;
    // Each migration adds a row, so the highest number is the current version; MAX over an empty
    // table is NULL, which counts as 0.
    const Variant v = connection.scalar(QStringLiteral("SELECT MAX(NUM_VERS) FROM SV_VERSI"));
    return v.isEmptyOrNull() ? 0 : v.toInt();
}

void SchemaLoader::requireCurrent(db::Connection& connection) {
    const int v = version(connection);
    // With kVersion at 5, a database at 4 is told to migrate and one at 6 to use a newer program.
    if (v < kVersion)
        throw Error(QStringLiteral("La base de datos está en la versión %1; ejecute veltra-appserver migrate")
                        .arg(v));
    if (v > kVersion)
        throw Error(
            QStringLiteral("La base de datos está en la versión %1, más nueva que la de este programa "
                           "(%2): use un veltra-appserver de la versión %1 o posterior")
                .arg(v)
                .arg(kVersion));
}

}  // namespace veltra::schema
