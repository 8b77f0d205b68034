// The shared data module's query helpers against real databases, SQLite and PostgreSQL alike:
// ReConsultar on a client dataset through the server's generic provider and on a direct query,
// VerOrden refusing an order that is not the query's columns, and the political-division names
// through the server's DiviPol method and the module's own lists (LocalQuerys).
// Each database kind gets its own demo server, so the rows these tests add reach no other test.
#include "library/dtm_gn_libre.h"

#include "controls/s_query.h"
#include "platform/data/client_dataset.h"
#include "platform/db/connection.h"
#include "support/appserver_fixture.h"

#include <gtest/gtest.h>
#include <map>

namespace veltra::test {
namespace {

using data::FieldType;
using library::TDtmGnLibre;

// Runs the call and turns its outcome into text: the message of the Error it throws, or the marker
// "(sin error)" when it returns normally. Tests compare with EXPECT_EQ where the wording is fixed,
// and with EXPECT_NE against the marker where any Error will do. An exception of another type is
// not caught here and fails the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(sin error)");
}

// Municipalities of a department, in code order; the provider upper-cases column names.
const QString kMunicipios = QStringLiteral(
    "select cod_mpio, nom_mpio from gn_divip where cod_pais = :PSM_COD_PAIS and cod_dpto = :PSM_COD_DPTO "
    "and cod_mpio > 0 and cod_loca = 0 order by cod_mpio\r\n");

// Walks the dataset's own cursor, so the caller's position is lost. A check of RecNo after
// ReConsultar has to come before this call.
QStringList column(data::ClientDataSet& q, const QString& field) {
    QStringList out;
    q.First();
    while (!q.Eof()) {
        out << q.FieldByName(field).AsString();
        q.Next();
    }
    // Leaves the dataset on its first record, whatever record it was on before.
    q.First();
    return out;
}

// The packet has no cursor: rows are read by index and nothing moves. A missing column gives one
// marker text with its name, so a failed comparison says what was missing instead of showing an
// empty list.
QStringList column(const data::Packet& p, const QString& field) {
    const int c = p.fieldIndex(field);
    QStringList out;
    if (c < 0) return {QStringLiteral("(sin columna %1)").arg(field)};
    for (const VariantArray& row : p.rows) out << row[c].toString();
    return out;
}

// Two ways into one database: conn goes through the demo server, db goes straight to the server's
// database URL. Rows written through db are therefore visible to the server's queries without its
// taking part in the change. Servers are shared by the tests of a database kind, while the
// session, the connection and the test rows are renewed for each test.
class QueryHelpersDb : public ::testing::TestWithParam<ServerDb> {
  protected:
    // Destroys the demo servers once the suite's last test has ended, instead of leaving them to
    // the destruction of static objects at program exit.
    static void TearDownTestSuite() { servers().clear(); }

    void SetUp() override {
        auto& s = servers();
        auto it = s.find(GetParam());
        // The first test of a database kind starts its server. A failed start is stored too, as a
        // null pointer with its reason, so the tests that follow skip at once and do not try
        // again.
        if (it == s.end()) {
            QString reason;
            it = s.emplace(GetParam(), AppServerFixture::start(GetParam(), &reason)).first;
            reasons()[GetParam()] = reason;
        }
        server = it->second.get();
        // The skip returns from SetUp with conn and db still null. GoogleTest does not run the
        // test body after that, so the tests may use both without checking them.
        if (!server) GTEST_SKIP() << reasons()[GetParam()].toStdString();
        conn = server->session(QStringLiteral("NOMINA"), 1);
        db = std::make_unique<db::Connection>(db::DatabaseUrl::parse(server->databaseUrl()));
        // a department of this test's own, emptied before each test
        db->execute(QStringLiteral("DELETE FROM gn_divip WHERE cod_pais = 170 AND cod_dpto = 97"));
        // The re-query test adds municipality 999 to department 5, and the LocalQuerys test adds
        // country 997. Both are removed here, before each test, so a test that stopped halfway
        // cannot disturb the next one: VerOrden's count of department 5 and the first lookup of
        // 997 depend on it.
        db->execute(
            QStringLiteral("DELETE FROM gn_divip WHERE cod_pais = 170 AND cod_dpto = 5 AND cod_mpio = 999"));
        db->execute(QStringLiteral("DELETE FROM gn_paise WHERE cod_pais = 997"));
        // The row with municipality 0 carries the department's own name. DiviPol finds the
        // department through it, while kMunicipios leaves it out with cod_mpio > 0, so the
        // municipality lists of 97 start with two rows.
        addDivision(97, 0, QStringLiteral("DEPARTAMENTO DE PRUEBA"));
        addDivision(97, 1, QStringLiteral("ÁLAMO"));
        addDivision(97, 2, QStringLiteral("ÑUÑOA"));
    }

