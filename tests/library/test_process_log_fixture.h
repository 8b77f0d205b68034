// Databases for the process log, flag and sequence tests: the server's own table definitions of
// GN_PROGR, GN_DLOGE, GN_DLOGF and GN_CORMT, on a fresh SQLite file or a fresh database of the
// tests' PostgreSQL server, with the program VNmVadar in the program master.
#pragma once

#include "platform/db/connection.h"
#include "platform/db/schema_dialect.h"
#include "platform/error.h"
#include "support/postgres_server.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace veltra::test {

inline QString schemaTable(const QString& script, const QString& table) {
    const QRegularExpression re(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 \\(.*?\\n\\);").arg(table),
                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(script);
    if (!m.hasMatch()) throw Error(QStringLiteral("tabla %1 no encontrada en el esquema").arg(table));
    return m.captured(0).chopped(1);
}

// "sqlite" or "postgres": the URL of a fresh database with the log tables, or empty (with the
// reason in *skip) when the engine cannot run here.
inline QString logDatabase(const QString& engine, const QString& name, QString* skip) {
    QString url;
    const QString schemaFile = QStringLiteral("server/schema/schema.sql");
    if (engine == QLatin1String("sqlite")) {
        url = QStringLiteral("sqlite:") + QDir(tempDir(name)).filePath(QStringLiteral("log.db"));
    } else {
        PostgresServer& pg = PostgresServer::instance();
        if (!pg.available()) {
            *skip = pg.reason();
            return QString();
        }
        url = pg.createDatabase(name);
        if (url.isEmpty()) {
            *skip = pg.reason();
            return QString();
        }
    }
    QFile f(QDir(sourceDir()).filePath(schemaFile));
    if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("sin esquema: ") + f.fileName());
    db::Connection c(db::DatabaseUrl::parse(url));
    const QString script = db::schemaDialect(c.engine(), QString::fromUtf8(f.readAll()));
    for (const char* table : {"GN_PROGR", "GN_DLOGE", "GN_DLOGF", "GN_CORMT"})
        c.execute(schemaTable(script, QString::fromLatin1(table)));
    c.execute(
        QStringLiteral("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, ACT_USUA, ACT_HORA, ACT_ESTA) "
                       "VALUES ('VNmVadar', 'Virevevo de Zevez', 'ADMIN', '2024-01-01 00:00:00', 'A')"));
    return url;
}

// Both engines, for parameterised tests.
inline std::vector<std::string> logEngines() {
    return {"sqlite", "postgres"};
}

}  // namespace veltra::test
