/*
 * Runs the same SQL through Connection on SQLite and PostgreSQL and expects the same values, field
 * types and errors from both. DbTest gives each parameterised test a fresh database in url, so a
 * test first creates the EMPL table and fills it with kInsert and the parameters from row(). Tests
 * of read-only access use a second connection to the same database and check through the writing
 * one that nothing changed. One further test covers SQLite alone, and the last one the connections
 * kept per thread.
 */
#include "db_fixture.h"

#include "platform/datetime.h"
#include "platform/db/thread_connections.h"
#include "platform/error.h"

#include <thread>

using namespace veltra;
using namespace veltra::db;
using veltra::data::FieldType;
using veltra::test::DbKind;
using veltra::test::DbTest;

namespace {

// One column for each type the tests map. SECRETO is the column that read-only connections are
// told to deny.
const char* kTable =
    "CREATE TABLE EMPL (COD VARCHAR(10) PRIMARY KEY, NOM VARCHAR(30), N INTEGER, S SMALLINT, B BIGINT, "
    "V NUMERIC(15,2), F TIMESTAMP, D DATE, M TEXT, C CHAR(1), SECRETO VARCHAR(60))";

// Parameters for kInsert. The name pst_nom differs in case from :PST_NOM there, so names must
// match without regard to case. 5000000000 does not fit 32 bits, which shows whether PIN_B is
// bound as a 64-bit value.
Params row(const QString& cod, const Variant& nom, int n) {
    return {{"PST_COD", FieldType::String, cod},
            {"pst_nom", FieldType::String, nom},
            {"PIN_N", FieldType::Integer, n},
            {"PSM_S", FieldType::SmallInt, Variant::smallInt(7)},
            {"PIN_B", FieldType::LargeInt, Variant(std::int64_t(5000000000LL))},
            {"PV", FieldType::Float, 1234.5},
            {"PDT_F", FieldType::DateTime, Variant::date(dt::encodeDateTime(2024, 1, 31, 13, 5, 7))},
            {"PDT_D", FieldType::Date, Variant::date(dt::encodeDate(2024, 2, 29))},
            {"PM", FieldType::Memo, QStringLiteral("línea 1\r\nlínea 2")},
            {"PC", FieldType::FixedChar, QStringLiteral("S")}};
}

// SECRETO is given as a literal, so row() has no parameter for it.
const char* kInsert =
    "INSERT INTO EMPL (COD, NOM, N, S, B, V, F, D, M, C, SECRETO) VALUES "
    "(:PST_COD, :PST_NOM, :PIN_N, :PSM_S, :PIN_B, :PV, :PDT_F, :PDT_D, :PM, :PC, 'clave')";

}  // namespace

TEST_P(DbTest, valuesAndFieldTypesRoundTrip) {
    Connection c(DatabaseUrl::parse(url));
    c.execute(kTable);
    // execute() returns the number of rows affected, here the one inserted.
    EXPECT_EQ(c.execute(kInsert, row("E1", QStringLiteral("Ñandú Pérez"), 42)), 1);
    const data::Packet p = c.select("SELECT COD, NOM, N, S, B, V, F, D, M, C FROM EMPL WHERE COD = :PST_COD",
                                    {{"pst_cod", FieldType::String, QStringLiteral("E1")}});
    // The types expected on both engines. NUMERIC(15,2) arrives as Float, not Currency, and a size
    // is reported for VARCHAR and CHAR columns while the others give 0.
    const struct {
        const char* name;
        FieldType type;
        int size;
    } fields[] = {{"COD", FieldType::String, 10}, {"NOM", FieldType::String, 30},
                  {"N", FieldType::Integer, 0},   {"S", FieldType::SmallInt, 0},
                  {"B", FieldType::LargeInt, 0},  {"V", FieldType::Float, 0},
                  {"F", FieldType::DateTime, 0},  {"D", FieldType::Date, 0},
                  {"M", FieldType::Memo, 0},      {"C", FieldType::FixedChar, 1}};
    ASSERT_EQ(p.fields.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // PostgreSQL folds unquoted names to lower case, so names are compared in upper case.
        EXPECT_EQ(p.fields[i].name.toUpper(), QString::fromUtf8(fields[i].name));
        EXPECT_EQ(p.fields[i].type, fields[i].type) << fields[i].name;
        EXPECT_EQ(p.fields[i].size, fields[i].size) << fields[i].name;
    }
    // Guards the access to rows[0] below.
    ASSERT_EQ(p.rows.size(), 1);
    const VariantArray& r = p.rows[0];
    EXPECT_TRUE(r[0].identical(QStringLiteral("E1")));
    EXPECT_TRUE(r[1].identical(QStringLiteral("Ñandú Pérez")));
    EXPECT_TRUE(r[2].identical(42));
    EXPECT_TRUE(r[3].identical(Variant::smallInt(7)));
    EXPECT_TRUE(r[4].identical(Variant(std::int64_t(5000000000LL))));
    EXPECT_TRUE(r[5].identical(1234.5));
    EXPECT_TRUE(r[6].identical(Variant::date(dt::encodeDateTime(2024, 1, 31, 13, 5, 7))));
    EXPECT_TRUE(r[7].identical(Variant::date(dt::encodeDate(2024, 2, 29))));
    EXPECT_TRUE(r[8].identical(QStringLiteral("línea 1\r\nlínea 2")));
    EXPECT_TRUE(r[9].identical(QStringLiteral("S")));
}

