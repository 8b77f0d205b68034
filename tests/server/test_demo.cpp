// The demo data: sizes, the invariants the tabulation relies on, reproducibility, users and
// their credentials, and the init command around it.
#include "platform/error.h"
#include "server/auth/password_hash.h"
#include "server/auth/secret_box.h"
#include "server/auth/server_key.h"
#include "server/cli/init_command.h"
#include "server/files/server_paths.h"
#include "server/schema/schema_loader.h"
#include "support/testenv.h"
#include "test_demo_fixture.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

using namespace veltra;
using test::rows;
using test::value;

namespace {

db::Connection& demoDb() {
    return *test::sqliteDemo().connection;
}

int count(db::Connection& c, const QString& sql, const QVariantMap& values = {}) {
    return value(c, sql, values).toInt();
}

// A digest of the business tables, equal across engines for equal data.
QByteArray digest(db::Connection& c) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    const QList<QPair<QString, QString>> tables{
        {"BI_EMPLE",
         "COD_EMPR,COD_EMPL,NOM_EMPL,APE_EMPL,REL_EMPL,SEX_EMPL,FEC_NACI,MAI_EMPL,COD_PAIS,COD_DPTO,COD_"
         "MPIO"},
        {"NM_CONTR",
         "COD_EMPR,COD_EMPL,NRO_CONT,IND_ACTI,COD_TNOM,COD_CCOS,SUE_BASI,CON_FIJ1,CON_FIJ2,COD_CARG,TIP_SALA,"
         "FEC_INGR,FEC_RETI"},
        {"NM_ACUMU",
         "COD_EMPR,COD_EMPL,NRO_CONT,FEC_ACUM,TIP_NOMI,COD_CONC,SEC_CONC,TIP_CONC,CAN_CONC,VAL_CONC,FEC_INIC,"
         "FEC_FINA"},
        {"NM_PRENO",
         "COD_EMPR,COD_EMPL,NRO_CONT,FEC_ACUM,TIP_NOMI,COD_CONC,SEC_CONC,TIP_CONC,CAN_CONC,VAL_CONC,FEC_INIC,"
         "FEC_FINA"},
        {"NM_PROTO", "COD_EMPR,COD_PROT,COD_CONC"},
        {"PE_CONFI", "COD_EMPR,COD_PROE"},
        {"SV_USEMP", "COD_USUA,COD_EMPR,TIP_USUA,TXT_PERM"},
    };
    for (const auto& [table, columns] : tables) {
        const int n = int(columns.count(',')) + 1;
        QStringList order;
        for (int i = 1; i <= n; ++i) order << QString::number(i);
        for (const QVariantList& row :
             rows(c, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns, table, order.join(',')))) {
            for (const QVariant& v : row) h.addData(test::normalized(v).toUtf8() + '|');
            h.addData("\n");
        }
    }
    return h.result().toHex();
}

}  // namespace

TEST(DemoData, HasTheAskedSizeOverTwoCompanies) {
    const demo::DemoSummary& s = test::sqliteDemo().summary;
    EXPECT_EQ(s.companies, 2);
    EXPECT_EQ(s.employees, test::kDemoEmployees);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM BI_EMPLE"), test::kDemoEmployees);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = 1"), 36);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM NM_CONTR"), s.contracts);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM NM_ACUMU"), s.accumulated);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM NM_PRENO"), s.prePayroll);
    // some employees have two contracts, none more, and nobody is without one
    EXPECT_GT(s.contracts, s.employees);
    EXPECT_EQ(
        count(demoDb(), "SELECT MAX(N) FROM (SELECT COUNT(*) N FROM NM_CONTR GROUP BY COD_EMPR, COD_EMPL) X"),
        2);
    EXPECT_EQ(count(demoDb(),
                    "SELECT COUNT(*) FROM BI_EMPLE E WHERE NOT EXISTS (SELECT 1 FROM NM_CONTR K WHERE "
                    "K.COD_EMPR = E.COD_EMPR AND K.COD_EMPL = E.COD_EMPL)"),
              0);
    // an employee with two contracts has one ended and one active
    EXPECT_EQ(
        count(demoDb(),
              "SELECT COUNT(*) FROM (SELECT COD_EMPR, COD_EMPL FROM NM_CONTR GROUP BY COD_EMPR, COD_EMPL "
              "HAVING COUNT(*) = 2 AND SUM(CASE WHEN IND_ACTI = 'A' THEN 1 ELSE 0 END) <> 1) X"),
        0);
    EXPECT_EQ(
        count(demoDb(), "SELECT COUNT(*) FROM NM_CONTR WHERE (IND_ACTI = 'I') <> (FEC_RETI IS NOT NULL)"), 0);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM BI_CARGO"), 24);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM GN_CCOST"), 12);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM gn_paise"), 8);
}

