// Names of the political division: from the module's four division lists (read once through the
// generic provider) and through the server method DiviPol.
#include "library/dtm_gn_libre.h"
#include "library/test_utilities.h"

#include "platform/data/client_dataset.h"
#include "platform/data/local_provider.h"
#include "platform/rpc/server_object.h"

#include <gtest/gtest.h>

namespace veltra::library {
namespace {

using data::FieldType;
using test::errorOf;

data::PacketField smallint(const char* name) {
    return {QString::fromLatin1(name), FieldType::SmallInt};
}
data::PacketField text(const char* name, int size) {
    return {QString::fromLatin1(name), FieldType::String, size};
}

// gn_paise and gn_divip as the generic provider answers the lists' own statements; the rows with
// code 0 are there to show that the lists' filters hide them.
data::Packet answer(const QString& sql) {
    data::Packet p;
    // The fragments tell the four statements apart: the municipality list asks for "cod_loca = 0",
    // so "cod_loca > 0" picks out the locality list alone, and the doubled spaces in "cod_mpio  >
    // 0" are part of the match. Whatever matches none of them is answered as the department list.
    if (sql.contains(QLatin1String("gn_paise"))) {
        p.fields = {smallint("cod_pais"), text("nom_pais", 40)};
        p.rows = {{Variant::smallInt(0), QStringLiteral("NINGUNO")},
                  {Variant::smallInt(57), QStringLiteral("COLOMBIA")}};
    } else if (sql.contains(QLatin1String("cod_loca > 0"))) {
        // A locality is keyed by all four codes, yet its name comes in nom_mpio, as municipality
        // and department names do.
        p.fields = {smallint("cod_pais"), smallint("cod_dpto"), smallint("cod_mpio"), smallint("cod_loca"),
                    text("nom_mpio", 30)};
        p.rows = {{Variant::smallInt(57), Variant::smallInt(5), Variant::smallInt(1), Variant::smallInt(3),
                   QStringLiteral("SAN ANTONIO DE PRADO")}};
    } else if (sql.contains(QLatin1String("cod_mpio  >  0"))) {
        p.fields = {smallint("cod_pais"), smallint("cod_dpto"), smallint("cod_mpio"), text("nom_mpio", 30)};
        // The second row has cod_mpio 0, which a real database would already leave out for this
        // statement. It is sent anyway, so that only the filter on the client side can keep it
        // from being found.
        p.rows = {
            {Variant::smallInt(57), Variant::smallInt(5), Variant::smallInt(1), QStringLiteral("MEDELLÍN")},
            {Variant::smallInt(57), Variant::smallInt(0), Variant::smallInt(0),
             QStringLiteral("SIN MUNICIPIO")}};
    } else {
        // Department rows carry no cod_mpio, since the statement fixes it at 0. The row with
        // cod_dpto 0 plays the same part as the zero rows above.
        p.fields = {smallint("cod_pais"), smallint("cod_dpto"), text("nom_mpio", 30)};
        p.rows = {{Variant::smallInt(57), Variant::smallInt(5), QStringLiteral("ANTIOQUIA")},
                  {Variant::smallInt(57), Variant::smallInt(0), QStringLiteral("SIN DEPARTAMENTO")}};
    }
    return p;
}

// Opens the four lists over an in-process provider that records each statement and replies with
// the packets of answer(). Lookups then run against lists that are already open, so they need no
// connection and send no further statements.
struct DivisionLists : ::testing::Test {
    void SetUp() override {
        // The lists must ask for this exact provider name to reach the handler.
        provider.setHandler(QStringLiteral("DtsPTemporal"),
                            [this](const QString& sql, const QList<data::ParamValue>&) {
                                statements << sql;
                                return answer(sql);
                            });
        // opened here over the in-process provider; LocalQuerys reuses open lists as they are
        for (data::ClientDataSet* q : {&dtm.QryPais(), &dtm.QryDpto(), &dtm.QryMpio(), &dtm.QryLoca()}) {
            // The provider has to be in place before Open, which fetches the rows through it. The
            // loop order also fixes the order of the recorded statements.
            q->setRemoteServer(&provider);
            q->Open();
        }
    }
    struct Names {
        QString pais, dpto, mpio, loca;
    };
    // Passes a null connection, which works only because SetUp has opened all four lists; with a
    // closed list the same call raises an error, as the AClosedListNeedsAConnection test shows.
    Names names(const Variant& pais, const Variant& dpto, const Variant& mpio, const Variant& loca) {
        // The "?" marks show whether LocalQuerys wrote each output: an empty name is a real
        // result, while a remaining "?" means the output was not touched.
        Names n{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
        dtm.LocalQuerys(nullptr, pais, dpto, mpio, loca, n.pais, n.dpto, n.mpio, n.loca);
        return n;
    }
    // Declared before dtm and so destroyed after it, because the lists inside dtm were given the
    // address of this provider.
    data::LocalProvider provider;
    QStringList statements;
    TDtmGnLibre dtm;
};

TEST_F(DivisionLists, TheListsReadTheirOwnStatementsThroughTheGenericProvider) {
    // The texts are compared character by character, irregular spacing included, and in the order
    // in which SetUp opened the lists: country, department, municipality, locality.
    EXPECT_EQ(
        statements,
        QStringList({QStringLiteral("select * from gn_paise"),
                     QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
                     QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   "
                                    "cod_mpio  >  0 and cod_loca = 0"),
                     QStringLiteral("select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip "
                                    "where cod_loca > 0")}));
    EXPECT_EQ(dtm.QryDpto().ProviderName(), QStringLiteral("DtsPTemporal"));
    // This filter hides the SIN MUNICIPIO row, although the provider delivered it.
    EXPECT_EQ(dtm.QryMpio().Filter(), QStringLiteral("cod_mpio > 0"));
}

// Each level is looked up with the codes above it. With country 58, department 5 and municipality
// 1 are not found either, although both exist under country 57.
TEST_F(DivisionLists, LocalQuerysNamesEveryLevel) {
    struct Case {
        const char* name;
        Variant pais, dpto, mpio, loca;
        QString nomPais, nomDpto, nomMpio, nomLoca;
    };
    const QString no = QStringLiteral("NO EXISTE");
    // The codes are plain integers while the list rows hold small integers, so the lookups must
    // match by value across the two types. A locality that is Null or 0 gives an empty name,
    // because having no locality is normal; a nonzero unknown one such as 8 gives NO EXISTE. At
    // the other three levels code 0 counts as unknown.
    const Case cases[] = {
        {"all known", 57, 5, 1, 3, QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA"),
         QStringLiteral("MEDELLÍN"), QStringLiteral("SAN ANTONIO DE PRADO")},
        {"locality Null", 57, 5, 1, Variant::null(), QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA"),
         QStringLiteral("MEDELLÍN"), QString()},
        {"unknown municipality, locality 0", 57, 5, 99, 0, QStringLiteral("COLOMBIA"),
         QStringLiteral("ANTIOQUIA"), no, QString()},
        {"unknown locality", 57, 5, 1, 8, QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA"),
         QStringLiteral("MEDELLÍN"), no},
        {"codes 0 are filtered out", 0, 0, 0, 0, no, no, no, QString()},
        {"unknown country", 58, 5, 1, Variant::null(), no, no, no, QString()},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure reported inside the loop.
        SCOPED_TRACE(c.name);
        const Names n = names(c.pais, c.dpto, c.mpio, c.loca);
        EXPECT_EQ(n.pais, c.nomPais);
        EXPECT_EQ(n.dpto, c.nomDpto);
        EXPECT_EQ(n.mpio, c.nomMpio);
        EXPECT_EQ(n.loca, c.nomLoca);
    }
    // the lists were read once
    EXPECT_EQ(provider.getRecordsCalls(), 4);
}

TEST(LocalQuerys, AClosedListNeedsAConnection) {
    TDtmGnLibre dtm;
    QString a, b, c, d;
    // The lists are still closed and there is no connection to open them with. The message names
    // QryPais because the country list is the first one needed.
    EXPECT_EQ(errorOf([&] { dtm.LocalQuerys(nullptr, 57, 5, 1, 0, a, b, c, d); }),
              QStringLiteral("No hay conexión con el servidor para abrir QryPais"));
}

// The server side of one call, answering as the application server's DiviPol does.
class DiviPolServer : public rpc::ServerObject {
  public:
    rpc::Response call(const rpc::Request& request) override {
        // Recorded before the outcome is chosen, so failing calls can be inspected too.
        requests << request;
        rpc::Response r;
        // The arguments go back with the reply, as the caller reads its results from them: names
        // in slot 1, error text in slot 2. Slot 0 returns unchanged.
        r.args = request.args;
        // A non-empty error decides the outcome: result 1 with the text in slot 2, and the names
        // are not sent. Otherwise the result is 0 and slot 1 carries the names.
        if (!error.isEmpty()) {
            r.args[2] = Variant(error);
            r.result = Variant(1);
        } else {
            r.args[1] = Variant(names);
            r.result = Variant(0);
        }
        return r;
    }
    QList<rpc::Request> requests;
    // Sent as they are, even when there are fewer names than the caller has fields.
    VariantArray names;
    QString error;
};

// Holds one record with the values a, b and c, so that a test can tell a field that DiviPol wrote
// from one it left alone.
struct DiviPolCall : ::testing::Test {
    void SetUp() override {
        qry.GetFieldDefs().Add(QStringLiteral("NOM_PAIS"), FieldType::String, 40);
        qry.GetFieldDefs().Add(QStringLiteral("NOM_DPTO"), FieldType::String, 30);
        qry.GetFieldDefs().Add(QStringLiteral("NOM_MPIO"), FieldType::String, 30);
        qry.CreateDataSet();
        qry.AppendRecord({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // The record is left in edit state so that DiviPol can assign its fields. The tests read
        // the values back without posting.
        qry.Edit();
    }
    DiviPolServer server;
    data::ClientDataSet qry;
    // The order matters: name i of the reply goes into field i of this list.
    const QStringList campos{QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_DPTO"),
                             QStringLiteral("NOM_MPIO")};
};

TEST_F(DiviPolCall, NullsTravelAsZeroAndTheNamesFillTheFieldsInOrder) {
    server.names = {QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA"), QStringLiteral("NO EXISTE")};
    // Mixes a small integer, a null and a plain integer to show how each kind of code travels.
    TDtmGnLibre::DiviPol(server, qry, {Variant::smallInt(57), Variant::null(), Variant(7)}, campos);
    // ASSERT rather than EXPECT, because the next lines index into the list and must not run when
    // it is empty.
    ASSERT_EQ(server.requests.size(), 1);
    const rpc::Request& r = server.requests[0];
    EXPECT_EQ(r.method, QStringLiteral("DiviPol"));
    ASSERT_EQ(r.args.size(), 3);
    const VariantArray sent = r.args[0].toArray();
    ASSERT_EQ(sent.size(), 3);
    // The null code goes out as the plain integer 0, while the small integer beside it keeps its
    // own type.
    EXPECT_TRUE(sent[1].identical(Variant(0)));
    EXPECT_TRUE(sent[0].identical(Variant::smallInt(57)));
    // The two result slots leave the client as an empty array and an empty string, for the server
    // to fill.
    EXPECT_EQ(r.args[1].arrayLength(), 0);
    EXPECT_TRUE(r.args[2].identical(Variant(QString())));
    EXPECT_EQ(qry.FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("COLOMBIA"));
    EXPECT_EQ(qry.FieldByName(QStringLiteral("NOM_DPTO")).AsString(), QStringLiteral("ANTIOQUIA"));
    EXPECT_EQ(qry.FieldByName(QStringLiteral("NOM_MPIO")).AsString(), QStringLiteral("NO EXISTE"));
}

// DiviPol has to find every field and read every name before it assigns the first one; otherwise
// the later errors would leave a half-filled record.
TEST_F(DiviPolCall, FailuresLeaveTheRecordAsItWas) {
    struct Case {
        const char* name;
        QString serverError;
        VariantArray names;
        QStringList fields;
        QString message;
    };
    // An empty field list stands for campos. In the second case NOM_PAIS exists and could have
    // taken "X" before NOM_LOCA fails; in the third, one name faces three fields, so reading the
    // second name goes out of bounds. In both, NOM_PAIS must still be "a".
    const Case cases[] = {
        {"server error",
         QStringLiteral("Los códigos de la división política no son válidos"),
         {},
         {},
         QStringLiteral("Los códigos de la división política no son válidos")},
        {"field the dataset lacks",
         QString(),
         {QStringLiteral("X"), QStringLiteral("Y")},
         {QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_LOCA")},
         QStringLiteral("Field 'NOM_LOCA' not found")},
        {"fewer names than fields",
         QString(),
         {QStringLiteral("X")},
         {},
         QStringLiteral("Variant or safe array index out of bounds")},
    };
    // The cases share one record without resetting it, which works because each failure must leave
    // it unchanged for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.error = c.serverError;
        server.names = c.names;
        EXPECT_EQ(errorOf([&] {
                      TDtmGnLibre::DiviPol(server, qry, {57, 5, 1}, c.fields.isEmpty() ? campos : c.fields);
                  }),
                  c.message);
        EXPECT_EQ(qry.FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("a"));
        EXPECT_EQ(qry.FieldByName(QStringLiteral("NOM_DPTO")).AsString(), QStringLiteral("b"));
    }
}

}  // namespace
}  // namespace veltra::library
