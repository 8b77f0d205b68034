// The server's database connections are a bounded pool: many clients calling at once share a few
// connections instead of each request thread keeping its own for ever, and a database that
// cannot be reached answers a plain text, never its address or the driver's words.
#include "platform/db/thread_connections.h"
#include "support/appserver_fixture.h"

#include <atomic>
#include <thread>

namespace veltra::test {
namespace {

class DbPool : public ::testing::TestWithParam<ServerDb> {};

TEST_P(DbPool, ManyClientsAtOnceShareTheBoundedConnections) {
    QString reason;
    auto app = AppServerFixture::start(GetParam(), &reason, [](server::AppConfig& c) {
        c.pool.readWrite = 4;
        c.pool.readOnly = 2;
    });
    if (!app) GTEST_SKIP() << reason.toStdString();
    std::atomic<int> answered{0}, failed{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 16; ++t) {
        clients.emplace_back([&] {
            try {
                auto c = app->session(QStringLiteral("NOMINA"), 1);
                for (int i = 0; i < 20; ++i) {
                    const data::Packet p = c->Provider().getRecords(
                        QStringLiteral("DtsPTemporal"), QStringLiteral("select count(*) from NM_CONTR"), {});
                    const AppServerFixture::Call ping =
                        AppServerFixture::generic(*c, QStringLiteral("&Ping"));
                    (p.rows.size() == 1 && ping.code == 0 ? answered : failed)++;
                }
            } catch (const Error&) {
                ++failed;
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(answered.load(), 16 * 20);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_LE(db::openConnections(app->databaseUrl(), db::Access::ReadWrite), 4);
    if (GetParam() == ServerDb::PostgreSQL) {
        db::Connection owner(db::DatabaseUrl::parse(app->databaseUrl()));
        const int open = owner
                             .scalar(QStringLiteral(
                                 "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"))
                             .toInt();
        EXPECT_LE(open, 4 + 2 + 1) << "the pools and this connection";
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DbPool, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL), serverDbName);

TEST(DbPoolFailures, ADatabaseThatCannotBeReachedAnswersAPlainText) {
    const QString url = QStringLiteral("postgresql://veltra:secreto-del-servidor@127.0.0.1:1/nomina");
    try {
        db::threadConnection(url);
        FAIL() << "must raise";
    } catch (const Error& e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("127.0.0.1"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("secreto"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("nomina"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("base de datos"))) << e.message().toStdString();
    }
    EXPECT_EQ(db::openConnections(url, db::Access::ReadWrite), 0) << "the failed open is not counted";
}

}  // namespace
}  // namespace veltra::test
