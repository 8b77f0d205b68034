/*
 * Sends queries and row changes through an RPC client to a test server and checks what the
 * provider registry answers, on SQLite and on PostgreSQL. SetUp() fills a three-row table over a
 * connection of its own, registers the providers, starts the server and logs the client in, in
 * that order. The tests then work through that client, so requests and answers cross the wire
 * format too. What was stored is read back with rowsText() and compared with kInitial where a
 * refused or cancelled change must leave no trace.
 */
#include "db/db_fixture.h"
#include "test_http_fixture.h"

#include "platform/db/thread_connections.h"
#include "platform/rpc/remote_provider.h"
#include "server/providers/provider_registry.h"

using namespace veltra;
using data::FieldType;
using data::RowStatus;
using test::DbKind;

namespace {

class ProviderTest : public test::DbTest {
  protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns from that function only, so without
        // this check the rest would run without a usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        {
            // The enclosing block closes this connection before the server is created.
            db::Connection c(db::DatabaseUrl::parse(url));
            c.execute(
                "CREATE TABLE EMPL (COD VARCHAR(10) PRIMARY KEY, NOM VARCHAR(30) NOT NULL, N INTEGER, "
                "SECRETO VARCHAR(60))");
            // With i = 2 the row reads "E2|Empleado 2 ñ|2", the form kInitial expects; the ñ
            // brings encoding errors to light.
            for (int i = 1; i <= 3; ++i)
                c.execute("INSERT INTO EMPL (COD, NOM, N, SECRETO) VALUES (:C, :NOM, :N, 'clave')",
                          {{"C", FieldType::String, QStringLiteral("E%1").arg(i)},
                           {"NOM", FieldType::String, QStringLiteral("Empleado %1 ñ").arg(i)},
                           {"N", FieldType::Integer, i}});
        }
        providers.setDeniedColumns({{"EMPL", "SECRETO"}});
        // Has neither statement nor main table: the client supplies the SQL, and applyUpdates() on
        // it throws.
        providers.add("DtsPTemporal");
        // Brings its own statement, used when the client sends an empty one, and names the table
        // and key that deltas are applied to.
        providers.add("DtsPEmpl")
            .setStatement("SELECT COD, NOM, N FROM EMPL WHERE N >= :PIN_N ORDER BY COD")
            .setMainTable("EMPL", {"COD"});
        server::ServerOptions o;
        o.databaseUrl = url;
        server = std::make_unique<test::TestServer>(o);
        providers.registerMethods(server->http.methods());
        connection = test::connectTo(server->address());
        test::login(*connection);
    }
    // Also runs after a skipped SetUp(), when both pointers are still empty and reset() does
    // nothing. The client goes first, while its server still exists.
    void TearDown() override {
        connection.reset();
        server.reset();  // its request threads close their connections
        db::closeThreadConnections();
    }

    data::IProvider& provider() { return connection->Provider(); }
    data::Packet all() {
        return provider().getRecords("DtsPTemporal", "SELECT COD, NOM, N FROM EMPL ORDER BY COD", {});
    }
    QStringList rowsText() {
        QStringList out;
        for (const VariantArray& r : all().rows)
            out << r[0].toString() + "|" + r[1].toString() + "|" + r[2].toString();
        return out;
    }

    // Declared before the server, hence destroyed after it, because the server's method table is
    // filled from this registry.
    server::ProviderRegistry providers;
    std::unique_ptr<test::TestServer> server;
    std::unique_ptr<rpc::DCOMConnection> connection;
};

const QStringList kInitial{"E1|Empleado 1 ñ|1", "E2|Empleado 2 ñ|2", "E3|Empleado 3 ñ|3"};

// Fills rows and rowStatus in step: the status at an index belongs to the row at the same index.
data::Packet deltaOf(const QList<QPair<RowStatus, VariantArray>>& rows) {
    data::Packet d;
    d.fields = {{"COD", FieldType::String, 10}, {"NOM", FieldType::String, 30}, {"N", FieldType::Integer, 0}};
    for (const auto& [s, r] : rows) {
        d.rows << r;
        d.rowStatus << s;
    }
    return d;
}

}  // namespace

TEST_P(ProviderTest, opensWithParameters) {
    // The lower-case name shows that providers are found without regard to case. PIN_N = 2 leaves
    // E2 and E3, so rows[1] is E3.
    const data::Packet p = provider().getRecords("dtspempl", QString(), {{"PIN_N", FieldType::Integer, 2}});
    ASSERT_EQ(p.fields.size(), 3);
    const struct {
        const char* name;
        FieldType type;
        int size;
    } fields[] = {
        {"COD", FieldType::String, 10}, {"NOM", FieldType::String, 30}, {"N", FieldType::Integer, 0}};
    for (int i = 0; i < 3; ++i) {
        // PostgreSQL folds unquoted names to lower case, so names are compared in upper case.
        EXPECT_EQ(p.fields[i].name.toUpper(), QString::fromLatin1(fields[i].name));
        EXPECT_EQ(p.fields[i].type, fields[i].type) << fields[i].name;
        EXPECT_EQ(p.fields[i].size, fields[i].size) << fields[i].name;
    }
    ASSERT_EQ(p.rows.size(), 2);
    EXPECT_TRUE(p.rows[0][0].identical(QStringLiteral("E2")));
    EXPECT_TRUE(p.rows[1][1].identical(QStringLiteral("Empleado 3 ñ")));
    EXPECT_TRUE(p.rows[1][2].identical(3));
}