TEST(DemoData, EveryMovementBelongsToAnExistingContractAndConcept) {
    for (const char* table : {"NM_ACUMU", "NM_PRENO"}) {
        const QString t = QString::fromLatin1(table);
        EXPECT_EQ(
            count(demoDb(),
                  "SELECT COUNT(*) FROM " + t +
                      " M WHERE NOT EXISTS (SELECT 1 FROM NM_CONTR K WHERE "
                      "K.COD_EMPR = M.COD_EMPR AND K.COD_EMPL = M.COD_EMPL AND K.NRO_CONT = M.NRO_CONT)"),
            0)
            << table;
        EXPECT_EQ(
            count(demoDb(),
                  "SELECT COUNT(*) FROM " + t +
                      " M WHERE NOT EXISTS (SELECT 1 FROM NM_CONCE C WHERE "
                      "C.COD_EMPR = M.COD_EMPR AND C.COD_CONC = M.COD_CONC AND C.TIP_CONC = M.TIP_CONC)"),
            0)
            << table;
        EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM " + t + " WHERE VAL_CONC <= 0"), 0) << table;
        // a normal payroll period overlaps the contract it pays
        EXPECT_EQ(
            count(demoDb(),
                  "SELECT COUNT(*) FROM " + t +
                      " M, NM_CONTR K WHERE K.COD_EMPR = M.COD_EMPR AND "
                      "K.COD_EMPL = M.COD_EMPL AND K.NRO_CONT = M.NRO_CONT AND M.TIP_NOMI = 'N' AND "
                      "(M.FEC_FINA < K.FEC_INGR OR (K.FEC_RETI IS NOT NULL AND M.FEC_INIC > K.FEC_RETI))"),
            0)
            << table;
        // final settlements only for contracts that ended, on their last day
        EXPECT_EQ(count(demoDb(),
                        "SELECT COUNT(*) FROM " + t +
                            " M, NM_CONTR K WHERE K.COD_EMPR = M.COD_EMPR AND "
                            "K.COD_EMPL = M.COD_EMPL AND K.NRO_CONT = M.NRO_CONT AND M.TIP_NOMI = 'D' AND "
                            "(K.FEC_RETI IS NULL OR M.FEC_ACUM <> K.FEC_RETI)"),
                  0)
            << table;
    }
}

TEST(DemoData, DatesFallWithinTheirMonths) {
    // twelve months up to the reference date's month for the accumulated payroll
    EXPECT_EQ(value(demoDb(), "SELECT MIN(FEC_ACUM) FROM NM_ACUMU").toString().left(7),
              QStringLiteral("2023-04"));
    EXPECT_EQ(value(demoDb(), "SELECT MAX(FEC_ACUM) FROM NM_ACUMU").toString().left(7),
              QStringLiteral("2024-03"));
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(DISTINCT SUBSTR(FEC_ACUM, 1, 7)) FROM NM_ACUMU"), 12);
    // the pre-payroll of the current month only
    EXPECT_EQ(count(demoDb(),
                    "SELECT COUNT(*) FROM NM_PRENO WHERE FEC_ACUM < '2024-03-01' OR FEC_ACUM > '2024-03-31 "
                    "23:59:59'"),
              0);
    // dates are stored as 'YYYY-MM-DD HH:MM:SS' text
    for (const char* column : {"FEC_ACUM", "FEC_INIC", "FEC_FINA", "ACT_HORA"})
        EXPECT_EQ(
            count(demoDb(), QStringLiteral(
                                "SELECT COUNT(*) FROM NM_ACUMU WHERE %1 NOT GLOB "
                                "'[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'")
                                .arg(QLatin1String(column))),
            0)
            << column;
    // every period starts no later than it ends
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM NM_ACUMU WHERE FEC_INIC > FEC_FINA"), 0);
}

