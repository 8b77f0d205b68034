// Query helpers of the shared data module on client datasets over the in-process provider:
// re-querying only when parameters change, the WHERE and ORDER BY clauses, datasets found through
// their owners and grid columns by field name.
#include "library/dtm_gn_libre.h"
#include "library/query_helpers.h"
#include "library/test_utilities.h"

#include "platform/data/client_dataset.h"
#include "platform/data/local_provider.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

namespace veltra::library {
namespace {

using data::FieldType;
using test::errorOf;

// Three rows, so that after Last() the cursor stands on record 3 and a return to record 1 can be
// told from no movement at all.
data::Packet empleados() {
    data::Packet p;
    p.fields = {{QStringLiteral("cod_empl"), FieldType::Integer},
                {QStringLiteral("nom_empl"), FieldType::String, 30}};
    p.rows = {{1, QStringLiteral("Ana")}, {2, QStringLiteral("Beatriz")}, {3, QStringLiteral("Carlos")}};
    return p;
}

// A dataset whose provider answers three employees to any statement and counts the queries.
struct EmployeeQuery : ::testing::Test {
    void SetUp() override {
        // The handler ignores the statement and the parameters it is given. The tests judge a
        // query by what the provider recorded (getRecordsCalls, lastParams, lastCommandText), not
        // by which rows come back.
        provider.setHandler(QStringLiteral("DtsPEmpl"),
                            [](const QString&, const QList<data::ParamValue>&) { return empleados(); });
        // The name matters: the error messages checked below quote it as "la consulta
        // QryEmpleados".
        qry.setName(QStringLiteral("QryEmpleados"))
            .setRemoteServer(&provider)
            .setProviderName(QStringLiteral("DtsPEmpl"))
            .setCommandText(
                QStringLiteral("select cod_empl, nom_empl from emp where cod_empr = :PIN_COD_EMPR and "
                               "nom_empl like :PST_NOMBRE"));
        // The order of creation fixes the positions ReConsultar fills: its first value goes to
        // PIN_COD_EMPR, its second to PST_NOMBRE. Neither has a value yet, which the test of the
        // unassigned parameter relies on.
        qry.GetParams().CreateParam(FieldType::Integer, QStringLiteral("PIN_COD_EMPR"));
        qry.GetParams().CreateParam(FieldType::String, QStringLiteral("PST_NOMBRE"));
    }
    // Declared before qry, which is given a pointer to it. Members are destroyed in reverse order,
    // so the dataset goes first and its provider outlives it.
    data::LocalProvider provider;
    data::ClientDataSet qry;
};

TEST_F(EmployeeQuery, ReConsultarOpensAClosedDatasetWithTheValuesByPosition) {
    TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant(QStringLiteral("A%"))});
    ASSERT_TRUE(qry.Active());
    EXPECT_EQ(provider.getRecordsCalls(), 1);
    EXPECT_EQ(qry.RecNo(), 1);
    const QList<data::ParamValue> sent = provider.lastParams();
    ASSERT_EQ(sent.size(), 2);
    // identical() is used instead of a plain comparison because "7" and 7 count as equal variants.
    // This way a value sent with the wrong type fails.
    EXPECT_TRUE(sent[0].value.identical(Variant(7)));
    EXPECT_TRUE(sent[1].value.identical(Variant(QStringLiteral("A%"))));
}

TEST_F(EmployeeQuery, ReConsultarWithTheSameValuesOnlyGoesBackToTheFirstRecord) {
    TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant(QStringLiteral("A%"))});
    // Moves off the first record, so that RecNo() being 1 at the end can only come from the second
    // ReConsultar.
    qry.Last();
    // "7" equals 7 as a variant: no re-query either
    TDtmGnLibre::ReConsultar(qry, {Variant(QStringLiteral("7")), Variant(QStringLiteral("A%"))});
    EXPECT_EQ(provider.getRecordsCalls(), 1);
    EXPECT_EQ(qry.RecNo(), 1);
}

TEST_F(EmployeeQuery, ReConsultarWithAValueChangedReQueries) {
    TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant(QStringLiteral("A%"))});
    // One changed value out of two is enough: 7 becomes 8 while "A%" stays, and the count of
    // queries goes from 1 to 2.
    TDtmGnLibre::ReConsultar(qry, {Variant(8), Variant(QStringLiteral("A%"))});
    EXPECT_EQ(provider.getRecordsCalls(), 2);
    EXPECT_EQ(qry.ParamByName(QStringLiteral("PIN_COD_EMPR")).AsInteger(), 8);
}