    // Inserts with locality 0, the value kMunicipios filters on, under country 170. Going through
    // db and not through the server is what lets a test change the data behind an open dataset.
    void addDivision(int dpto, int mpio, const QString& name) {
        db->execute(
            QStringLiteral(
                "INSERT INTO gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca, nom_mpio, act_usua, "
                "act_hora, act_esta) VALUES (170, :D, :M, 0, :N, 'PRUEBA', '2024-03-15 00:00:00', 'A')"),
            {{QStringLiteral("D"), FieldType::SmallInt, dpto},
             {QStringLiteral("M"), FieldType::SmallInt, mpio},
             {QStringLiteral("N"), FieldType::String, name}});
    }

    // A client dataset on the generic provider with two small-integer parameters.
    void prepare(data::ClientDataSet& q) {
        // Sets up the dataset without opening it or giving its parameters a value. The name set
        // here is the one that ReConsultar's error message quotes.
        q.setName(QStringLiteral("QryMunicipios"))
            .setRemoteServer(&conn->Provider())
            .setProviderName(QStringLiteral("DtsPTemporal"))
            .setCommandText(kMunicipios);
        // The order of creation is the order in which ReConsultar matches its values: the country
        // is parameter 1 and the department parameter 2, which is also the number its error
        // message gives.
        q.GetParams().CreateParam(FieldType::SmallInt, QStringLiteral("PSM_COD_PAIS"));
        q.GetParams().CreateParam(FieldType::SmallInt, QStringLiteral("PSM_COD_DPTO"));
    }

    // One entry per database kind, created on first use. The map owns the servers; a null entry
    // means that the start failed and reasons() has the text.
    static std::map<ServerDb, std::unique_ptr<AppServerFixture>>& servers() {
        static std::map<ServerDb, std::unique_ptr<AppServerFixture>> s;
        return s;
    }
    static std::map<ServerDb, QString>& reasons() {
        static std::map<ServerDb, QString> r;
        return r;
    }

    // Not owned: it points into servers(), which outlives each test, so conn and db are destroyed
    // while their server still exists.
    AppServerFixture* server = nullptr;
    std::unique_ptr<rpc::DCOMConnection> conn;
    std::unique_ptr<db::Connection> db;
};

// ---- ReConsultar on a client dataset through "DtsPTemporal" --------------------------------------

TEST_P(QueryHelpersDb, ReConsultarOpensTheProvidersRowsWithTheValuesByPosition) {
    data::ClientDataSet q;
    prepare(q);
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(5)});
    ASSERT_TRUE(q.Active());
    // Checked before column() is called, because that helper rewinds the dataset and would hide a
    // wrong position.
    EXPECT_EQ(q.RecNo(), 1);
    // The rows come by municipality code, not by name, which is why MEDELLÍN precedes BELLO. The
    // lower-case field name also finds the column that the provider upper-cased.
    EXPECT_EQ(column(q, QStringLiteral("nom_mpio")),
              QStringList({QStringLiteral("MEDELLÍN"), QStringLiteral("BELLO"), QStringLiteral("ENVIGADO"),
                           QStringLiteral("ITAGÜÍ")}));
    // integers of another width and texts that are numbers take the parameters' declared type
    TDtmGnLibre::ReConsultar(q, {Variant(170), Variant(QStringLiteral("8"))});
    EXPECT_EQ(column(q, QStringLiteral("NOM_MPIO")),
              QStringList({QStringLiteral("BARRANQUILLA"), QStringLiteral("SOLEDAD")}));
    // The text "8" given above has become the integer 8 in the parameter declared as SmallInt.
    EXPECT_EQ(q.ParamByName(QStringLiteral("PSM_COD_DPTO")).AsInteger(), 8);
}