TEST(DemoData, EveryCompanyHasEveryPayrollTypeAndADefaultPrototype) {
    for (int empr : {1, 2}) {
        for (const char* table : {"NM_ACUMU", "NM_PRENO"}) {
            const auto types = rows(
                demoDb(),
                QStringLiteral("SELECT DISTINCT TIP_NOMI FROM %1 WHERE COD_EMPR = :e ORDER BY 1").arg(table),
                {{"e", empr}});
            QString letters;
            for (const auto& r : types) letters += r[0].toString();
            EXPECT_EQ(letters, QStringLiteral("ACDENPVX")) << table << " company " << empr;
        }
        // a default prototype that exists and excludes some concepts
        EXPECT_EQ(count(demoDb(),
                        "SELECT COUNT(*) FROM PE_CONFI A, NM_TPROT B WHERE A.COD_EMPR = :e AND B.COD_EMPR = "
                        "A.COD_EMPR "
                        "AND B.COD_PROT = A.COD_PROE",
                        {{"e", empr}}),
                  1);
        EXPECT_GT(count(demoDb(),
                        "SELECT COUNT(*) FROM PE_CONFI A, NM_PROTO P WHERE A.COD_EMPR = :e AND P.COD_EMPR = "
                        "A.COD_EMPR "
                        "AND P.COD_PROT = A.COD_PROE",
                        {{"e", empr}}),
                  0);
    }
    EXPECT_EQ(count(demoDb(),
                    "SELECT COUNT(*) FROM NM_TPROT T WHERE NOT EXISTS (SELECT 1 FROM NM_PROTO P WHERE "
                    "P.COD_EMPR = T.COD_EMPR AND P.COD_PROT = T.COD_PROT)"),
              0);
    // the exclusion lists name only concepts of the company
    EXPECT_EQ(count(demoDb(),
                    "SELECT COUNT(*) FROM NM_PROTO P WHERE NOT EXISTS (SELECT 1 FROM NM_CONCE C WHERE "
                    "C.COD_EMPR = P.COD_EMPR AND C.COD_CONC = P.COD_CONC)"),
              0);
}

TEST(DemoData, UsersOfTheThreeTypesWithTheirPermissionsAndCredentials) {
    struct Case {
        const char* user;
        int company;
        const char* type;
        const char* permissions;
    };
    const QList<Case> cases{{"SUPERVIS", 1, "D", "SSSSSSSSS"}, {"SUPERVIS", 2, "D", "SSSSSSSSS"},
                            {"NOMINA", 1, "C", "SSNSSNNNN"},   {"NOMINA", 2, "C", "NNNSSNNNN"},
                            {"AUDITOR", 1, "A", "NNNSSNNNN"},  {"AUDITOR", 2, "A", "NNNSSNNNN"}};
    for (const Case& c : cases) {
        const auto r =
            rows(demoDb(), "SELECT TIP_USUA, TXT_PERM FROM SV_USEMP WHERE COD_USUA = :u AND COD_EMPR = :e",
                 {{"u", c.user}, {"e", c.company}});
        ASSERT_EQ(r.size(), 1) << c.user << " " << c.company;
        EXPECT_EQ(r[0][0].toString(), QLatin1String(c.type)) << c.user;
        EXPECT_EQ(r[0][1].toString(), QLatin1String(c.permissions)) << c.user;
    }
    const auth::SecretBox box(test::demoKey());
    for (const QVariantList& r : rows(demoDb(),
                                      "SELECT U.COD_USUA, U.PAS_MBOX, C.HAS_CLAV FROM GN_USUAR U, SV_CLAVE C "
                                      "WHERE C.COD_USUA = U.COD_USUA")) {
        EXPECT_TRUE(auth::PasswordHash::verify(test::kDemoPassword, r[2].toString()))
            << r[0].toString().toStdString();
        EXPECT_FALSE(auth::PasswordHash::verify(QStringLiteral("otra"), r[2].toString()));
        EXPECT_FALSE(r[2].toString().contains(test::kDemoPassword));
        EXPECT_TRUE(auth::SecretBox::isProtected(r[1].toString()));
        EXPECT_EQ(box.unprotectMailPassword(r[1].toString()).value_or(QString()), test::kDemoPassword);
    }
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM SV_CLAVE"), 3);
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM GN_EMPRE WHERE EMP_DEFA = 'S'"), 1);
}

TEST(DemoData, TheSameSeedGivesTheSameDataAndAnotherSeedOtherData) {
    auto make = [](const QString& name, std::uint64_t seed) {
        auto c = std::make_unique<db::Connection>(
            db::DatabaseUrl::parse(QStringLiteral("sqlite:") + QDir(test::tempDir(name)).filePath("d.db")));
        schema::SchemaLoader::load(*c);
        demo::DemoOptions o;
        o.employees = test::kDemoEmployees;
        o.seed = seed;
        o.today = test::demoToday();
        o.password = QStringLiteral("otra-clave");
        o.serverKey = QByteArray(32, 'x');
        demo::DemoData::generate(*c, o);
        return c;
    };
    const QByteArray reference = digest(demoDb());
    EXPECT_EQ(digest(*make("again", test::kDemoSeed)), reference);
    EXPECT_NE(digest(*make("other", test::kDemoSeed + 1)), reference);
}