TEST_F(EmployeeQuery, ReConsultarWithANullReQueriesEveryTimeAndKeepsThatParameter) {
    TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant(QStringLiteral("A%"))});
    // A null means "leave this parameter as it is", but it never counts as unchanged. The first
    // call and the two with a null make three queries, and the name filter is still "A%" after
    // them.
    TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant::null()});
    TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant::null()});
    EXPECT_EQ(provider.getRecordsCalls(), 3);
    EXPECT_EQ(qry.ParamByName(QStringLiteral("PST_NOMBRE")).AsString(), QStringLiteral("A%"));
    EXPECT_TRUE(qry.Active());
}

TEST_F(EmployeeQuery, ReConsultarForcedReQueriesWithUnchangedValues) {
    TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant(QStringLiteral("A%"))});
    // The third argument forces the query. Without it, this second call with equal values would
    // leave the count at 1.
    TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant(QStringLiteral("A%"))}, true);
    EXPECT_EQ(provider.getRecordsCalls(), 2);
}

TEST_F(EmployeeQuery, ReConsultarNamesTheParameterLeftWithoutValueAndStaysClosed) {
    EXPECT_EQ(errorOf([&] {
                  // Here the null meets a parameter that never had a value, so there is nothing to
                  // keep. The message counts from 1: the value at index 1 is reported as parameter
                  // 2. The error comes before the provider is asked, hence zero queries and a
                  // closed dataset.
                  TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant::null()});
              }),
              QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryEmpleados"));
    EXPECT_FALSE(qry.Active());
    EXPECT_EQ(provider.getRecordsCalls(), 0);
}

TEST_F(EmployeeQuery, ReConsultarRefusesMoreValuesThanParameters) {
    EXPECT_EQ(errorOf([&] {
                  // Three values for two parameters. This message counts from 0, unlike the one
                  // for an unassigned parameter: the surplus value is at index 2.
                  TDtmGnLibre::ReConsultar(qry, {Variant(7), Variant(QStringLiteral("A%")), Variant(1)});
              }),
              QStringLiteral("List index out of bounds (2)"));
}