// A row added to the database between two calls shows whether the second call re-queried.
TEST_P(QueryHelpersDb, ReConsultarReQueriesOnlyWhenAValueChangesIsNullOrTheCallForcesIt) {
    data::ClientDataSet q;
    prepare(q);
    const QStringList before{QStringLiteral("ÁLAMO"), QStringLiteral("ÑUÑOA")};
    const QStringList after{QStringLiteral("ÁLAMO"), QStringLiteral("ÑUÑOA"), QStringLiteral("ZIPAQUIRÁ")};
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(97)});
    ASSERT_EQ(column(q, QStringLiteral("NOM_MPIO")), before);
    addDivision(97, 3, QStringLiteral("ZIPAQUIRÁ"));

    // Moves to record 2 of 2 first. Without this the dataset would already be on record 1, and the
    // check below would prove nothing about the call moving it.
    q.Last();
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(97)});
    EXPECT_EQ(q.RecNo(), 1) << "same values: back on the first record";
    // The table holds three municipalities by now, so a count of 2 can only come from the rows
    // read earlier.
    EXPECT_EQ(q.RecordCount(), 2) << "same values: not re-queried";

    // The values are the same as before; the third argument alone makes the call read again and
    // bring the added row.
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(97)}, true);
    EXPECT_EQ(column(q, QStringLiteral("NOM_MPIO")), after) << "forced";

    // The department goes from 97 to 5 without forcing, and the four municipalities of 5 replace
    // the three of 97.
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(5)});
    EXPECT_EQ(q.RecordCount(), 4) << "a value changed";

    // a Null keeps its parameter's value and re-queries every time
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::null()});
    // The department is still 5 although the call gave Null for it, hence the same four rows.
    EXPECT_EQ(q.RecordCount(), 4);
    addDivision(5, 999, QStringLiteral("MUNICIPIO NUEVO"));
    // Repeats the previous call exactly. The count goes from 4 to 5, so the Null itself causes the
    // new read, not a difference in values.
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::null()});
    EXPECT_EQ(q.RecordCount(), 5);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.ParamByName(QStringLiteral("PSM_COD_DPTO")).AsInteger(), 5);
}

TEST_P(QueryHelpersDb, ReConsultarNamesTheParameterLeftWithoutValueAndLeavesTheDatasetClosed) {
    data::ClientDataSet q;
    prepare(q);
    // A Null keeps the value a parameter already has, but here the department has none yet. The
    // call fails before opening and names the parameter by its position, counted from 1, and the
    // dataset by its name.
    EXPECT_EQ(errorOf([&] {
                  TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::null()});
              }),
              QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryMunicipios"));
    EXPECT_FALSE(q.Active());
}

TEST_P(QueryHelpersDb, ReConsultarPassesTheDatabasesErrorOfABadStatement) {
    data::ClientDataSet q;
    prepare(q);
    // Keeps both parameters of prepare() and changes just the table, so that the values are
    // complete and the failure comes from the statement itself.
    q.setCommandText(
        QStringLiteral("select cod_mpio from gn_divip_no_existe where cod_pais = :PSM_COD_PAIS and "
                       "cod_dpto = :PSM_COD_DPTO"));
    // Each database words its error differently, so the test asks for some error and not for a
    // certain text.
    EXPECT_NE(errorOf([&] {
                  TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(5)});
              }),
              QStringLiteral("(sin error)"));
    EXPECT_FALSE(q.Active());
}

