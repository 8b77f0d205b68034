/*
 * Turns the engine's embedded script into single statements, runs them in one transaction and adds
 * a version row when SV_VERSI is empty. The script has to create SV_VERSI itself and to tolerate
 * tables that already exist, since load runs all of it every time. An error on the way leaves the
 * transaction uncommitted, so no half-built schema remains.
 */
#include "server/schema/schema_loader.h"

#include "platform/error.h"

#include <QDateTime>
#include <QFile>

namespace veltra::schema {

// Scans once, gathering text in current until a semicolon ends the statement. For "SELECT ';'; --
// a; b" the first semicolon is copied with its quotes, the second ends the statement and the third
// goes with the comment, so the result is the single statement "SELECT ';'".
QStringList SchemaLoader::splitStatements(const QString& script) {
    QStringList statements;
    QString current;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n')) ++i;
            // The line break stands in for the comment, so that the words on either side of it do
            // not join.
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            // i lands on the closing slash and the loop steps past it. An unclosed comment drops
            // the rest of the script.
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
                        // Both quotes of a pair are passed over: in 'it''s' the pair at 3 and 4
                        // moves j to 5, and the quote at 6 closes the text.
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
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
    // The last statement may come without a semicolon.
    const QString s = current.trimmed();
    if (!s.isEmpty()) statements << s;
    return statements;
}

QString SchemaLoader::resourcePath(db::Engine engine) {
    return engine == db::Engine::SQLite ? QStringLiteral(":/schema/sqlite.sql")
                                        : QStringLiteral(":/schema/postgres.sql");
}

QString SchemaLoader::script(db::Engine engine) {
    QFile file(resourcePath(engine));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("No se encontró el esquema de la base de datos %1").arg(resourcePath(engine)));
    return QString::fromUtf8(file.readAll());
}

int SchemaLoader::load(db::Connection& connection) {
    const QStringList statements = splitStatements(script(connection.engine()));
    db::Transaction tx(connection);
    for (const QString& s : statements) connection.execute(s);
    // A second run finds the row and adds none; the recorded number stays as it was, even if
    // kVersion has grown.
    if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM SV_VERSI")).toInt() == 0) {
        QSqlQuery q = connection.prepare(QStringLiteral(
            "INSERT INTO SV_VERSI (NUM_VERS, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?)"));
        q.addBindValue(kVersion);
        q.addBindValue(QStringLiteral("VELTRA"));
        q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        q.addBindValue(QStringLiteral("A"));
        db::Connection::exec(q, QStringLiteral("SV_VERSI"));
    }
    tx.commit();
    // The version row's INSERT is not counted.
    return int(statements.size());
}

int SchemaLoader::version(db::Connection& connection) {
    // Selecting from a missing table would raise, so a new database is answered here.
    if (!connection.tableExists(QStringLiteral("SV_VERSI"))) return 0;
    const Variant v = connection.scalar(QStringLiteral("SELECT MAX(NUM_VERS) FROM SV_VERSI"));
    // MAX over an empty table gives Null, which also counts as version 0.
    return v.isEmptyOrNull() ? 0 : v.toInt();
}

}  // namespace veltra::schema