TEST(ReConsultarTypes, AValueTakesItsParametersDeclaredTypeOrElseItsOwnKind) {
    struct Case {
        const char* name;
        // The type the parameter is created with. The member type below is the one it must have
        // after the call, which is not always the same.
        FieldType declared;
        Variant value;
        FieldType type;
        Variant stored;
    };
    // Text, SmallInt, Integer, Date and DateTime parameters keep their type and the value is
    // converted to it, so 12 is stored as "12". Currency ends as Float. For LargeInt, Time and
    // Boolean the value's own kind decides: 9 turns a LargeInt into Integer, while 1 << 40 does
    // not fit 32 bits and stays LargeInt. Memo keeps its type and stores the boolean unconverted.
    const Case cases[] = {
        {"text parameter", FieldType::String, Variant(12), FieldType::String, Variant(QStringLiteral("12"))},
        {"small integer parameter", FieldType::SmallInt, Variant(5), FieldType::SmallInt,
         Variant::smallInt(5)},
        {"integer parameter", FieldType::Integer, Variant(QStringLiteral("42")), FieldType::Integer,
         Variant(42)},
        {"currency parameter", FieldType::Currency, Variant::currency(1.5), FieldType::Float, Variant(1.5)},
        {"date parameter", FieldType::Date, Variant::date(45000.75), FieldType::Date,
         Variant::date(45000.75)},
        {"date-time parameter", FieldType::DateTime, Variant(45000.5), FieldType::DateTime,
         Variant::date(45000.5)},
        {"large integer, integer value", FieldType::LargeInt, Variant(9), FieldType::Integer, Variant(9)},
        {"large integer, 64-bit value", FieldType::LargeInt, Variant(std::int64_t(1) << 40),
         FieldType::LargeInt, Variant(std::int64_t(1) << 40)},
        {"time, date value", FieldType::Time, Variant::date(0.25), FieldType::DateTime, Variant::date(0.25)},
        {"boolean, text value", FieldType::Boolean, Variant(QStringLiteral("S")), FieldType::String,
         Variant(QStringLiteral("S"))},
        {"memo, boolean value", FieldType::Memo, Variant(true), FieldType::Memo, Variant(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Provider and dataset are new for each case, because ReConsultar may change the
        // parameter's type and that must not carry over to the next case.
        data::LocalProvider provider;
        provider.setTable(QStringLiteral("P"), empleados());
        data::ClientDataSet q;
        q.setName(QStringLiteral("Q")).setRemoteServer(&provider).setProviderName(QStringLiteral("P"));
        q.GetParams().CreateParam(c.declared, QStringLiteral("P1"));
        TDtmGnLibre::ReConsultar(q, {c.value});
        // Compared as int so that a failure prints plain numbers. The value check after it uses
        // identical(), because an equal value of another type would be wrong here.
        EXPECT_EQ(int(q.GetParams()[0].DataType()), int(c.type));
        EXPECT_TRUE(q.GetParams()[0].Value().identical(c.stored))
            << q.GetParams()[0].Value().typeName().toStdString();
    }
}

TEST(SentenciaWhere, CutsTheClauseFromTheCommandText) {
    struct Case {
        const char* name;
        QString text;
        QString clause;
    };
    // The clause runs from WHERE to ORDER BY if there is one, otherwise to GROUP BY, otherwise to
    // the end of the text. With both present, "where a > 1 group by a order by a" gives "where a >
    // 1 group by a". Blanks and line breaks at the end are dropped and the letter case is kept.
    // Without a WHERE, or with an ORDER BY ahead of it, the result is empty.
    const Case cases[] = {
        {"no WHERE", QStringLiteral("select * from gn_paise\r\n"), QString()},
        {"WHERE then a blank and ORDER BY", QStringLiteral("select * from t where a = 1 order by b"),
         QStringLiteral("where a = 1")},
        {"GROUP BY", QStringLiteral("select a from t where a > 1 group by a"), QStringLiteral("where a > 1")},
        {"ORDER BY decides over GROUP BY",
         QStringLiteral("select a from t where a > 1 group by a order by a"),
         QStringLiteral("where a > 1 group by a")},
        {"stored lines", QStringLiteral("select *\r\nfrom t\r\nWhere x = 'Ñandú'\r\n"),
         QStringLiteral("Where x = 'Ñandú'")},
        {"no closing line break", QStringLiteral("select * from t where a = 1"),
         QStringLiteral("where a = 1")},
        {"own letter case", QStringLiteral("SELECT * FROM T WhErE Nom = 'a' Order By x"),
         QStringLiteral("WhErE Nom = 'a'")},
        {"ORDER BY before WHERE", QStringLiteral("select * from (select a from t order by a) s where a = 1"),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::ClientDataSet q;
        // No provider is set and the dataset is never opened: the clause is read from the command
        // text alone.
        q.setCommandText(c.text);
        EXPECT_EQ(TDtmGnLibre::SentenciaWhere(q), c.clause);
    }
}

TEST_F(EmployeeQuery, VerOrdenReplacesTheOrderAndReOpens) {
    // The statement set next has no parameters, so the two unassigned ones from the fixture are
    // removed before VerOrden opens the dataset.
    qry.GetParams().Clear();
    qry.setCommandText(QStringLiteral("select cod_empl, nom_empl from emp\r\norder by cod_empl\r\n"));
    // Both a direction (DESC) and a column qualified by an alias (e.cod_empl) are accepted. The
    // old clause is cut from "order by" to the end and " ORDER BY ", the list and a line break are
    // appended. The line break that stood before the old clause stays, which explains "\r\n ORDER
    // BY" in the expected text.
    TDtmGnLibre::VerOrden(qry, QStringLiteral("nom_empl DESC, e.cod_empl"));
    EXPECT_TRUE(qry.Active());
    EXPECT_EQ(
        qry.CommandText(),
        QStringLiteral("select cod_empl, nom_empl from emp\r\n ORDER BY nom_empl DESC, e.cod_empl\r\n"));
    // Shows that the dataset was opened with the new statement, not merely that its property
    // changed.
    EXPECT_EQ(provider.lastCommandText(), qry.CommandText());
}

TEST_F(EmployeeQuery, VerOrdenWithAnEmptyListRemovesTheOrder) {
    qry.GetParams().Clear();
    qry.setCommandText(QStringLiteral("select cod_empl, nom_empl from emp ORDER BY nom_empl"));
    // A list of blanks counts as empty. The blank before the old ORDER BY survives and a line
    // break is added, so the text ends in "emp \r\n"; the dataset is opened all the same.
    TDtmGnLibre::VerOrden(qry, QStringLiteral("  "));
    EXPECT_EQ(qry.CommandText(), QStringLiteral("select cod_empl, nom_empl from emp \r\n"));
    EXPECT_TRUE(qry.Active());
}

TEST_F(EmployeeQuery, VerOrdenRefusesWhatIsNotAListOfTheQuerysColumns) {
    qry.GetParams().Clear();
    const QString sql = QStringLiteral("select cod_empl, nom_empl from emp order by cod_empl");
    struct Case {
        const char* name;
        QString list;
        // Whether the query is open when VerOrden is called. A refusal must leave it in that same
        // state.
        bool open;
    };
    // One bad item refuses the whole list, as in "nom_empl desc, sueldo", where the first item is
    // valid. Column positions and expressions are refused too, though SQL would take them, and so
    // is the empty item after a trailing comma.
    const Case cases[] = {
        {"statement smuggled in", QStringLiteral("nom_empl; delete from emp"), true},
        {"expression", QStringLiteral("(select 1)"), true},
        {"position", QStringLiteral("1"), true},
        {"unknown column, open query", QStringLiteral("nom_empl desc, sueldo"), true},
        {"unknown column, closed query", QStringLiteral("sueldo"), false},
        {"empty item", QStringLiteral("nom_empl,"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qry.setCommandText(sql);
        if (c.open) qry.Open();
        // The message quotes the list as the caller gave it, apart from outer blanks. The checks
        // after it make sure the statement was not touched before the error was raised.
        EXPECT_EQ(
            errorOf([&] { TDtmGnLibre::VerOrden(qry, c.list); }),
            QStringLiteral("La lista de orden \"%1\" no es una lista de columnas de la consulta QryEmpleados")
                .arg(c.list.trimmed()));
        EXPECT_EQ(qry.CommandText(), sql);
        EXPECT_EQ(qry.Active(), c.open);
        // The next case may need a closed query, so none is left open from this one.
        qry.Close();
    }
}

// A form or data module that owns datasets by name.
class Owner : public QObject, public TDatasetOwner {
  public:
    Owner(const QString& name, QObject* parent) : QObject(parent) {
        // The object name is what BuscarDataset looks for among the application's components.
        setObjectName(name);
        // The dataset has the same name in all owners, so the tests tell the results apart by
        // address.
        qry.setName(QStringLiteral("QryGnEmpre"));
    }
    data::ClientDataSet* FindDataset(const QString& name) const override {
        // The lookup ignores letter case. The cast is needed because the method is const but hands
        // out a dataset the caller may change.
        return name.compare(qry.Name(), Qt::CaseInsensitive) == 0 ? const_cast<data::ClientDataSet*>(&qry)
                                                                  : nullptr;
    }
    data::ClientDataSet qry;
};

TEST(BuscarDataset, AnOwnerNameWithUnderscoreFindsTheApplicationsComponent) {
    // The only owner that is a child of the application. It lives on the stack, and Qt takes it
    // off its parent's list when it is destroyed, so the application does not delete it a second
    // time.
    Owner registered(QStringLiteral("FrmGnEmpre_1"), &ui::application());
    Owner copy(QStringLiteral("FrmGnEmpre_1"), nullptr);
    Owner plain(QStringLiteral("FrmGnEmpre"), nullptr);
    Owner stray(QStringLiteral("FrmOtro_2"), nullptr);
    // The copy bears the registered owner's name, so its own dataset is passed over for the one of
    // the same name in the registered owner. A name without an underscore gives back the dataset
    // passed in.
    EXPECT_EQ(TDtmGnLibre::BuscarDataset(&copy.qry, &copy), &registered.qry);
    EXPECT_EQ(TDtmGnLibre::BuscarDataset(&plain.qry, &plain), &plain.qry);
    // no component of that name: the dataset given
    EXPECT_EQ(TDtmGnLibre::BuscarDataset(&stray.qry, &stray), &stray.qry);
}

TEST(NumeroColumna, ThePositionOfTheFirstColumnShowingTheField) {
    // NOM_EMPL stands at 1 and 3, and index 1 must win. The lower-case nom_empl at 2 is a
    // different name, because letter case counts here, unlike in FindDataset above.
    const QStringList columnas{QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"),
                               QStringLiteral("nom_empl"), QStringLiteral("NOM_EMPL")};
    EXPECT_EQ(TDtmGnLibre::NumeroColumna(columnas, QStringLiteral("COD_EMPL")), 0);
    EXPECT_EQ(TDtmGnLibre::NumeroColumna(columnas, QStringLiteral("NOM_EMPL")), 1);
    EXPECT_EQ(TDtmGnLibre::NumeroColumna(columnas, QStringLiteral("nom_empl")), 2);
    // "cod_empl" differs from COD_EMPL in case and is therefore not found. The error carries 4,
    // the number of columns, which is one past the last valid index.
    EXPECT_EQ(errorOf([&] { TDtmGnLibre::NumeroColumna(columnas, QStringLiteral("cod_empl")); }),
              QStringLiteral("List index out of bounds (4)"));
}

}  // namespace
}  // namespace veltra::library
