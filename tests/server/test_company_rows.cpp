// Clients' statements see the rows of the companies their user may enter and no others, whatever
// the statement names: the tables themselves, their schema-qualified names, joins, subqueries.
#include "platform/db/connection.h"
#include "support/appserver_fixture.h"

namespace veltra::test {
namespace {

class CompanyRows : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        app = AppServerFixture::start(GetParam(), &reason);
        if (!app) GTEST_SKIP() << reason.toStdString();
        owner = std::make_unique<db::Connection>(db::DatabaseUrl::parse(app->databaseUrl()));
        // NOMINA keeps company 1 only; SUPERVIS keeps both.
        owner->execute(QStringLiteral("DELETE FROM SV_USEMP WHERE COD_USUA = 'NOMINA' AND COD_EMPR = 2"));
    }
    int count(rpc::DCOMConnection& c, const QString& sql) {
        return c.Provider()
            .getRecords(QStringLiteral("DtsPTemporal"), sql, {})
            .rows.value(0)
            .value(0)
            .toInt();
    }
    int ownerCount(const QString& sql) { return owner->scalar(sql).toInt(); }

    std::unique_ptr<AppServerFixture> app;
    std::unique_ptr<db::Connection> owner;
};

TEST_P(CompanyRows, AnotherCompanysRowsAreInvisibleToClientStatements) {
    const int company1 = ownerCount(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 1"));
    const int company2 = ownerCount(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 2"));
    ASSERT_GT(company1, 0);
    ASSERT_GT(company2, 0);
    auto nomina = app->session(QStringLiteral("NOMINA"), 1);
    const QString schema = GetParam() == ServerDb::SQLite ? QStringLiteral("main") : QStringLiteral("public");
    const struct {
        const char* name;
        QString sql;
        int expected;
    } cases[] = {
        {"the other company by name", QStringLiteral("select count(*) from NM_CONTR where COD_EMPR=2"), 0},
        {"every row", QStringLiteral("select count(*) from NM_CONTR"), company1},
        {"a join",
         QStringLiteral("select count(*) from NM_CONTR a, GN_EMPRE e where a.COD_EMPR = e.COD_EMPR"),
         company1},
        {"a subquery",
         QStringLiteral("select count(*) from GN_EMPRE where COD_EMPR in (select COD_EMPR from NM_CONTR)"),
         1},
        {"the company table itself", QStringLiteral("select count(*) from GN_EMPRE where COD_EMPR = 2"), 0},
    };
    for (const auto& k : cases) EXPECT_EQ(count(*nomina, k.sql), k.expected) << k.name;

    // the base table under its schema's name is no way round
    const QString qualified =
        QStringLiteral("select count(*) from %1.NM_CONTR where COD_EMPR = 2").arg(schema);
    try {
        EXPECT_EQ(count(*nomina, qualified), 0);
    } catch (const Error&) {
        SUCCEED() << "refused outright";
    }

    auto supervisor = app->session(QStringLiteral("SUPERVIS"), 1);
    EXPECT_EQ(count(*supervisor, QStringLiteral("select count(*) from NM_CONTR where COD_EMPR=2")), company2)
        << "a user of both companies sees both";
}

INSTANTIATE_TEST_SUITE_P(Db, CompanyRows, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
