// A session used more often than its idle time stays open: its expiry is written again within a
// fraction of the idle time, not only once a minute.
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "support/appserver_fixture.h"

namespace veltra::test {
namespace {

using data::FieldType;

class SessionExpiry : public ::testing::TestWithParam<ServerDb> {};

TEST_P(SessionExpiry, AShortIdleTimeIsRefreshedWithinAFractionOfIt) {
    QString reason;
    auto app = AppServerFixture::start(GetParam(), &reason, [](server::AppConfig& c) { c.idleMinutes = 1; });
    if (!app) GTEST_SKIP() << reason.toStdString();
    int number = 0;
    auto c = app->session(QStringLiteral("NOMINA"), 1, &number);
    db::Connection owner(db::DatabaseUrl::parse(app->databaseUrl()));
    constexpr double second = 1.0 / 86400;
    const double now = dt::now();
    // last written 20 s ago, so it runs out in 40 s
    owner.execute(
        QStringLiteral("UPDATE SV_SESIO SET FEC_ULTI = :ULTI, FEC_EXPI = :EXPI WHERE RMT_SESI = :N"),
        {{QStringLiteral("ULTI"), FieldType::DateTime, Variant::date(now - 20 * second)},
         {QStringLiteral("EXPI"), FieldType::DateTime, Variant::date(now + 40 * second)},
         {QStringLiteral("N"), FieldType::Integer, number}});
    EXPECT_EQ(AppServerFixture::generic(*c, QStringLiteral("&Ping")).code, 0);
    const double expiry = owner
                              .scalar(QStringLiteral("SELECT FEC_EXPI FROM SV_SESIO WHERE RMT_SESI = :N"),
                                      {{QStringLiteral("N"), FieldType::Integer, number}})
                              .toDateTime();
    EXPECT_GT(expiry, now + 50 * second) << "the call moved the expiry a full idle time ahead";
}

INSTANTIATE_TEST_SUITE_P(Db, SessionExpiry, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