// ---- ReConsultar and VerOrden on a direct query -----------------------------------------------------

TEST_P(QueryHelpersDb, ReConsultarOnADirectQueryBindsTheValuesByPositionAndKeepsANullsValue) {
    // Runs on the test's own connection, without the server's provider. Its rows come as a packet
    // from result(), so the second form of column() reads them.
    SQuery q(db.get());
    q.setSQL(kMunicipios);
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(97)});
    EXPECT_EQ(column(q.result(), QStringLiteral("nom_mpio")),
              QStringList({QStringLiteral("ÁLAMO"), QStringLiteral("ÑUÑOA")}));
    TDtmGnLibre::ReConsultar(q, {Variant(170), Variant(8)}, true);
    EXPECT_EQ(column(q.result(), QStringLiteral("nom_mpio")),
              QStringList({QStringLiteral("BARRANQUILLA"), QStringLiteral("SOLEDAD")}));
    // the direct query re-queries on every call; a Null leaves department 8 bound
    addDivision(97, 3, QStringLiteral("ZIPAQUIRÁ"));
    // The new row belongs to department 97, so it would show up here only if the Null had brought
    // the query back to that department.
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::null()});
    EXPECT_EQ(column(q.result(), QStringLiteral("nom_mpio")),
              QStringList({QStringLiteral("BARRANQUILLA"), QStringLiteral("SOLEDAD")}));
}

TEST_P(QueryHelpersDb, ReConsultarOnADirectQueryWithAParameterNeverGivenFailsAndStaysClosed) {
    SQuery q(db.get());
    q.setSQL(kMunicipios);
    EXPECT_NE(errorOf([&] {
                  TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::null()});
              }),
              QStringLiteral("(sin error)"));
    // No fields in the result means that no rows were read, not that the query gave an empty list:
    // an opened query has its columns even without rows.
    EXPECT_TRUE(q.result().fields.isEmpty());
}

TEST_P(QueryHelpersDb, ReConsultarOnADirectQueryReadsAgainOnlyWhenAskedOrWhenAValueChanged) {
    SQuery q(db.get());
    q.Name = QStringLiteral("QryMunicipios");
    q.setSQL(kMunicipios);
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(97)});
    const QStringList before{QStringLiteral("ÁLAMO"), QStringLiteral("ÑUÑOA")};
    ASSERT_EQ(column(q.result(), QStringLiteral("nom_mpio")), before);
    addDivision(97, 3, QStringLiteral("ZIPAQUIRÁ"));
    const QStringList after{QStringLiteral("ÁLAMO"), QStringLiteral("ÑUÑOA"), QStringLiteral("ZIPAQUIRÁ")};
    // One call of ReConsultar on the shared query, with the rows it must leave in the result.
    struct Case {
        const char* name;
        VariantArray values;
        bool force;
        QStringList rows;
    };
    // The cases form a sequence on one query, so their order matters. The third municipality is
    // already in the table when the first runs: two rows mean that the old result was kept, three
    // that it was read again. The last case moves to department 8 without forcing.
    const Case cases[] = {
        {"the same values keep what was read",
         {Variant::smallInt(170), Variant::smallInt(97)},
         false,
         before},
        {"ForceOpen reads again", {Variant::smallInt(170), Variant::smallInt(97)}, true, after},
        {"a changed value reads again",
         {Variant::smallInt(170), Variant::smallInt(8)},
         false,
         {QStringLiteral("BARRANQUILLA"), QStringLiteral("SOLEDAD")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDtmGnLibre::ReConsultar(q, c.values, c.force);
        EXPECT_EQ(column(q.result(), QStringLiteral("nom_mpio")), c.rows);
        EXPECT_TRUE(q.Active());
    }
    // a closed query is read again with the same values
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(97)});
    // The loop ended on department 8, so going back to 97 counts as a changed value and reads all
    // three rows.
    ASSERT_EQ(column(q.result(), QStringLiteral("nom_mpio")), after);
    addDivision(97, 4, QStringLiteral("ZARZAL"));
    // The values stay the same for the next call, so being closed is the one reason left to read
    // again. Four rows are the two from SetUp plus municipalities 3 and 4.
    q.Close();
    TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::smallInt(97)});
    EXPECT_EQ(column(q.result(), QStringLiteral("nom_mpio")).size(), 4);
}