TEST(DemoData, PostgresHoldsTheSameDataAsSqlite) {
    test::DemoDb* pg = test::postgresDemo();
    if (!pg) GTEST_SKIP() << test::postgresUnavailableReason().toStdString();
    EXPECT_EQ(pg->summary.accumulated, test::sqliteDemo().summary.accumulated);
    EXPECT_EQ(digest(*pg->connection), digest(demoDb()));
    // dates are real timestamps there
    EXPECT_EQ(value(*pg->connection,
                    "SELECT COUNT(*) FROM NM_ACUMU WHERE FEC_ACUM >= TIMESTAMP '2024-03-01 00:00:00'")
                  .toLongLong(),
              value(demoDb(), "SELECT COUNT(*) FROM NM_ACUMU WHERE FEC_ACUM >= '2024-03-01 00:00:00'")
                  .toLongLong());
}

TEST(DemoData, SpreadsTheEmployeesOverTheAskedCompaniesEachWithEveryPayrollTypeAndItsUsers) {
    struct Case {
        int employees, companies;
        QList<int> perCompany;
    };
    const QList<Case> cases{
        {9, 1, {9}},
        {10, 2, {6, 4}},
        {23, 5, {14, 3, 2, 2, 2}},
    };
    for (const Case& k : cases) {
        const std::string name =
            QStringLiteral("empresas_%1_%2").arg(k.employees).arg(k.companies).toStdString();
        db::Connection c(db::DatabaseUrl::parse(
            QStringLiteral("sqlite:") + QDir(test::tempDir(QString::fromStdString(name))).filePath("d.db")));
        schema::SchemaLoader::load(c);
        demo::DemoOptions o;
        o.employees = k.employees;
        o.companies = k.companies;
        o.seed = test::kDemoSeed;
        o.today = test::demoToday();
        o.password = QStringLiteral("otra-clave");
        o.serverKey = QByteArray(32, 'x');
        const demo::DemoSummary s = demo::DemoData::generate(c, o);
        EXPECT_EQ(s.companies, k.companies) << name;
        EXPECT_EQ(count(c, "SELECT COUNT(*) FROM GN_EMPRE"), k.companies) << name;
        QList<int> seen;
        for (const QVariantList& r :
             rows(c, "SELECT COD_EMPR, COUNT(*) FROM BI_EMPLE GROUP BY COD_EMPR ORDER BY COD_EMPR"))
            seen << r[1].toInt();
        EXPECT_EQ(seen, k.perCompany) << name;
        for (int empr = 1; empr <= k.companies; ++empr) {
            // every payroll type but final settlements, which come only with a contract's end
            QString letters;
            for (const auto& r : rows(c,
                                      "SELECT DISTINCT TIP_NOMI FROM NM_ACUMU WHERE COD_EMPR = :e AND "
                                      "TIP_NOMI <> 'D' ORDER BY 1",
                                      {{"e", empr}}))
                letters += r[0].toString();
            EXPECT_EQ(letters, QStringLiteral("ACENPVX")) << name << " company " << empr;
            // the three users reach every company, the supervisor with every permission
            EXPECT_EQ(count(c, "SELECT COUNT(*) FROM SV_USEMP WHERE COD_EMPR = :e", {{"e", empr}}), 3)
                << name << " company " << empr;
            EXPECT_EQ(value(c, "SELECT TXT_PERM FROM SV_USEMP WHERE COD_EMPR = :e AND COD_USUA = 'SUPERVIS'",
                            {{"e", empr}})
                          .toString(),
                      QStringLiteral("SSSSSSSSS"));
            EXPECT_EQ(count(c, "SELECT COUNT(*) FROM PE_CONFI WHERE COD_EMPR = :e", {{"e", empr}}), 1);
        }
    }
}

TEST(DemoData, RefusesADatabaseThatAlreadyHasCompanies) {
    demo::DemoOptions o;
    o.password = QStringLiteral("x");
    o.serverKey = QByteArray(32, 'x');
    o.employees = 4;
    try {
        demo::DemoData::generate(demoDb(), o);
        ADD_FAILURE() << "a second demo load was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral(
                "La base de datos ya tiene empresas; los datos de demostración se cargan en una base vacía"));
    }
    EXPECT_EQ(count(demoDb(), "SELECT COUNT(*) FROM BI_EMPLE"), test::kDemoEmployees);
}

