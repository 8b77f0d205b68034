// The schema files: splitting, loading on SQLite and PostgreSQL, the two files describing the
// same tables, and the statements the client and the server send running against them.
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "platform/error.h"
#include "server/schema/base_data.h"
#include "server/schema/schema_loader.h"
#include "support/postgres_server.h"
#include "support/testenv.h"
#include "test_demo_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QRegularExpression>

using namespace veltra;
using namespace veltra::schema;
using veltra::db::Connection;
using veltra::db::DatabaseUrl;
using veltra::db::Engine;

namespace {

// Every table the module and the server read or write.
const QStringList kTables{"NM_CONTR", "BI_EMPLE", "BI_CARGO", "NM_ACUMU", "NM_PRENO", "NM_PROTO", "NM_TPROT",
                          "PE_CONFI", "GN_EMPRE", "GN_USUAR", "GN_WEBSE", "GN_DDIGI", "GN_DOCUM", "GN_CONSE",
                          "GN_PERCO", "GN_DLOGE", "GN_LOGPR", "GN_RGPRO", "GN_DLOGF", "GN_CORMT", "GN_PROGR",
                          "GN_NOTAS", "GN_NFILE", "GN_CONOT", "gn_paise", "gn_divip", "NM_CONCE", "GN_CCOST",
                          "SV_CLAVE", "SV_USEMP", "SV_SESIO", "SV_CANCE", "SV_RUTAS", "SV_ARINI", "SV_VERSI"};

// table -> "COLUMN TYPE" lines, from a schema script
QMap<QString, QStringList> describe(const QString& script) {
    // QMap keeps its keys sorted, so the table lists of two scripts can be compared directly,
    // whatever order the scripts use.
    QMap<QString, QStringList> tables;
    // The dot also matches line breaks, so the second group spans the whole column list. It is
    // greedy and anchored at the end, so the parenthesis closing VARCHAR(10) does not cut it
    // short. The statement must begin with CREATE TABLE, which relies on splitStatements() having
    // removed comments in front of it.
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE IF NOT EXISTS (\\w+) \\((.*)\\)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (const QString& s : SchemaLoader::splitStatements(script)) {
        const auto m = create.match(s);
        // Statements of other kinds add nothing to the description.
        if (!m.hasMatch()) continue;
        QStringList columns;
        // Relies on the scripts giving each column a line of its own; a second column on the same
        // line would go unnoticed.
        for (QString line : m.captured(2).split(QLatin1Char('\n'))) {
            line = line.trimmed();
            // A key clause on its own line is not a column.
            if (line.isEmpty() || line.startsWith(QLatin1String("PRIMARY KEY"))) continue;
            const QStringList words = line.split(QLatin1Char(' '));
            // Keeps the first two words: "X INTEGER NOT NULL," and "X INTEGER," both give "X
            // INTEGER". A type therefore has to be written without blanks, and differences in
            // defaults or constraints are not compared.
            columns << words.value(0) + QLatin1Char(' ') + words.value(1).remove(QLatin1Char(','));
        }
        tables.insert(m.captured(1), columns);
    }
    return tables;
}

void expectTables(Connection& c) {
    // EXPECT goes on after a miss, so one run names every missing table.
    for (const QString& t : kTables) EXPECT_TRUE(c.tableExists(t)) << t.toStdString();
}

}  // namespace