TEST_P(QueryHelpersDb, ReConsultarOnADirectQueryNamesTheParameterLeftWithoutAValue) {
    SQuery q(db.get());
    q.Name = QStringLiteral("QryMunicipios");
    q.setSQL(kMunicipios);
    // The direct query reports a missing value with the same text as the client dataset, taking
    // the name from Name.
    EXPECT_EQ(errorOf([&] {
                  TDtmGnLibre::ReConsultar(q, {Variant::smallInt(170), Variant::null()});
              }),
              QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryMunicipios"));
    EXPECT_FALSE(q.Active());
    // the country given before stays bound: the department is still the one missing
    EXPECT_EQ(errorOf([&] { TDtmGnLibre::ReConsultar(q, {}); }),
              QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryMunicipios"));
    // A query that was never given anything fails on parameter 1. The empty list is no error in
    // itself: it assigns nothing, and the first parameter still without a value is the one
    // reported.
    SQuery nueva(db.get());
    nueva.Name = QStringLiteral("QryNueva");
    nueva.setSQL(kMunicipios);
    EXPECT_EQ(errorOf([&] { TDtmGnLibre::ReConsultar(nueva, {}); }),
              QStringLiteral("No se ha asignado el parámetro 1 de la consulta QryNueva"));
}

TEST_P(QueryHelpersDb, VerOrdenReordersADirectQueryAndRefusesWhatIsNotItsColumns) {
    SQuery q(db.get());
    // The refusal message of a direct query quotes this table name, while the client dataset
    // further down is quoted by its own name.
    q.SMainTable = QStringLiteral("GN_DIVIP");
    // The ORDER BY clause stands on a line of its own, so the checks below can look at the last
    // line of SQL() to see what VerOrden put in its place.
    q.setSQL(
        QStringLiteral("select cod_mpio, nom_mpio from gn_divip\r\nwhere cod_pais = 170 and cod_dpto = 5 and "
                       "cod_mpio > 0 and cod_loca = 0\r\norder by cod_mpio"));
    q.Open();
    const QStringList ascending{QStringLiteral("MEDELLÍN"), QStringLiteral("BELLO"),
                                QStringLiteral("ENVIGADO"), QStringLiteral("ITAGÜÍ")};
    ASSERT_EQ(column(q.result(), QStringLiteral("nom_mpio")), ascending);

    TDtmGnLibre::VerOrden(q, QStringLiteral("cod_mpio DESC"));
    EXPECT_EQ(column(q.result(), QStringLiteral("nom_mpio")),
              QStringList({QStringLiteral("ITAGÜÍ"), QStringLiteral("ENVIGADO"), QStringLiteral("BELLO"),
                           QStringLiteral("MEDELLÍN")}));
    EXPECT_EQ(q.SQL().last(), QStringLiteral(" ORDER BY cod_mpio DESC"));
    // The accepted text, kept to show that none of the refusals below alters it.
    const QStringList ordered = q.SQL();

    struct Case {
        const char* name;
        QString order;
    };
    // cod_dpto is a column of the table and even stands in the WHERE clause, but it is not in the
    // select list, so it is refused like the texts that are no column name at all.
    const Case refused[] = {
        {"not a column of the query", QStringLiteral("cod_dpto")},
        {"a second statement", QStringLiteral("cod_mpio; DELETE FROM gn_divip")},
        {"an expression", QStringLiteral("length(nom_mpio)")},
        {"a subquery", QStringLiteral("(select 1)")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            errorOf([&] { TDtmGnLibre::VerOrden(q, c.order); }),
            QStringLiteral("La lista de orden \"%1\" no es una lista de columnas de la consulta GN_DIVIP")
                .arg(c.order));
        EXPECT_EQ(q.SQL(), ordered);
        // ITAGÜÍ has the highest code of the four, so finding it first shows that the descending
        // result is still the one held.
        EXPECT_EQ(column(q.result(), QStringLiteral("nom_mpio")).first(), QStringLiteral("ITAGÜÍ"));
    }
    // Five rows: the department's own row with municipality 0 and its four municipalities. The
    // count also shows that the DELETE inside the refused order was not run.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM gn_divip WHERE cod_dpto = 5")).toInt(), 5);

    // an empty list takes the ORDER BY clause away
    TDtmGnLibre::VerOrden(q, QStringLiteral("  "));
    // The lines are joined before searching, so the clause is missed on none of them, and the
    // search ignores case because the query was first written in lower case.
    EXPECT_FALSE(q.SQL().join(QLatin1Char('\n')).contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive));
    EXPECT_EQ(q.result().rows.size(), 4);
}

TEST_P(QueryHelpersDb, VerOrdenOnAClientDatasetKeepsItOpenAsItWasWhenRefused) {
    data::ClientDataSet q;
    // The statement has no parameters and no ORDER BY at first, so VerOrden has to add the clause.
    // The limit on the department code keeps the test department 97 out of the expected list.
    q.setName(QStringLiteral("QryDeptos"))
        .setRemoteServer(&conn->Provider())
        .setProviderName(QStringLiteral("DtsPTemporal"))
        .setCommandText(
            QStringLiteral("select cod_dpto, nom_mpio from gn_divip where cod_pais = 170 and cod_mpio = 0 "
                           "and cod_dpto < 20\r\n"));
    q.Open();
    TDtmGnLibre::VerOrden(q, QStringLiteral("nom_mpio"));
    EXPECT_EQ(column(q, QStringLiteral("NOM_MPIO")),
              QStringList({QStringLiteral("ANTIOQUIA"), QStringLiteral("ATLÁNTICO"),
                           QStringLiteral("BOGOTÁ, D.C."), QStringLiteral("BOLÍVAR")}));
    const QString text = q.CommandText();
    // cod_pais is used in the WHERE clause but not selected, so it is refused. The dataset stays
    // open with the text it had, on the record column() left it on, the first.
    EXPECT_EQ(errorOf([&] { TDtmGnLibre::VerOrden(q, QStringLiteral("cod_pais")); }),
              QStringLiteral(
                  "La lista de orden \"cod_pais\" no es una lista de columnas de la consulta QryDeptos"));
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.CommandText(), text);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_MPIO")).AsString(), QStringLiteral("ANTIOQUIA"));
}