TEST_P(DbTest, nullsAndMissingParameters) {
    Connection c(DatabaseUrl::parse(url));
    c.execute(kTable);
    c.execute(kInsert, row("E2", Variant::null(), 1));
    // scalar() tells two cases apart: a row whose value is NULL gives Null, and no row at all
    // gives an unassigned variant.
    EXPECT_TRUE(c.scalar("SELECT NOM FROM EMPL WHERE COD = 'E2'").isNull());
    EXPECT_TRUE(c.scalar("SELECT NOM FROM EMPL WHERE COD = 'nadie'").isUnassigned());
    try {
        // No parameter list is passed, so the name in the SQL has no value. The message must quote
        // it as written there.
        c.select("SELECT * FROM EMPL WHERE COD = :PST_FALTA");
        FAIL() << "a missing parameter must raise";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Falta el valor del parámetro 'PST_FALTA'"));
    }
}

TEST_P(DbTest, textFunctionsBehaveAlike) {
    Connection c(DatabaseUrl::parse(url));
    // SQLite by itself changes the case of ASCII letters only, has no chr() and ignores case in
    // LIKE. The expected values follow PostgreSQL, so the connection has to even this out: 'abc'
    // LIKE 'A%' must be false.
    const struct {
        const char* sql;
        Variant expected;
    } cases[] = {
        {"SELECT upper('ñandú éxito')", QStringLiteral("ÑANDÚ ÉXITO")},
        {"SELECT lower('ÁRBOL Ñ')", QStringLiteral("árbol ñ")},
        {"SELECT chr(209)", QStringLiteral("Ñ")},
        {"SELECT chr(65) || chr(10)", QStringLiteral("A\n")},
        {"SELECT CASE WHEN 'abc' LIKE 'A%' THEN 'S' ELSE 'N' END", QStringLiteral("N")},
        {"SELECT CASE WHEN 'abc' LIKE 'a%' THEN 'S' ELSE 'N' END", QStringLiteral("S")},
    };
    for (const auto& k : cases)
        EXPECT_TRUE(c.scalar(k.sql).identical(k.expected))
            << k.sql << " gave " << c.scalar(k.sql).toString().toStdString();
}

TEST_P(DbTest, transactionsCommitAndRollBack) {
    Connection c(DatabaseUrl::parse(url));
    c.execute(kTable);
    {
        Transaction t(c);
        c.execute(kInsert, row("E1", QStringLiteral("uno"), 1));
    }  // no commit: rolled back
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM EMPL").toInt(), 0);
    {
        Transaction t(c);
        // Uses key E1 again, which would break the primary key if the first insert had survived.
        c.execute(kInsert, row("E1", QStringLiteral("uno"), 1));
        t.commit();
    }
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM EMPL").toInt(), 1);
    EXPECT_THROW(c.execute(kInsert, row("E1", QStringLiteral("repetido"), 1)), Error);  // primary key
}

TEST_P(DbTest, readOnlyConnectionRefusesChanges) {
    Connection rw(DatabaseUrl::parse(url));
    rw.execute(kTable);
    rw.execute(kInsert, row("E1", QStringLiteral("uno"), 1));
    // The third argument lists table and column pairs that this connection may not read.
    Connection ro(DatabaseUrl::parse(url), Access::ReadOnly, {{"EMPL", "SECRETO"}});
    // These go through select(), so the refusal cannot rest on which method was called. Two of
    // them hide the change behind a harmless start: a second statement after SELECT 1, and a
    // DELETE inside WITH. SQLite rejects the latter as a syntax error, and that must surface as
    // Error too.
    const char* refused[] = {
        "DELETE FROM EMPL",
        "UPDATE EMPL SET NOM = 'x'",
        "INSERT INTO EMPL (COD) VALUES ('E9')",
        "DROP TABLE EMPL",
        "SELECT 1; DELETE FROM EMPL",
        "WITH x AS (DELETE FROM EMPL RETURNING COD) SELECT COD FROM x",
        "CREATE TABLE OTRA (A INTEGER)",
    };
    for (const char* sql : refused) EXPECT_THROW(ro.select(sql), Error) << sql;
    EXPECT_THROW(ro.execute("DELETE FROM EMPL"), Error);
    // Counted on the writing connection, so a change made before an error was raised would show.
    EXPECT_EQ(rw.scalar("SELECT COUNT(*) FROM EMPL").toInt(), 1);
    EXPECT_TRUE(rw.scalar("SELECT NOM FROM EMPL").identical(QStringLiteral("uno")));
    // Names its columns because * would include the denied SECRETO.
    EXPECT_EQ(ro.select("SELECT COD, NOM FROM EMPL").rows.size(), 1);
    // the connection stays usable after a refusal
    EXPECT_EQ(
        ro.select("SELECT COD FROM EMPL WHERE COD = :C", {{"C", FieldType::String, QStringLiteral("E1")}})
            .rows.size(),
        1);
}