TEST(SchemaLoader, SplitsAtSemicolonsOutsideQuotesAndComments) {
    struct Case {
        const char* name;
        QString script;
        QStringList statements;
    };
    // Expected statements come back trimmed and without their semicolon. In the doubled-quote case
    // the scanner is still inside the text after it''s, so the semicolon that follows does not
    // split. Comments yield no statement of their own, even after the last semicolon, while dashes
    // within a text are kept as data.
    const QList<Case> cases{
        {"two statements",
         "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);",
         {"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"}},
        {"last one without semicolon", "SELECT 1;\nSELECT 2", {"SELECT 1", "SELECT 2"}},
        {"semicolon in a text", "INSERT INTO T VALUES ('a;b');", {"INSERT INTO T VALUES ('a;b')"}},
        {"doubled quote in a text",
         "INSERT INTO T VALUES ('it''s; ok');",
         {"INSERT INTO T VALUES ('it''s; ok')"}},
        {"semicolon in a quoted name", "SELECT \"a;b\" FROM T;", {"SELECT \"a;b\" FROM T"}},
        {"line comment with semicolon", "-- one; two\nSELECT 1; -- trailing;\n", {"SELECT 1"}},
        {"block comment", "/* a; b */ SELECT 1;", {"SELECT 1"}},
        {"blank statements skipped", ";;\n  ;SELECT 1;;", {"SELECT 1"}},
        {"dashes inside a text stay", "SELECT '--x';", {"SELECT '--x'"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SchemaLoader::splitStatements(c.script), c.statements) << c.name;
}

TEST(SchemaLoader, BothEnginesDescribeTheSameTablesAndColumns) {
    const auto sqlite = describe(SchemaLoader::script(Engine::SQLite));
    const auto postgres = describe(SchemaLoader::script(Engine::PostgreSQL));
    // Equality works both ways, so the loop over the SQLite tables below covers the PostgreSQL
    // ones too, and postgres.value() cannot miss a key.
    ASSERT_EQ(sqlite.keys(), postgres.keys());
    // The scripts may define further tables, but the ones the program uses must be among them.
    for (const QString& t : kTables) EXPECT_TRUE(sqlite.contains(t)) << t.toStdString();
    for (auto it = sqlite.cbegin(); it != sqlite.cend(); ++it) {
        QStringList pg = postgres.value(it.key());
        // The binary type is the one accepted difference: "X BYTEA" becomes "X BLOB" before
        // comparing. The leading blank ties the replacement to the type, since a column name
        // starts its line.
        pg.replaceInStrings(QStringLiteral(" BYTEA"), QStringLiteral(" BLOB"));
        EXPECT_EQ(it.value(), pg) << it.key().toStdString();
    }
}

TEST(SchemaLoader, EveryWrittenTableCarriesTheAuditColumns) {
    // Reading the SQLite script is enough, because the test above holds both scripts to the same
    // columns.
    const auto tables = describe(SchemaLoader::script(Engine::SQLite));
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        // checkStatements() runs such an insert with three values, so a fourth column here, audit
        // columns included, would break it.
        if (it.key() == QLatin1String("GN_CORMT")) {
            // inserted without a column list: exactly its three columns
            EXPECT_EQ(it.value(),
                      (QStringList{"COD_EMPR SMALLINT", "NOM_TABL VARCHAR(30)", "RMT_MAXI INTEGER"}));
            continue;
        }
        // Upper case lets columns written in small letters match. The closing parenthesis is part
        // of the searched text, so ACT_ESTA CHAR(10) would not pass for CHAR(1).
        const QString cols = it.value().join(QLatin1Char('|')).toUpper();
        for (const char* audit : {"ACT_USUA CHAR(8)", "ACT_HORA TIMESTAMP", "ACT_ESTA CHAR(1)"})
            EXPECT_TRUE(cols.contains(QLatin1String(audit))) << it.key().toStdString() << " " << audit;
    }
}

TEST(SchemaLoader, LoadsOnSqliteTwiceWithoutHarm) {
    Connection c(
        DatabaseUrl::parse(QStringLiteral("sqlite:") + QDir(test::tempDir("schema")).filePath("s.db")));
    // A database without the schema answers version 0 instead of failing.
    EXPECT_EQ(SchemaLoader::version(c), 0);
    const int n = SchemaLoader::load(c);
    EXPECT_GT(n, int(kTables.size()));
    expectTables(c);
    // Filled between the two loads, so the second load() meets tables that already hold rows.
    BaseData::ensure(c);
    EXPECT_EQ(SchemaLoader::load(c), n);
    BaseData::ensure(c);
    EXPECT_EQ(SchemaLoader::version(c), SchemaLoader::kVersion);
    // One version row and one program row after two rounds show that repeating the calls adds no
    // duplicates.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM SV_VERSI").toInt(), 1);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM GN_PROGR WHERE COD_PROG = 'VNmVadar'").toInt(), 1);
}

TEST(SchemaLoader, YesNoColumnsRefuseOtherLetters) {
    Connection c(
        DatabaseUrl::parse(QStringLiteral("sqlite:") + QDir(test::tempDir("checks")).filePath("c.db")));
    SchemaLoader::load(c);
    // This row must be accepted: an error here fails the test, as the insert is not expected to
    // throw.
    c.execute(
        "INSERT INTO PE_CONFI (COD_EMPR, COD_PROE, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 1, 'X', "
        "'2024-01-01 00:00:00', 'A')");
    // CON_LINE takes 'S', as checkStatements() reads it back, and not the English 'Y'.
    EXPECT_THROW(
        c.execute("INSERT INTO GN_DOCUM (COD_EMPR, COD_DOCU, CON_LINE, ACT_USUA, ACT_HORA, ACT_ESTA) "
                  "VALUES (1, 1, 'Y', 'X', '2024-01-01 00:00:00', 'A')"),
        Error);
    // 'Z' is none of the eight payroll letters that checkStatements() lists.
    EXPECT_THROW(
        c.execute(
            "INSERT INTO NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, FEC_ACUM, TIP_NOMI, COD_CONC, TIP_CONC, "
            "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 1, '1', '2024-01-01 00:00:00', 'Z', 1, 'D', 'X', "
            "'2024-01-01 00:00:00', 'A')"),
        Error);
}

TEST(SchemaLoader, LoadsOnPostgresTwiceWithoutHarm) {
    auto& pg = test::PostgresServer::instance();
    if (!pg.available()) GTEST_SKIP() << pg.reason().toStdString();
    // An empty URL means the database could not be created; it must stop the test before the
    // connection is opened.
    const QString url = pg.createDatabase(QStringLiteral("schema_load"));
    ASSERT_FALSE(url.isEmpty()) << pg.reason().toStdString();
    Connection c(DatabaseUrl::parse(url));
    const int n = SchemaLoader::load(c);
    expectTables(c);
    EXPECT_EQ(SchemaLoader::load(c), n);
    // Called twice in a row, because filling the base data has to be repeatable on this engine as
    // well.
    BaseData::ensure(c);
    BaseData::ensure(c);
    EXPECT_EQ(SchemaLoader::version(c), SchemaLoader::kVersion);
    // the log rows number themselves when the insert leaves RMT_ERRO out
    c.execute(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
        "FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES ('U', '2024-01-01 10:00:00', 'A', 1, 5, 'U', 'VNmVadar', '2024-01-01', "
        "1, 'a')");
    c.execute(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
        "FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES ('U', '2024-01-01 10:00:00', 'A', 1, 5, 'U', 'VNmVadar', '2024-01-01', "
        "2, 'b')");
    // COUNT(DISTINCT) ignores nulls, so 2 is reached only if both inserts got a number and the
    // numbers differ.
    EXPECT_EQ(c.scalar("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE").toInt(), 2);
}

// The data module's employee statement over a source table, with the payroll types whose letters
// the list names ("'N','V'"), as it reaches the provider.
QString employeeStatement(const QString& source, const QString& types) {
    // Looks for the bare letter, so "'C','P'" sets cesantias and primas and leaves the other flags
    // false.
    const auto has = [&](char letter) { return types.contains(QLatin1Char(letter)); };
    forms::TiposNomina t;
    t.normal = has('N');
    t.vacaciones = has('V');
    t.definitiva = has('D');
    t.adicional = has('A');
    t.cesantias = has('C');
    t.primasExtralegales = has('X');
    t.extranomina = has('E');
    t.primas = has('P');
    // Any source other than NM_ACUMU selects Prenomina; a misspelt name is not reported.
    const forms::FuenteDatos fuente =
        source == QLatin1String("NM_ACUMU") ? forms::FuenteDatos::Acumulados : forms::FuenteDatos::Prenomina;
    return forms::TDtmNmVadar::sentenciaEmpleados(fuente, t);
}

void checkStatements(Connection& c) {
    using test::rows;
    using test::value;
    // Compares what the client's statements return with counts computed by independent SQL over
    // the same demo data. It is called with a connection to either engine, so nothing here may
    // depend on one dialect.
    const QString all = QStringLiteral("'N','V','D','A','C','X','E','P'");
    // The upper bound is midnight at the start of March 31, and the counting queries use the same
    // bounds, so both sides cut at the same moment. Prototype -1 excludes nothing: the count it is
    // compared with has no exclusion.
    const QVariantMap march{
        {"pFEC_INIC", "2024-03-01 00:00:00"}, {"pFEC_FINA", "2024-03-31 00:00:00"}, {"pCOD_PROT", -1}};
    for (const char* source : {"NM_ACUMU", "NM_PRENO"}) {
        const QString s = QString::fromLatin1(source);
        // The company filter is appended as text, which works only while the generated statement
        // ends inside its WHERE condition; a trailing ORDER BY would break it.
        const auto listed = rows(c, employeeStatement(s, all) + " AND A.COD_EMPR = 1", march);
        // Must stop here when nothing is listed, since first() needs an element.
        ASSERT_FALSE(listed.isEmpty()) << source;
        EXPECT_EQ(listed.first().size(), 31);
        // one row per contract with a movement of the month
        const int contracts =
            value(c,
                  "SELECT COUNT(*) FROM NM_CONTR K WHERE K.COD_EMPR = 1 AND EXISTS (SELECT 1 FROM " + s +
                      " M WHERE M.COD_EMPR = K.COD_EMPR AND M.COD_EMPL = K.COD_EMPL AND M.NRO_CONT = "
                      "K.NRO_CONT AND M.FEC_ACUM >= :a AND M.FEC_ACUM <= :b)",
                  {{"a", "2024-03-01 00:00:00"}, {"b", "2024-03-31 00:00:00"}})
                .toInt();
        EXPECT_EQ(listed.size(), contracts) << source;
    }
    // the exclusion prototype drops the contracts whose movements of the month are all excluded
    for (const int prototype : {1, 2, 5}) {
        // The quoted list serves twice: employeeStatement() picks the letters out of it, and the
        // counting query takes it unchanged inside IN (...).
        for (const char* type : {"'V'", "'N'", "'D'", "'C','P'"}) {
            // A copy, so that the prototype set here does not leak into march.
            QVariantMap values = march;
            values["pCOD_PROT"] = prototype;
            // No company filter this time, on either side: both numbers cover every company.
            const int listed =
                rows(c, employeeStatement("NM_ACUMU", QString::fromLatin1(type)), values).size();
            // A contract counts as soon as one movement is left over. With three movements and two
            // excluded concepts it stays; it drops out only when all three are excluded.
            const int expected =
                value(
                    c,
                    QStringLiteral(
                        "SELECT COUNT(*) FROM NM_CONTR K WHERE EXISTS (SELECT 1 FROM NM_ACUMU M WHERE "
                        "M.COD_EMPR = K.COD_EMPR AND M.COD_EMPL = K.COD_EMPL AND M.NRO_CONT = K.NRO_CONT AND "
                        "M.FEC_ACUM >= :a AND M.FEC_ACUM <= :b AND M.TIP_NOMI IN (%1) AND M.COD_CONC NOT IN "
                        "(SELECT COD_CONC FROM NM_PROTO X WHERE X.COD_EMPR = M.COD_EMPR AND X.COD_PROT = "
                        ":p))")
                        .arg(QString::fromLatin1(type)),
                    {{"a", "2024-03-01 00:00:00"}, {"b", "2024-03-31 00:00:00"}, {"p", prototype}})
                    .toInt();
            EXPECT_EQ(listed, expected) << "prototype " << prototype << " types " << type;
        }
    }

    // latest payroll month of a company
    const QVariant latest = value(
        c,
        "SELECT MAX(FECHA) FECHA FROM (\rSELECT MAX(FEC_ACUM) FECHA FROM NM_ACUMU\rWHERE COD_EMPR= "
        ":pCod_empr\rUNION ALL\rSELECT MAX(FEC_ACUM) FECHA FROM NM_PRENO\rWHERE COD_EMPR= :pCod_empr\r) CC",
        {{"pCod_empr", 1}});
    // MAX skips nulls, so the outer query still finds the date if one of the two tables has no
    // rows for the company. Engines return dates in different forms, hence the normalized text, of
    // which only the month is compared.
    EXPECT_TRUE(test::normalized(latest).startsWith(QLatin1String("2024-03-")))
        << test::normalized(latest).toStdString();
    // default prototype with its name
    const auto proto = rows(
        c,
        "SELECT AA.COD_EMPR, AA.COD_PROE, BB.NOM_PROT\r   FROM PE_CONFI AA\rLEFT JOIN NM_TPROT BB\r   ON "
        "(AA.COD_EMPR= BB.COD_EMPR\r   AND AA.COD_PROE = BB.COD_PROT)\rWHERE AA.COD_EMPR = :pCOD_EMPR",
        {{"pCOD_EMPR", 1}});
    // The LEFT JOIN would keep the company's row even without a matching name, so the name is
    // checked separately below.
    ASSERT_EQ(proto.size(), 1);
    EXPECT_EQ(proto[0][1].toInt(), 2);
    EXPECT_EQ(proto[0][2].toString().trimmed(), QStringLiteral("Excluye préstamos y libranzas"));
    EXPECT_EQ(rows(c, " SELECT COD_PROT, NOM_PROT  FROM NM_TPROT  WHERE (COD_EMPR = 1) ").size(), 5);
    // flags, mail settings, sender, political division, consecutive numbers, sequence counter
    EXPECT_EQ(rows(c, "SELECT COD_VARI FROM GN_DDIGI WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG",
                   {{"P_COD_PROG", "VNMVADAR"}})
                  .size(),
              3);
    const auto mail =
        rows(c,
             "SELECT SER_CORR,PUE_RTOC,USA_ESSL,\r\nUSA_EXCH,USA_ETLS,USA_GMAI,VER_TLSS\r\nFROM "
             "GN_EMPRE\r\nWHERE EMP_DEFA = 'S'");
    // More than one default company would make the choice of mail settings ambiguous.
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][0].toString(), QStringLiteral("127.0.0.1"));
    const auto sender = rows(c,
                             " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = "
                             "UPPER (:P_COD_USUA)) ",
                             {{"P_COD_USUA", "nomina"}});
    ASSERT_EQ(sender.size(), 1);
    EXPECT_EQ(sender[0][1].toString(), QStringLiteral("nomina@andinas.example"));
    // The small letters rely on both engines matching unquoted names without regard to case.
    EXPECT_EQ(rows(c, "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0").size(), 6);
    EXPECT_GT(rows(c, "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0")
                  .size(),
              0);
    EXPECT_EQ(
        value(c,
              "select con_line from gn_docum    where  cod_empr = :cod_empr and         cod_docu = :cod_docu",
              {{"cod_empr", 1}, {"cod_docu", 1}})
            .toString(),
        QStringLiteral("S"));
    EXPECT_EQ(value(c,
                    "SELECT num_cons FROM gn_perco WHERE cod_empr = 1 AND cod_cons = 1 AND ano_peri = 2024 "
                    "AND mes_peri = 3")
                  .toInt(),
              0);
    // Gives no column list, so it depends on the number and order of the table's columns. The name
    // is stored in upper case by the SQL itself.
    c.execute("INSERT INTO GN_CORMT  VALUES (1, UPPER ('gn_dlogf'), 41)");
    EXPECT_EQ(value(c,
                    " SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) "
                    "= UPPER (:P_NOM_TABL)) ",
                    {{"P_COD_EMPR", 1}, {"P_NOM_TABL", "GN_DLOGF"}})
                  .toInt(),
              41);
    // Empties the whole table, so the counter row does not stay in the demo database.
    c.execute("DELETE FROM GN_CORMT");
}

TEST(SchemaStatements, TheModulesStatementsRunOnSqlite) {
    checkStatements(*test::sqliteDemo().connection);
}

TEST(SchemaStatements, TheModulesStatementsRunOnPostgres) {
    test::DemoDb* db = test::postgresDemo();
    // The demo is a null pointer when there is no PostgreSQL to run on, unlike the SQLite one,
    // which comes as a reference.
    if (!db) GTEST_SKIP() << test::postgresUnavailableReason().toStdString();
    checkStatements(*db->connection);
}