// ---- DiviPol through the server -----------------------------------------------------------------

struct Registro {
    // An in-memory record with the four name fields, filled with the marks p, d, m and l. A mark
    // that is still there after a call shows that the field was not written.
    data::ClientDataSet qry;
    Registro() {
        for (const char* f : {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"})
            qry.GetFieldDefs().Add(QString::fromLatin1(f), FieldType::String, 40);
        qry.CreateDataSet();
        qry.AppendRecord(
            {QStringLiteral("p"), QStringLiteral("d"), QStringLiteral("m"), QStringLiteral("l")});
        // Leaves the record in edit state, as DiviPol assigns to its fields directly.
        qry.Edit();
    }
    // Reads in a fixed order, country to locality, whatever order of fields a case gave to
    // DiviPol.
    QStringList values() const {
        QStringList out;
        for (const char* f : {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"})
            out << qry.FieldByName(QString::fromLatin1(f)).AsString();
        return out;
    }
};
const QStringList kCampos{QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_DPTO"), QStringLiteral("NOM_MPIO"),
                          QStringLiteral("NOM_LOCA")};

TEST_P(QueryHelpersDb, DiviPolFillsTheNamedFieldsWithTheServersNames) {
    struct Case {
        const char* name;
        VariantArray codes;
        QStringList fields;
        QStringList names;
    };
    // Names go to the fields by position, not by meaning. In the last case the server's names are
    // COLOMBIA, DEPARTAMENTO DE PRUEBA and ÑUÑOA, and the fields are NOM_MPIO, NOM_PAIS and
    // NOM_DPTO, so NOM_MPIO receives COLOMBIA and NOM_LOCA keeps its mark. A municipality of 0
    // gives NO EXISTE, but a locality of 0 gives an empty name.
    const Case cases[] = {
        {"locality",
         {Variant::smallInt(170), Variant::smallInt(11), Variant::smallInt(1), Variant::smallInt(2)},
         kCampos,
         {"COLOMBIA", "BOGOTÁ, D.C.", "BOGOTÁ, D.C.", "CHAPINERO"}},
        {"Nulls travel as 0",
         {Variant(170), Variant(5), Variant::null(), Variant::null()},
         kCampos,
         {"COLOMBIA", "ANTIOQUIA", "NO EXISTE", ""}},
        {"unknown codes",
         {Variant(999), Variant(5), Variant(88), Variant(7)},
         kCampos,
         {"NO EXISTE", "NO EXISTE", "NO EXISTE", "NO EXISTE"}},
        {"the fields in the caller's order",
         {Variant(170), Variant(97), Variant(2)},
         {QStringLiteral("NOM_MPIO"), QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_DPTO")},
         {"DEPARTAMENTO DE PRUEBA", "ÑUÑOA", "COLOMBIA", "l"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Registro r;
        TDtmGnLibre::DiviPol(conn.get(), r.qry, c.codes, c.fields);
        EXPECT_EQ(r.values(), c.names);
    }
}

TEST_P(QueryHelpersDb, DiviPolFailuresCarryTheServersTextAndLeaveTheRecord) {
    struct Case {
        const char* name;
        VariantArray codes;
        QString message;
    };
    // In the third case two codes are given for four fields, so the names run out while the fields
    // are being matched.
    const Case cases[] = {
        {"codes that are not numbers",
         {Variant(QStringLiteral("COL")), Variant(5)},
         QStringLiteral("Los códigos de la división política no son válidos")},
        {"more than four codes",
         {Variant(170), Variant(5), Variant(1), Variant(0), Variant(0)},
         QStringLiteral("DiviPol espera a lo sumo cuatro códigos")},
        {"fewer names than fields",
         {Variant(170), Variant(5)},
         QStringLiteral("Variant or safe array index out of bounds")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Registro r;
        EXPECT_EQ(errorOf([&] { TDtmGnLibre::DiviPol(conn.get(), r.qry, c.codes, kCampos); }), c.message);
        // All four marks are still there, also in the case where some of the names were available:
        // the record is not filled in part.
        EXPECT_EQ(r.values(), QStringList({"p", "d", "m", "l"}));
    }
}

// ---- LocalQuerys: the module's lists, read once through the server --------------------------------

TEST_P(QueryHelpersDb, LocalQuerysNamesEveryLevelFromTheDatabasesLists) {
    TDtmGnLibre dtm;
    struct Case {
        const char* name;
        Variant pais, dpto, mpio, loca;
        QStringList names;
    };
    // A locality of 0 or Null gives an empty name, while a municipality, department or country of
    // 0 gives NO EXISTE. Each level is looked up under the ones above it: department 5 exists for
    // country 170 but not for 724.
    const Case cases[] = {
        {"locality", 170, 11, 1, 8, {"COLOMBIA", "BOGOTÁ, D.C.", "BOGOTÁ, D.C.", "KENNEDY"}},
        {"municipality, locality Null",
         170,
         5,
         360,
         Variant::null(),
         {"COLOMBIA", "ANTIOQUIA", "ITAGÜÍ", ""}},
        {"unknown municipality, locality 0", 170, 5, 999, 0, {"COLOMBIA", "ANTIOQUIA", "NO EXISTE", ""}},
        {"unknown locality", 170, 11, 1, 77, {"COLOMBIA", "BOGOTÁ, D.C.", "BOGOTÁ, D.C.", "NO EXISTE"}},
        {"codes 0 are never found", 0, 0, 0, 0, {"NO EXISTE", "NO EXISTE", "NO EXISTE", ""}},
        {"another country", 724, 5, 1, Variant::null(), {"ESPAÑA", "NO EXISTE", "NO EXISTE", ""}},
    };
    // One module serves all the cases, so its lists are searched again and again for different
    // codes, and no lookup may depend on where the previous one stopped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString pais, dpto, mpio, loca;
        dtm.LocalQuerys(conn.get(), c.pais, c.dpto, c.mpio, c.loca, pais, dpto, mpio, loca);
        EXPECT_EQ(QStringList({pais, dpto, mpio, loca}), c.names);
    }
}

TEST_P(QueryHelpersDb, LocalQuerysReadsTheListsOncePerModule) {
    TDtmGnLibre dtm;
    QString pais, dpto, mpio, loca;
    // This first call opens the module's lists while country 997 is not in the table; SetUp has
    // removed it.
    dtm.LocalQuerys(conn.get(), 997, 0, 0, 0, pais, dpto, mpio, loca);
    EXPECT_EQ(pais, QStringLiteral("NO EXISTE"));
    db->execute(QStringLiteral(
        "INSERT INTO gn_paise (cod_pais, nom_pais, abr_pais, ind_pais, cod_mone, act_usua, act_hora, "
        "act_esta) VALUES (997, 'PAÍS NUEVO', 'PNV', 0, 170, 'PRUEBA', '2024-03-15 00:00:00', 'A')"));
    dtm.LocalQuerys(conn.get(), 997, 0, 0, 0, pais, dpto, mpio, loca);
    EXPECT_EQ(pais, QStringLiteral("NO EXISTE")) << "the open list is reused as it is";
    // The lists belong to the module object, so a second module reads its own and finds the
    // country just added.
    TDtmGnLibre other;
    other.LocalQuerys(conn.get(), 997, 0, 0, 0, pais, dpto, mpio, loca);
    EXPECT_EQ(pais, QStringLiteral("PAÍS NUEVO"));
    // After the lookup the country list stands on the record found, and callers can read its other
    // fields from there.
    EXPECT_EQ(other.QryPais().FieldByName(QStringLiteral("nom_pais")).AsString(),
              QStringLiteral("PAÍS NUEVO"));
}

TEST_P(QueryHelpersDb, LocalQuerysPassesTheServersRefusal) {
    TDtmGnLibre dtm;
    auto anonymous = server->connect();  // no session: the provider refuses
    QString pais, dpto, mpio, loca;
    EXPECT_NE(errorOf([&] { dtm.LocalQuerys(anonymous.get(), 170, 5, 1, 0, pais, dpto, mpio, loca); }),
              QStringLiteral("(sin error)"));
    // The refused list is left closed, so the failure does not pass for an empty list that was
    // read.
    EXPECT_FALSE(dtm.QryPais().Active());
}

// Runs each test once per database kind. Where a kind cannot start, its tests are reported as
// skipped with the reason.
INSTANTIATE_TEST_SUITE_P(Db, QueryHelpersDb, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