TEST_P(ProviderTest, clientStatementsRunReadOnly) {
    EXPECT_EQ(
        provider().getRecords("DtsPTemporal", "SELECT COUNT(*) AS TOTAL FROM EMPL", {}).rows[0][0].toInt(),
        3);
    // Covers plain writes, a write behind a harmless SELECT, and a change to the schema itself.
    const char* refused[] = {
        "DELETE FROM EMPL",
        "UPDATE EMPL SET NOM = 'x'",
        "INSERT INTO EMPL (COD, NOM) VALUES ('E9', 'x')",
        "SELECT 1; DELETE FROM EMPL",
        "SELECT COD FROM EMPL; UPDATE EMPL SET NOM = 'x'",
        "DROP TABLE EMPL",
    };
    for (const char* sql : refused) {
        try {
            provider().getRecords("DtsPTemporal", sql, {});
            ADD_FAILURE() << sql << " ran";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty()) << sql;
        }
    }
    EXPECT_EQ(rowsText(), kInitial);
}

TEST_P(ProviderTest, appliedChangesWithAReconcileFailure) {
    // An Original row and the Modified row after it form one change: the first gives the key and
    // old values, the second the new ones. An empty value there means unchanged, so E1 keeps N =
    // 1.
    const data::Packet delta = deltaOf({
        {RowStatus::Inserted, {"E4", "Nuevo", 4}},
        {RowStatus::Original, {"E1", "Empleado 1 ñ", 1}},
        {RowStatus::Modified, {Variant(), "Uno cambiado", Variant()}},
        {RowStatus::Deleted, {"E2", "Empleado 2 ñ", 2}},
        {RowStatus::Inserted, {"E3", "Repetido", 9}},  // the key exists
    });
    // With -1 the failure does not stop the other changes from being kept.
    const data::ApplyResult r = provider().applyUpdates("DtsPEmpl", delta, -1);
    EXPECT_EQ(r.errorCount, 1);
    ASSERT_EQ(r.failures.size(), 1);
    // Counts delta rows from zero, with Original and Modified apart; counting changes would give
    // 3.
    EXPECT_EQ(r.failures[0].row, 4);
    EXPECT_FALSE(r.failures[0].message.isEmpty());
    EXPECT_EQ(rowsText(), (QStringList{"E1|Uno cambiado|1", "E3|Empleado 3 ñ|3", "E4|Nuevo|4"}));
}

TEST_P(ProviderTest, tooManyFailuresApplyNothing) {
    const data::Packet delta = deltaOf({
        {RowStatus::Inserted, {"E4", "Nuevo", 4}},
        {RowStatus::Inserted, {"E1", "Repetido", 9}},
    });
    // A limit of 0 is exceeded by the first failure, so the insert of E4, good by itself, must
    // vanish as well.
    const data::ApplyResult r = provider().applyUpdates("DtsPEmpl", delta, 0);
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_EQ(rowsText(), kInitial);
}

TEST_P(ProviderTest, deltaFieldsMustBeColumnsOfTheTable) {
    data::Packet delta = deltaOf({{RowStatus::Inserted, {"E5", "x", 5}}});
    // The field name would end up in the SQL text, so it has to match a column of the table before
    // any statement is built.
    delta.fields[1].name = "NOM) VALUES ('x'); DROP TABLE EMPL; --";
    const data::ApplyResult r = provider().applyUpdates("DtsPEmpl", delta, -1);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(
        r.failures[0].message,
        QStringLiteral("El campo \"NOM) VALUES ('x'); DROP TABLE EMPL; --\" no pertenece a la tabla EMPL"));
    EXPECT_EQ(rowsText(), kInitial);
}

TEST_P(ProviderTest, missingRowsAndUnknownProviders) {
    // A delete that matches no row counts as a failure, not as a silent success.
    const data::ApplyResult r =
        provider().applyUpdates("DtsPEmpl", deltaOf({{RowStatus::Deleted, {"E8", "x", 8}}}), -1);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(r.failures[0].message,
              QStringLiteral("No se encontró el registro: fue modificado o eliminado por otro usuario"));
    try {
        provider().getRecords("DtsPNadie", "SELECT 1", {});
        FAIL() << "unknown provider";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("El proveedor \"DtsPNadie\" no existe"));
    }
    EXPECT_THROW(provider().applyUpdates("DtsPTemporal", deltaOf({}), -1), Error);  // no main table
}

TEST_P(ProviderTest, credentialColumnsStayHidden) {
    if (GetParam() == DbKind::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL hides them through the reader role's privileges";
    EXPECT_THROW(provider().getRecords("DtsPTemporal", "SELECT SECRETO FROM EMPL", {}), Error);
    // Only the denied column is refused; the rest of the table stays readable.
    EXPECT_EQ(provider().getRecords("DtsPTemporal", "SELECT COD FROM EMPL", {}).rows.size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProviderTest, ::testing::Values(DbKind::SQLite, DbKind::PostgreSQL),
                         test::dbKindName);
