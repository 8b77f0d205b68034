// The parts of the application server fixture that need no server code (the test support library
// links only the platform): fresh file names and PostgreSQL databases.
#include "support/appserver_fixture_paths.h"

#include "support/postgres_server.h"
#include "support/testenv.h"

#include <QAtomicInt>
#include <QDir>

namespace veltra::test {

namespace {
QAtomicInt counter;
}

QString freshSqliteFile(const QString& name) {
    const int n = counter.fetchAndAddRelaxed(1);
    return QDir(tempDir(QStringLiteral("%1-%2").arg(name).arg(n)))
        .filePath(QStringLiteral("%1.db").arg(name));
}

QString sqliteTemplateFile() {
    static const QString file =
        QDir(tempDir(QStringLiteral("appserver-template"))).filePath(QStringLiteral("demo.db"));
    return file;
}

QString freshPostgresDatabase(QString* reason) {
    PostgresServer& pg = PostgresServer::instance();
    if (!pg.available()) {
        if (reason) *reason = pg.reason();
        return QString();
    }
    const QString url = pg.createDatabase(QStringLiteral("appserver_%1").arg(counter.fetchAndAddRelaxed(1)));
    if (url.isEmpty() && reason) *reason = pg.reason();
    return url;
}

}  // namespace veltra::test
