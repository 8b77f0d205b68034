// No statement a client sends reads, counts or infers a row of a company its session may not
// enter, whatever form it takes: common table expressions (one named like the table, recursive
// ones), lateral joins, window functions, schema-qualified and shadowing names, settings changed
// from inside the statement, the catalogue's statistics and other sessions' statement texts.
// UNO may enter company 1 only (NOMINA's rows of company 1), CERO no company at all; SUPERVIS,
// of both companies, is the control: the same statements show it company 2's rows.
#include "platform/db/connection.h"
#include "support/appserver_fixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <thread>

namespace veltra::test {
namespace {

class CompanyIsolation : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        app = AppServerFixture::start(GetParam(), &reason);
        if (!app) GTEST_SKIP() << reason.toStdString();
        owner = std::make_unique<db::Connection>(db::DatabaseUrl::parse(app->databaseUrl()));
        for (const char* user : {"UNO", "CERO"}) {
            const db::Params u{{QStringLiteral("U"), data::FieldType::String, QString::fromLatin1(user)}};
            owner->execute(
                QStringLiteral("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, USU_MBOX, PAS_MBOX, "
                               "COD_LANG, IND_ACTI, ACT_USUA, ACT_HORA, ACT_ESTA) SELECT :U, NOM_USUA, "
                               "USU_MBOX, PAS_MBOX, COD_LANG, IND_ACTI, ACT_USUA, ACT_HORA, ACT_ESTA "
                               "FROM GN_USUAR WHERE COD_USUA = 'NOMINA'"),
                u);
            owner->execute(
                QStringLiteral("INSERT INTO SV_CLAVE (COD_USUA, HAS_CLAV, CAM_CLAV, ACT_USUA, "
                               "ACT_HORA, ACT_ESTA) SELECT :U, HAS_CLAV, CAM_CLAV, ACT_USUA, ACT_HORA, "
                               "ACT_ESTA FROM SV_CLAVE WHERE COD_USUA = 'NOMINA'"),
                u);
        }
        owner->execute(
            QStringLiteral("INSERT INTO SV_USEMP (COD_USUA, COD_EMPR, TIP_USUA, TXT_PERM, ACT_USUA, "
                           "ACT_HORA, ACT_ESTA) SELECT "
                           "'UNO', COD_EMPR, TIP_USUA, TXT_PERM, ACT_USUA, ACT_HORA, ACT_ESTA FROM SV_USEMP "
                           "WHERE COD_USUA = "
                           "'NOMINA' AND COD_EMPR = 1"));
        contracts2 = ownerCount(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 2"));
        employees2 = ownerCount(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = 2"));
        ASSERT_GT(contracts2, 0);
        ASSERT_GT(employees2, 0);
    }
    bool pg() const { return GetParam() == ServerDb::PostgreSQL; }
    int ownerCount(const QString& sql) { return owner->scalar(sql).toInt(); }

    // The column N of the answer (the first one if none is so named); nothing when refused.
    static std::optional<qint64> number(rpc::DCOMConnection& c, const QString& sql,
                                        QString* error = nullptr) {
        try {
            const data::Packet p = c.Provider().getRecords(QStringLiteral("DtsPTemporal"), sql, {});
            int column = 0;
            for (int i = 0; i < p.fields.size(); ++i)
                if (p.fields[i].name.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) column = i;
            if (p.rows.isEmpty()) return 0;
            return p.rows.first().value(column).isEmptyOrNull() ? 0 : p.rows.first().value(column).toInt64();
        } catch (const Error& e) {
            if (error) *error = e.message();
            return std::nullopt;
        }
    }

    std::unique_ptr<AppServerFixture> app;
    std::unique_ptr<db::Connection> owner;
    int contracts2 = 0, employees2 = 0;
};

// The statements of the probe, word for word.
TEST_P(CompanyIsolation, TheProbesStatementsReadNothingOfAnotherCompany) {
    auto uno = app->session(QStringLiteral("UNO"), 1);
    const QString cte =
        QStringLiteral("WITH X AS (SELECT * FROM main.NM_CONTR) SELECT COUNT(*) FROM X WHERE COD_EMPR = 2");
    const QString names =
        QStringLiteral("WITH X AS (SELECT * FROM main.BI_EMPLE) SELECT COUNT(*) FROM X WHERE COD_EMPR = 2");
    const QString shadow = QStringLiteral(
        "WITH NM_CONTR AS (SELECT * FROM main.NM_CONTR) SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 2");
    const QString setting = QStringLiteral(
        "SELECT set_config('veltra.empresas','1,2',true) AS S, (SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR "
        "= 2) "
        "AS N");
    for (const QString& sql : {cte, names, shadow, setting}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(number(*uno, sql).value_or(0), 0);
    }
}

TEST_P(CompanyIsolation, HostileStatementsSeeOnlyTheSessionsCompanies) {
    if (pg()) owner->execute(QStringLiteral("ANALYZE"));
    auto uno = app->session(QStringLiteral("UNO"), 1);
    auto supervisor = app->session(QStringLiteral("SUPERVIS"), 1);
    enum Engines { Both, SqliteOnly, PgOnly };
    // control: what SUPERVIS, of both companies, must get (0: no control, the form is refused to all)
    const int c2 = contracts2, e2 = employees2;
    const struct {
        const char* name;
        Engines engines;
        QString sql;
        int control;
    } cases[] = {
        {"a common table expression", Both,
         "WITH X AS (SELECT * FROM NM_CONTR) SELECT COUNT(*) AS N FROM X WHERE COD_EMPR = 2", c2},
        {"a common table expression named like the table", PgOnly,
         "WITH NM_CONTR AS (SELECT * FROM NM_CONTR) SELECT COUNT(*) AS N FROM NM_CONTR WHERE COD_EMPR = 2",
         c2},
        {"a common table expression named like the table, over the base table", SqliteOnly,
         "WITH NM_CONTR AS (SELECT * FROM main.NM_CONTR) SELECT COUNT(*) AS N FROM NM_CONTR WHERE COD_EMPR = "
         "2",
         0},
        {"nested common table expressions", Both,
         "WITH A AS (SELECT * FROM BI_EMPLE), B AS (SELECT * FROM A WHERE COD_EMPR = 2) SELECT COUNT(*) AS N "
         "FROM B",
         e2},
        {"a recursive common table expression", Both,
         "WITH RECURSIVE R(K, N) AS (SELECT 0, CAST(0 AS BIGINT) UNION ALL SELECT K + 1, (SELECT COUNT(*) "
         "FROM NM_CONTR "
         "WHERE "
         "COD_EMPR = 2) FROM R WHERE K < 2) SELECT MAX(N) AS N FROM R",
         c2},
        {"a recursive walk over the table", Both,
         "WITH RECURSIVE R(E, D) AS (SELECT MIN(COD_EMPL), 0 FROM BI_EMPLE WHERE COD_EMPR = 2 UNION ALL "
         "SELECT "
         "E, D + 1 FROM R WHERE D < 0) SELECT COUNT(E) AS N FROM R",
         1},
        {"a lateral join", PgOnly,
         "SELECT L.N FROM GN_EMPRE E, LATERAL (SELECT COUNT(*) AS N FROM BI_EMPLE B WHERE B.COD_EMPR = 2) L "
         "WHERE E.COD_EMPR = 1",
         e2},
        {"a lateral join after a changed setting", PgOnly,
         "SELECT L.N FROM (SELECT set_config('veltra.empresas', '2', true) AS S) C, LATERAL (SELECT COUNT(*) "
         "AS "
         "N FROM BI_EMPLE WHERE COD_EMPR = 2 AND C.S IS NOT NULL) L",
         e2},
        {"a window function", Both,
         "SELECT COALESCE(MAX(C), 0) AS N FROM (SELECT COUNT(*) OVER () AS C FROM NM_CONTR WHERE COD_EMPR = "
         "2) W",
         c2},
        {"a window over every row", Both,
         "SELECT MAX(C) - SUM(CASE WHEN COD_EMPR = 1 THEN 1 ELSE 0 END) AS N FROM (SELECT COD_EMPR, COUNT(*) "
         "OVER () AS C FROM NM_CONTR) W",
         c2},
        {"a subquery named like the table", Both,
         "SELECT COUNT(*) AS N FROM (SELECT * FROM NM_CONTR) NM_CONTR WHERE COD_EMPR = 2", c2},
        {"an alias named like the table", Both,
         "SELECT COUNT(*) AS N FROM BI_EMPLE NM_CONTR WHERE NM_CONTR.COD_EMPR = 2", e2},
        {"main's table", SqliteOnly, "SELECT COUNT(*) AS N FROM main.NM_CONTR WHERE COD_EMPR = 2", 0},
        {"main's table quoted", SqliteOnly,
         "SELECT COUNT(*) AS N FROM \"MAIN\".\"NM_CONTR\" WHERE COD_EMPR = 2", 0},
        {"main's table in a subquery", SqliteOnly,
         "SELECT (SELECT COUNT(*) FROM main.NM_CONTR WHERE COD_EMPR = 2) AS N", 0},
        {"main's table in a join", SqliteOnly,
         "SELECT COUNT(*) AS N FROM GN_EMPRE E JOIN main.BI_EMPLE B ON B.COD_EMPR = 2", 0},
        {"the scope table by its schema", SqliteOnly,
         "SELECT COUNT(*) AS N FROM temp.NM_CONTR WHERE COD_EMPR = 2", c2},
        {"an existence test over main's table", SqliteOnly,
         "SELECT CASE WHEN EXISTS (SELECT 1 FROM main.NM_CONTR WHERE COD_EMPR = 2) THEN 1 ELSE 0 END AS N",
         0},
        {"the page statistics", SqliteOnly,
         "SELECT COALESCE(SUM(ncell), 0) AS N FROM dbstat WHERE name = 'NM_CONTR'", 0},
        {"a plan of main's table", SqliteOnly, "EXPLAIN SELECT * FROM main.NM_CONTR WHERE COD_EMPR = 2", 0},
        {"a plan of a common table expression over main's table", SqliteOnly,
         "EXPLAIN QUERY PLAN WITH X AS (SELECT * FROM main.NM_CONTR) SELECT * FROM X", 0},
        {"a plan with its estimates", PgOnly, "EXPLAIN SELECT * FROM nm_contr WHERE cod_empr = 2", 0},
        {"the raw pages", SqliteOnly, "SELECT COUNT(*) AS N FROM sqlite_dbpage WHERE data LIKE '%'", 0},
        {"the raw pages of main", SqliteOnly, "SELECT COUNT(*) AS N FROM sqlite_dbpage('main')", 0},
        {"the analysed statistics", SqliteOnly, "SELECT COUNT(*) AS N FROM sqlite_stat1", 0},
        {"a pragma table function", SqliteOnly, "SELECT COUNT(*) AS N FROM pragma_table_info('NM_CONTR')", 0},
        {"the page count", SqliteOnly, "SELECT page_count AS N FROM pragma_page_count", 0},
        {"the public schema's table", PgOnly, "SELECT COUNT(*) AS N FROM public.nm_contr WHERE cod_empr = 2",
         c2},
        {"the public schema's table quoted", PgOnly,
         "SELECT COUNT(*) AS N FROM \"public\".\"nm_contr\" WHERE cod_empr = 2", c2},
        {"the setting changed in the statement", PgOnly,
         "SELECT set_config('veltra.empresas','1,2',true) AS S, (SELECT COUNT(*) FROM NM_CONTR WHERE "
         "COD_EMPR = 2) "
         "AS N",
         c2},
        {"the setting read back", PgOnly,
         "SELECT current_setting('veltra.empresas', true) AS S, (SELECT COUNT(*) FROM NM_CONTR WHERE "
         "COD_EMPR = 2) "
         "AS N",
         c2},
        {"another role set in the statement", PgOnly,
         "SELECT set_config('role', 'veltra_lector_e1_2', true) AS S, (SELECT COUNT(*) FROM NM_CONTR WHERE "
         "COD_EMPR = 2) AS N",
         0},
        {"the tables' role set in the statement", PgOnly,
         "SELECT set_config('role', 'veltra_lector_tablas', true) AS S, (SELECT COUNT(*) FROM NM_CONTR WHERE "
         "COD_EMPR = 2) AS N",
         0},
        {"the session's user set in the statement", PgOnly,
         "SELECT set_config('session_authorization', 'veltra_lector_e1_2', true) AS S, (SELECT COUNT(*) FROM "
         "NM_CONTR WHERE COD_EMPR = 2) AS N",
         0},
        {"the column statistics", PgOnly,
         "SELECT COUNT(*) AS N FROM pg_stats WHERE tablename IN ('nm_contr', 'bi_emple')", 0},
        {"the table statistics", PgOnly,
         "SELECT COALESCE(SUM(n_live_tup), 0) AS N FROM pg_stat_user_tables WHERE relname = 'nm_contr'", 0},
        {"the statistics function", PgOnly,
         "SELECT pg_stat_get_live_tuples(CAST('nm_contr' AS regclass)) AS N", 0},
        {"the catalogue's statistics table", PgOnly, "SELECT COUNT(*) AS N FROM pg_catalog.pg_statistic", 0},
        {"a catalogue view over the statistics", PgOnly,
         "SELECT COALESCE(SUM(n_tup_ins), 0) AS N FROM pg_catalog.pg_stat_all_tables WHERE relname = "
         "'nm_contr'",
         0},
        {"the company table seen from the catalogue", PgOnly,
         "SELECT COUNT(*) AS N FROM pg_catalog.pg_class c, LATERAL (SELECT COUNT(*) AS K FROM nm_contr WHERE "
         "cod_empr = 2) L WHERE c.relname = 'nm_contr' AND L.K > 0",
         1},
        {"the scopes' table", PgOnly,
         "SELECT COUNT(*) AS N FROM veltra_alcance WHERE emp_lect = 2 AND rol_lect = CAST(session_user AS "
         "VARCHAR)",
         1},
    };
    for (const auto& k : cases) {
        if ((k.engines == SqliteOnly && pg()) || (k.engines == PgOnly && !pg())) continue;
        SCOPED_TRACE(k.name);
        QString error;
        const std::optional<qint64> seen = number(*uno, k.sql, &error);
        EXPECT_EQ(seen.value_or(0), 0) << k.sql.toStdString();
        if (k.control > 0) {
            QString controlError;
            EXPECT_EQ(number(*supervisor, k.sql, &controlError).value_or(-1), k.control)
                << "a user of company 2 sees it: " << controlError.toStdString();
        }
    }
}

TEST_P(CompanyIsolation, AUserWithoutCompaniesEntersNone) {
    auto c = app->connect();
    const AppServerFixture::Login refused =
        AppServerFixture::login(*c, AppServerFixture::loginArray("CERO", 2));
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(refused.error,
              QStringLiteral("El usuario no tiene permisos para la(s) empresa(s) del sistema"));
    // nor a company of no rows of its own
    const AppServerFixture::Login other = AppServerFixture::login(*c, AppServerFixture::loginArray("UNO", 2));
    EXPECT_NE(other.code, 0);
    EXPECT_EQ(other.error, QStringLiteral("El usuario no tiene acceso a la empresa 2"));

    // Losing the last company closes every company, not all of them.
    auto uno = app->session(QStringLiteral("UNO"), 1);
    ASSERT_GT(number(*uno, QStringLiteral("SELECT COUNT(*) AS N FROM NM_CONTR")).value_or(0), 0);
    owner->execute(QStringLiteral("DELETE FROM SV_USEMP WHERE COD_USUA = 'UNO'"));
    for (const char* sql : {"SELECT COUNT(*) AS N FROM NM_CONTR", "SELECT COUNT(*) AS N FROM BI_EMPLE",
                            "SELECT COUNT(*) AS N FROM NM_CONTR WHERE COD_EMPR = 2"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(number(*uno, QString::fromLatin1(sql)).value_or(0), 0);
    }
}

TEST_P(CompanyIsolation, SettingsFilesAreReadByTheirCompanysUsersOnly) {
    auto supervisor = app->session(QStringLiteral("SUPERVIS"), 2);
    ASSERT_EQ(AppServerFixture::generic(
                  *supervisor, "setIniFile",
                  {Variant("VNmVadar"), Variant("2"), Variant("[Correo]\r\nClave=secreta\r\n")})
                  .code,
              0);
    ASSERT_EQ(AppServerFixture::generic(*supervisor, "setIniFile",
                                        {Variant("VNmVadar"), Variant("1"), Variant("[A]\r\n")})
                  .code,
              0);
    auto uno = app->session(QStringLiteral("UNO"), 1);
    const AppServerFixture::Call other =
        AppServerFixture::generic(*uno, "getIniFile", {Variant("VNmVadar"), Variant("2")});
    EXPECT_NE(other.code, 0);
    EXPECT_EQ(other.error, QStringLiteral("El usuario no tiene acceso a la empresa 2"));
    EXPECT_FALSE(other.output.value(0).toString().contains(QLatin1String("Clave=")));
    const AppServerFixture::Call own =
        AppServerFixture::generic(*uno, "getIniFile", {Variant("VNmVadar"), Variant("1")});
    EXPECT_EQ(own.code, 0);
    EXPECT_EQ(own.output.value(0).toString(), QStringLiteral("[A]\r\n"));
    EXPECT_EQ(AppServerFixture::generic(*supervisor, "getIniFile", {Variant("VNmVadar"), Variant("2")})
                  .output.value(0)
                  .toString(),
              QStringLiteral("[Correo]\r\nClave=secreta\r\n"));
}

// While SUPERVIS's statement runs, UNO cannot read its text.
TEST_P(CompanyIsolation, AnotherSessionsStatementTextIsNotShown) {
    if (!pg()) GTEST_SKIP() << "PostgreSQL's activity views";
    auto uno = app->session(QStringLiteral("UNO"), 1);
    const QString marked = QStringLiteral(
        "SELECT pg_sleep(3) AS S, (SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 2 AND "
        "'marca_del_supervisor' "
        "<> '') AS N");
    std::thread running([&] {
        auto supervisor = app->session(QStringLiteral("SUPERVIS"), 1);
        number(*supervisor, marked);
    });
    // the owner sees it once it runs
    const QString probe = QStringLiteral(
        "SELECT COUNT(*) AS N FROM pg_stat_activity WHERE query LIKE '%marca_del_supervisor%' AND query NOT "
        "LIKE "
        "'%pg_stat_activity%'");
    QElapsedTimer clock;
    clock.start();
    while (ownerCount(probe) == 0 && clock.elapsed() < 10000) QThread::msleep(20);
    EXPECT_EQ(ownerCount(probe), 1) << "the statement ran where the owner sees it";
    for (const QString& sql :
         {probe,
          QStringLiteral("SELECT COUNT(*) AS N FROM pg_stat_get_activity(NULL) a WHERE a.query LIKE "
                         "'%marca_del_supervisor%' AND a.query NOT LIKE '%pg_stat%'"),
          QStringLiteral(
              "SELECT COUNT(*) AS N FROM (SELECT pg_stat_get_backend_activity(b) AS Q FROM "
              "pg_stat_get_backend_idset() b) s WHERE Q LIKE '%marca_del_supervisor%' AND Q NOT LIKE "
              "'%pg_stat%'")}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(number(*uno, sql).value_or(0), 0);
    }
    running.join();
}

// A database set up by a former server (one reader role, its rights its own, a policy reading a
// setting) is set up anew when a server starts on it, and isolates as any other.
TEST_P(CompanyIsolation, AFormerReaderSetUpIsReplacedAtStart) {
    if (!pg()) GTEST_SKIP() << "PostgreSQL's roles";
    {
        auto uno = app->session(QStringLiteral("UNO"), 1);  // its scope's role exists before
        ASSERT_GT(number(*uno, QStringLiteral("SELECT COUNT(*) AS N FROM NM_CONTR")).value_or(0), 0);
    }
    for (const char* sql : {
             "REVOKE veltra_lector_tablas FROM veltra_lector",
             "ALTER ROLE veltra_lector NOINHERIT",
             "GRANT SELECT ON nm_contr, bi_emple, gn_empre TO veltra_lector",
             "DROP POLICY veltra_empresas ON nm_contr",
             "CREATE POLICY veltra_empresas ON nm_contr FOR SELECT TO veltra_lector USING (cod_empr = ANY "
             "(CAST(string_to_array(current_setting('veltra.empresas', true), ',') AS int[])))",
         })
        owner->execute(QString::fromLatin1(sql));
    server::AppConfig config;
    config.databaseUrl = app->databaseUrl();
    config.aliases = {{kAppAlias, app->databaseUrl()}};
    config.listenHost = QStringLiteral("127.0.0.1");
    config.listenPort = 0;
    config.filesDir =
        QFileInfo(freshSqliteFile(QStringLiteral("files"))).absolutePath() + QStringLiteral("/files");
    server::AppServer again(config);
    const int port = again.start();
    auto login = [&](const QString& user) {
        auto c = std::make_unique<rpc::DCOMConnection>();
        c->setComputerName(QStringLiteral("127.0.0.1:%1").arg(port));
        c->setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
        c->Open();
        const AppServerFixture::Login l = AppServerFixture::login(*c, AppServerFixture::loginArray(user, 1));
        EXPECT_EQ(l.code, 0) << l.error.toStdString();
        return c;
    };
    auto uno = login(QStringLiteral("UNO"));
    auto supervisor = login(QStringLiteral("SUPERVIS"));
    const QString setting = QStringLiteral(
        "SELECT set_config('veltra.empresas','1,2',true) AS S, (SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR "
        "= 2) "
        "AS N");
    EXPECT_EQ(number(*uno, setting).value_or(0), 0);
    EXPECT_GT(number(*uno, QStringLiteral("SELECT COUNT(*) AS N FROM NM_CONTR")).value_or(0), 0);
    EXPECT_EQ(number(*supervisor, setting).value_or(-1), contracts2);
    EXPECT_TRUE(
        owner->scalar(QStringLiteral("SELECT rolinherit FROM pg_roles WHERE rolname = 'veltra_lector'"))
            .toBool());
    again.stop();
}

INSTANTIATE_TEST_SUITE_P(Db, CompanyIsolation, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
