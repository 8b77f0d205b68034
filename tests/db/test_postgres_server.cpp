/*
 * Checks that the tests' shared PostgreSQL server can create a database, create it again under the
 * same name and refuse an unsuitable name, or skips where the server is not available.
 */
#include "support/postgres_server.h"

#include <gtest/gtest.h>
#include <QProcess>

using veltra::test::PostgresServer;

TEST(PostgresServer, startsAndCreatesDatabases) {
    PostgresServer& pg = PostgresServer::instance();
    if (!pg.available()) GTEST_SKIP() << pg.reason().toStdString();
    const QString url = pg.createDatabase(QStringLiteral("launcher_check"));
    ASSERT_FALSE(url.isEmpty()) << pg.reason().toStdString();
    EXPECT_EQ(url, QStringLiteral("postgresql://postgres@127.0.0.1:%1/launcher_check").arg(pg.port()));
    // a second creation gives a fresh database rather than failing
    EXPECT_EQ(pg.createDatabase(QStringLiteral("launcher_check")), url) << pg.reason().toStdString();
    // A refused name is reported by an empty url, not by an exception.
    EXPECT_TRUE(pg.createDatabase(QStringLiteral("bad name; drop")).isEmpty());
}