TEST_P(DbTest, statementsWithParametersArePreparedOnceAndSurviveAFailure) {
    Connection rw(DatabaseUrl::parse(url));
    rw.execute(kTable);
    for (int i = 1; i <= 3; ++i)
        rw.execute(kInsert, row(QStringLiteral("E%1").arg(i), QStringLiteral("n%1").arg(i), i));
    Connection ro(DatabaseUrl::parse(url), Access::ReadOnly);
    const QString byCode = QStringLiteral("SELECT NOM, N FROM EMPL WHERE COD = :C");
    const auto nameOf = [&](const QString& cod) {
        const data::Packet p = ro.select(byCode, {{"C", FieldType::String, cod}});
        return p.rows.isEmpty() ? QString() : p.rows[0][0].toString();
    };
    // Fifteen runs of one SQL text with changing values. A kept statement that held on to an old
    // value or result would return the wrong name here.
    for (int round = 0; round < 5; ++round)
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(nameOf(QStringLiteral("E%1").arg(i)), QStringLiteral("n%1").arg(i));
    // No match must give no row, not the row left over from the run before.
    EXPECT_EQ(nameOf(QStringLiteral("E9")), QString());
    // a statement that fails leaves the kept ones usable, with their new values
    EXPECT_THROW(
        ro.select("SELECT N FROM NO_EXISTE WHERE COD = :C", {{"C", FieldType::String, QStringLiteral("E1")}}),
        Error);
    EXPECT_EQ(nameOf(QStringLiteral("E2")), QStringLiteral("n2"));
    if (GetParam() == DbKind::PostgreSQL) {
        // one server-side statement for the repeated insert, one for the repeated read
        EXPECT_EQ(rw.scalar("SELECT COUNT(*) FROM pg_prepared_statements").toInt(), 1);
        // The pattern restricts the count to the repeated read.
        EXPECT_EQ(ro.scalar("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE '%SELECT NOM%'")
                      .toInt(),
                  1);
    }
}

TEST(DbSqlite, readOnlyHidesDeniedColumnsAndPragmas) {
    const QString url = QStringLiteral("sqlite:") + test::tempDir() + QStringLiteral("/ro.db");
    Connection rw(DatabaseUrl::parse(url));
    rw.execute(kTable);
    // The pair is in lower case while the table was created in upper case: the denial must ignore
    // case.
    Connection ro(DatabaseUrl::parse(url), Access::ReadOnly, {{"empl", "secreto"}});
    EXPECT_THROW(ro.select("SELECT SECRETO FROM EMPL"), Error);
    // The whole query is refused; the denied column is not silently left out.
    EXPECT_THROW(ro.select("SELECT * FROM EMPL"), Error);
    // A reader may neither change the settings of its session nor open a further database file.
    EXPECT_THROW(ro.select("PRAGMA query_only = 0"), Error);
    EXPECT_THROW(ro.select("ATTACH DATABASE '/tmp/x.db' AS x"), Error);
    EXPECT_NO_THROW(ro.select("SELECT COD FROM EMPL"));
}

TEST_P(DbTest, eachThreadHasItsOwnConnection) {
    Connection& mine = threadConnection(url);
    EXPECT_EQ(&mine, &threadConnection(url));
    // The access mode is part of what identifies a kept connection, so one thread can hold a
    // writer and a reader for the same url.
    EXPECT_NE(&mine, &threadConnection(url, Access::ReadOnly));
    Connection* other = nullptr;
    std::thread t([&] {
        other = &threadConnection(url);
        other->scalar("SELECT 1");
    });
    t.join();
    // Compares addresses without using other, whose thread has ended. mine is still open, so the
    // two cannot share an address by reuse.
    EXPECT_NE(other, &mine);
    // Comes last because mine refers to a connection kept for this thread.
    closeThreadConnections();
}

// Runs each TEST_P once per engine and adds the engine's name to the test name. PostgreSQL cases
// are skipped in SetUp() where the server is not available.
INSTANTIATE_TEST_SUITE_P(Engines, DbTest, ::testing::Values(DbKind::SQLite, DbKind::PostgreSQL),
                         veltra::test::dbKindName);