// ---- the init command ----

namespace {

struct InitRun {
    int code;
    QString out, err;
};

InitRun init(const QStringList& args) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = server::InitCommand::run(args, o, e);
    o.flush();
    e.flush();
    return {code, out, err};
}

}  // namespace

TEST(InitCommand, CreatesSchemaKeyAndDemoWithAGeneratedPasswordShownOnce) {
    const QString file = QDir(test::tempDir("init")).filePath("v.db");
    const InitRun r = init({"--db", "sqlite:" + file, "--demo", "--employees", "12"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto m =
        QRegularExpression(
            QStringLiteral("Clave de los usuarios de demostración \\(no se volverá a mostrar\\): (\\S+)\n"))
            .match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    const QString password = m.captured(1);
    EXPECT_GE(password.size(), 16);
    EXPECT_EQ(r.out.count(password), 1);

    db::Connection c(db::DatabaseUrl::parse("sqlite:" + file));
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM BI_EMPLE"), 12);
    EXPECT_TRUE(auth::PasswordHash::verify(
        password, value(c, "SELECT HAS_CLAV FROM SV_CLAVE WHERE COD_USUA = 'SUPERVIS'").toString()));
    // the key that protects the mailbox passwords is the one init left in the server's folder
    const auth::SecretBox box(auth::ServerKey::load(server::defaultKeyFile()));
    EXPECT_EQ(box.unprotectMailPassword(
                     value(c, "SELECT PAS_MBOX FROM GN_USUAR WHERE COD_USUA = 'NOMINA'").toString())
                  .value_or(QString()),
              password);

    // again without --demo: the schema is already there and nothing changes
    const InitRun again = init({"--db", "sqlite:" + file});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("Clave del servidor existente en")))
        << again.out.toStdString();
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM BI_EMPLE"), 12);
}

TEST(InitCommand, TakesTheGivenPasswordAndNeverPrintsIt) {
    const QString file = QDir(test::tempDir("initpw")).filePath("v.db");
    const InitRun r =
        init({"--db", "sqlite:" + file, "--demo", "--employees", "5", "--password", "Mi-Clave-Ñ"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Mi-Clave-Ñ")));
    db::Connection c(db::DatabaseUrl::parse("sqlite:" + file));
    EXPECT_TRUE(auth::PasswordHash::verify(
        QStringLiteral("Mi-Clave-Ñ"),
        value(c, "SELECT HAS_CLAV FROM SV_CLAVE WHERE COD_USUA = 'AUDITOR'").toString()));
}

TEST(InitCommand, DefaultDatabaseLivesUnderTheServerFolder) {
    EXPECT_EQ(server::defaultDatabaseUrl(),
              QStringLiteral("sqlite:") + qEnvironmentVariable("VELTRA_ROOT") + "/server/veltra.db");
    const InitRun r = init({});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("VELTRA_ROOT") + "/server/veltra.db"));
}

TEST(InitCommand, AnswersHelpAndRefusesBadArguments) {
    const InitRun help = init({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith(
        QStringLiteral("Uso: veltra-appserver init [--db URL] [--demo] [--employees N] [--password CLAVE]")));
    struct Case {
        const char* name;
        QStringList args;
        int code;
        const char* message;
    };
    const QList<Case> cases{
        {"unknown option", {"--nada"}, 2, "Error: Unknown option 'nada'."},
        {"stray argument", {"extra"}, 2, "Error: argumento no reconocido: extra"},
        {"employees not a number",
         {"--demo", "--employees", "muchos"},
         1,
         "Error: --employees necesita un número entero positivo"},
        {"employees zero",
         {"--demo", "--employees", "0"},
         1,
         "Error: --employees necesita un número entero positivo"},
        {"password without demo",
         {"--password", "x"},
         1,
         "Error: --employees, --password y --seed solo valen con --demo"},
        {"companies zero",
         {"--demo", "--companies", "0"},
         1,
         "Error: --companies necesita un número entre 1 y 99"},
        {"companies without demo", {"--companies", "3"}, 1, "Error: --companies solo vale con --demo"},
        {"bad url", {"--db", "mysql://x/y"}, 1, "Error: URL de base de datos no válida"},
    };
    for (const Case& c : cases) {
        const InitRun r = init(c.args);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.message))) << c.name << ": " << r.err.toStdString();
    }
}
