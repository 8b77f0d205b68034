// The named providers over the wire, on SQLite and PostgreSQL: the client's statements run, read
// only, one at a time, never reaching the server's own tables or the mailbox passwords; the fixed
// statements answer with the client's parameters; the notes providers write with audit columns.
#include "platform/data/provider_interface.h"
#include "platform/rpc/remote_provider.h"
#include "support/appserver_fixture.h"

namespace veltra::test {
namespace {

using data::FieldType;

// Each test opens its own session on the fixture's server and runs once for each database, so what
// it expects must hold on both.
class CatalogTest : public WireTest {
  protected:
    // With an empty `sql` the provider answers with its own fixed statement; otherwise the
    // client's text goes along. Parameters are matched by name, and a refusal arrives as an Error.
    data::Packet records(rpc::DCOMConnection& c, const QString& provider, const QString& sql,
                         const QList<data::ParamValue>& params = {}) {
        return c.Provider().getRecords(provider, sql, params);
    }
};

TEST_P(CatalogTest, ClientStatementsRunReadOnlyWithUpperCaseNames) {
    auto c = server->session("NOMINA", 1);
    // The statement is in lower case on purpose: the databases fold names differently, and the
    // client must see COD_USUA from either one.
    const data::Packet users =
        records(*c, "DtsPGnUsuar", "select cod_usua,nom_usua from gn_usuar order by cod_usua");
    ASSERT_EQ(users.fields.size(), 2);
    EXPECT_EQ(users.fields[0].name, "COD_USUA");
    ASSERT_EQ(users.rows.size(), 3);
    // Values are trimmed before comparing, so blanks that pad a column do not matter.
    EXPECT_EQ(users.rows[0][0].toString().trimmed(), "AUDITOR");

    const data::Packet count =
        records(*c, "DtsPTemporal", "SELECT COUNT(*) AS N FROM BI_EMPLE WHERE COD_EMPR = :PSM_COD_EMPR",
                {{"PSM_COD_EMPR", FieldType::SmallInt, 1}});
    // value(0) gives a default where there is no row, so an empty answer fails the check instead
    // of indexing past the end.
    EXPECT_GT(count.rows.value(0).value(0).toInt(), 0);
}

TEST_P(CatalogTest, ClientStatementsNeverReachCredentialsWritesOrASecondStatement) {
    auto c = server->session("SUPERVIS", 1);
    // Each case tries another way in. Counting SV_SESIO or joining it names no secret column, so
    // the table itself must be barred; "SELECT *" on GN_USUAR would bring PAS_MBOX without naming
    // it. The role switch is a single SELECT, but on PostgreSQL its functions would change the
    // role and run the SQL handed to them as text, so looking at the first word is not enough.
    const QList<QPair<const char*, QString>> refused{
        {"password hashes", "SELECT * FROM SV_CLAVE"},
        {"hash column", "SELECT HAS_CLAV FROM SV_CLAVE WHERE COD_USUA = 'SUPERVIS'"},
        {"count of a server table", "SELECT COUNT(*) FROM SV_SESIO"},
        {"sessions in a join", "SELECT U.COD_USUA FROM GN_USUAR U, SV_SESIO S WHERE S.COD_USUA = U.COD_USUA"},
        {"mail password", "SELECT PAS_MBOX FROM GN_USUAR"},
        {"every user column", "SELECT * FROM GN_USUAR"},
        {"delete", "DELETE FROM GN_EMPRE"},
        {"update", "UPDATE GN_EMPRE SET NOM_EMPR = 'X'"},
        {"second statement", "SELECT 1 AS A; DELETE FROM GN_EMPRE"},
        {"role switch",
         "SELECT set_config('role', 'postgres', false) AS R, query_to_xml('select * from sv_clave', true, "
         "true, '') AS X"},
    };
    for (const auto& [name, sql] : refused) {
        SCOPED_TRACE(name);
        EXPECT_THROW(records(*c, "DtsPTemporal", sql), Error);
    }
    // Two of the refused texts would have emptied GN_EMPRE, so a count of 2 shows that they were
    // stopped before running, not merely reported.
    EXPECT_EQ(records(*c, "DtsPTemporal", "SELECT COUNT(*) AS N FROM GN_EMPRE").rows[0][0].toInt(), 2);
    // The session still works after the refusals.
    EXPECT_EQ(AppServerFixture::generic(*c, "&Ping").code, 0);
}

TEST_P(CatalogTest, FixedStatementsTakeTheClientsParameters) {
    auto c = server->session("SUPERVIS", 1);
    // The null text asks for the provider's own statement, and the parameter picks company 2 out
    // of the two there are.
    const data::Packet empre =
        records(*c, "DtsGnEmpre", QString(), {{"PSM_COD_EMPR", FieldType::SmallInt, 2}});
    ASSERT_EQ(empre.rows.size(), 1);
    EXPECT_EQ(empre.fields.size(), 6);
    // The column is found by name, so its place in the fixed statement may change without breaking
    // this check.
    EXPECT_EQ(empre.rows[0][empre.fieldIndex("COD_EMPR")].toInt(), 2);

    // The number is meant to match nothing: the answer must still describe its seven columns when
    // it has no rows. The last parameter has no value, only a type.
    const data::Packet dloge = records(*c, "DtsPGnDloge", QString(),
                                       {{"PSM_COD_EMPR", FieldType::SmallInt, 1},
                                        {"PIN_RMT_LOGP", FieldType::Integer, 999999},
                                        {"PST_COD_PROG", FieldType::String, Variant()}});
    EXPECT_EQ(dloge.fields.size(), 7);
    EXPECT_TRUE(dloge.rows.isEmpty());

    // A statement the client sends to a fixed provider does not replace its own.
    const data::Packet rgpro = records(*c, "DtsPGnRgpro", "SELECT * FROM GN_EMPRE",
                                       {{"PSM_COD_EMPR", FieldType::SmallInt, 1},
                                        {"PIN_RMT_IPRO", FieldType::Integer, 1},
                                        {"PST_COD_PROG", FieldType::String, Variant()},
                                        {"PST_COD_USUA", FieldType::String, Variant()}});
    // The columns tell which statement ran: RMT_IPRO comes first among eleven, where the text sent
    // asked for GN_EMPRE.
    EXPECT_EQ(rgpro.fields.size(), 11);
    EXPECT_EQ(rgpro.fields[0].name, "RMT_IPRO");
}

TEST_P(CatalogTest, NotesAreWrittenWithTheServersAuditColumns) {
    auto c = server->session("NOMINA", 1);
    // A form name for each database keeps the two runs from reading each other's note.
    const QString form = GetParam() == ServerDb::SQLite ? "TFrmPruebaSq" : "TFrmPruebaPg";
    data::Packet delta;
    for (const char* f : {"FOR_NOTA", "RMT_NOTA", "TEM_NOTA", "USU_NOTA", "ACT_USUA", "ACT_ESTA"})
        delta.fields << data::PacketField{QString::fromLatin1(f), FieldType::String};
    // The loop above made each field a String; the note's number has to go as an Integer.
    delta.fields[1].type = FieldType::Integer;
    // The delta claims another user, OTRO, and a state, Z. The server must overwrite both.
    delta.rows << VariantArray{Variant(form),     Variant(1),      Variant("Tema"),
                               Variant("NOMINA"), Variant("OTRO"), Variant("Z")};
    delta.rowStatus << data::RowStatus::Inserted;
    const data::ApplyResult r = c->Provider().applyUpdates("DtsPGnNotas", delta, -1);
    EXPECT_EQ(r.errorCount, 0);
    const data::Packet back =
        records(*c, "DtsPTemporal", "SELECT ACT_USUA, ACT_ESTA, ACT_HORA FROM GN_NOTAS WHERE FOR_NOTA = :F",
                {{"F", FieldType::String, form}});
    ASSERT_EQ(back.rows.size(), 1);
    // NOMINA is the session's user, not the one sent, and the state is A. ACT_HORA was not in the
    // delta at all, so a value there can only have been filled in on the server's side.
    EXPECT_EQ(back.rows[0][0].toString().trimmed(), "NOMINA");
    EXPECT_EQ(back.rows[0][1].toString().trimmed(), "A");
    EXPECT_FALSE(back.rows[0][2].isEmptyOrNull());
    // A provider without a main table takes no changes.
    EXPECT_THROW(c->Provider().applyUpdates("DtsPTemporal", delta, -1), Error);
}

TEST_P(CatalogTest, DiviPolAnswersOneNamePerCode) {
    auto c = server->session("NOMINA", 1);
    struct Case {
        const char* name;
        // The codes go from the whole to the part, and each is looked up under those before it.
        // With 170 and 5 the second name is ANTIOQUIA; under the unknown 999 the same 5 does not
        // exist, nor does what follows, the null included. A code of 0 after known ones means none
        // and gives an empty name.
        VariantArray codes;
        QStringList names;
    };
    const QList<Case> cases{
        {"municipality",
         {Variant(170), Variant(5), Variant(88), Variant(0)},
         {"COLOMBIA", "ANTIOQUIA", "BELLO", ""}},
        {"locality",
         {Variant(170), Variant(11), Variant(1), Variant(2)},
         {"COLOMBIA", "BOGOTÁ, D.C.", "BOGOTÁ, D.C.", "CHAPINERO"}},
        {"unknown",
         {Variant(999), Variant(5), Variant::null(), Variant(7)},
         {"NO EXISTE", "NO EXISTE", "NO EXISTE", "NO EXISTE"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Three arguments, the last two filled in by the call: the names, and a message that the
        // assertion prints when the result is not 0.
        VariantArray args{Variant(k.codes), Variant(VariantArray()), Variant(QString())};
        ASSERT_EQ(c->AppServer().invoke("DiviPol", args).toInt(), 0) << args[2].toString().toStdString();
        QStringList got;
        for (const Variant& v : args[1].toArray()) got << v.toString();
        // Comparing whole lists also checks the count: one name for each code, in the order of the
        // codes.
        EXPECT_EQ(got, k.names);
    }
}

// Runs the tests above once on SQLite and once on PostgreSQL, and serverDbName puts the database
// in each test's name.
INSTANTIATE_TEST_SUITE_P(Db, CatalogTest, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
