// While the database of a session does not answer, its calls answer 503 "La base de datos no está
// disponible" instead of calling the session invalid, and the same session goes on once the
// database is back. The tests' PostgreSQL server stays up: only this server's database stops
// taking connections, and the ones it had are ended.
#include "support/appserver_fixture.h"
#include "support/postgres_server.h"

namespace veltra::test {
namespace {

void acceptConnections(db::Connection& admin, const QString& database, bool accept) {
    admin.execute(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2")
                      .arg(database, accept ? QStringLiteral("true") : QStringLiteral("false")));
    if (!accept)
        admin.select(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :D "
                           "AND pid <> pg_backend_pid()"),
            {{QStringLiteral("D"), data::FieldType::String, database}});
}

TEST(DatabaseDown, CallsAnswerThatTheDatabaseIsDownAndTheSessionStays) {
    QString reason;
    auto app = AppServerFixture::start(ServerDb::PostgreSQL, &reason);
    if (!app) GTEST_SKIP() << reason.toStdString();
    auto c = app->session(QStringLiteral("NOMINA"), 1);
    ASSERT_EQ(AppServerFixture::generic(*c, QStringLiteral("&Ping")).code, 0);

    const QString database = db::DatabaseUrl::parse(app->databaseUrl()).database;
    db::Connection admin(db::DatabaseUrl::parse(PostgresServer::instance().url(QStringLiteral("postgres"))));
    acceptConnections(admin, database, false);
    struct Restore {
        db::Connection& admin;
        QString database;
        ~Restore() { acceptConnections(admin, database, true); }
    } restore{admin, database};

    QString error;
    try {
        AppServerFixture::generic(*c, QStringLiteral("&Ping"));
    } catch (const Error& e) {
        error = e.message();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("503"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("La base de datos no está disponible"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("sesión"))) << error.toStdString();

    acceptConnections(admin, database, true);
    EXPECT_EQ(AppServerFixture::generic(*c, QStringLiteral("&Ping")).code, 0) << "the same session, back";
}

}  // namespace
}  // namespace veltra::test
