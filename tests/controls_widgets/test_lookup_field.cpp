// Typed-code validation of the lookup button against the real application server on both
// databases: the typed value is bound as a parameter of the list statement, so quotes, wildcards
// and a second statement typed into the code are compared as data and rejected, and the table
// survives; an accepted code copies LookUpField; a rejected one keeps or clears the field by
// AbortOnError; a blank code runs no query; misconfigured buttons name their fault.
#include "controls/e_abort.h"
#include "controls/lookup_field.h"
#include "controls/s_client_dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_dialogs.h"
#include "support/appserver_fixture.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::controls;
using veltra::test::WireTest;

namespace {

// The statement already has a WHERE, so the condition on the typed code has to be joined to it
// rather than added as a new clause.
const QString kCargos = QStringLiteral("SELECT COD_CARG, NOM_CARG FROM BI_CARGO WHERE COD_EMPR = 1");

// A contract being edited whose COD_CARG is typed by the user, validated against the positions.
struct Contract {
    // The connection is declared first and so destroyed last, after the query and the button that
    // work through it.
    std::unique_ptr<rpc::DCOMConnection> conn;
    SClientDataSet query;
    data::ClientDataSet contrato;
    LookupField lupa;
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped{dialogs};
    int handlerCalls = 0;

    explicit Contract(test::AppServerFixture& server) : conn(server.session("SUPERVIS", 1)) {
        query.setName("QryValida").setRemoteServer(&conn->Provider()).setProviderName("DtsPTemporal");
        query.setAutoApply(false);
        // The validation query is static, shared by all lookup buttons, which is why the
        // destructor resets it before this member goes away.
        LookupField::setQuery(&query);
        contrato.setName("QryContrato");
        data::FieldDef cargo{"COD_CARG", data::FieldType::FixedChar, 40};
        cargo.DisplayLabel = "Cargo";
        contrato.AddField(cargo);
        contrato.AddField(data::FieldDef{"COD_CCOS", data::FieldType::SmallInt});
        contrato.CreateDataSet();
        // The record starts with a filled code, so keeping the old value and clearing the field
        // are distinguishable after a rejection.
        contrato.AppendRecord({Variant(QStringLiteral("VENDED")), Variant(4)});
        lupa.setName("VPFCargo").setDataBaseName("VELTRA").SetDataSet(&contrato);
        lupa.SetVariables({"COD_CARG"}).SetDestino({"COD_CARG"}).setLookUpField("NOM_CARG").setValidate(true);
        // The hook supplies the bare list statement. The condition with :PVALOR_VP is added to it
        // during validation.
        lupa.AssignSQL = [](LookupField& l) { l.SetSQL(kCargos); };
        // The field's own handler has to be in place before Conectar_Eventos, which installs the
        // lookup's validation on the field and keeps calling this one. Assigned afterwards, it
        // would replace the validation.
        contrato.FieldByName("COD_CARG").OnValidate = [this](data::Field&) { ++handlerCalls; };
        // The registry is static as well. Emptying it first means that buttons registered by an
        // earlier test neither take part nor count towards the limit of 30.
        LookupField::resetRegistry();
        LookupField::Conectar_Eventos();
        // The dataset has to be in edit state before a test can assign a code to the field.
        contrato.Edit();
    }
    ~Contract() {
        // The registry refers to lupa, which is about to be destroyed with this object.
        LookupField::resetRegistry();
        LookupField::setQuery(nullptr);
    }
    data::Field& cargo() { return contrato.FieldByName("COD_CARG"); }
    // Types a code; true when the field took it.
    bool type(const QString& code) {
        // Assigning the value triggers OnValidate, and a rejected code comes out of it as EAbort.
        // Any other exception is not caught here and fails the test.
        try {
            cargo().setAsString(code);
            return true;
        } catch (const EAbort&) {
            return false;
        }
    }
    // Counts the whole table, without a company filter, so a row lost anywhere in it changes the
    // result.
    int cargos() {
        return int(
            conn->Provider().getRecords("DtsPTemporal", "SELECT COD_CARG FROM BI_CARGO", {}).rows.size());
    }
};

// Each test runs once per database named in the instantiation below, with the matching server
// supplied by the base class.
class LookupValidation : public WireTest {};

}  // namespace

TEST_P(LookupValidation, TypedValuesAreComparedAsDataNeverAsStatementText) {
    Contract c(*server);
    const int before = c.cargos();
    // An empty table would make the final comparison of counts meaningless.
    ASSERT_GT(before, 0);
    // Besides quotes and second statements, the cases hold a lone wildcard and "CONT%". As a LIKE
    // pattern the latter would match CONTAD, so its rejection shows that codes are compared for
    // equality.
    struct Case {
        const char* typed;
        bool accepted;
        const char* nombre;
    } cases[] = {
        {"CONTAD", true, "Contador"},
        {"GERGEN", true, "Gerente General"},
        {"contad", false, ""},  // codes compare exactly
        {"%", false, ""},
        {"CONT%", false, ""},
        {"' OR '1'='1", false, ""},
        {"\" OR \"\"=\"", false, ""},
        {"X\"; DROP TABLE BI_CARGO; --", false, ""},
        {"X'; DELETE FROM BI_CARGO; --", false, ""},
        {"CONTAD' --", false, ""},
        {"A;B", false, ""},
    };
    for (const Case& k : cases) {
        // Messages pile up in the scripted dialogs, so they are cleared to let each case expect
        // exactly its own.
        c.dialogs.clear();
        // A marker text replaces the result of the previous case, so an accepted code passes only
        // if the name was really copied this time.
        c.lupa.setLookUpValue("sin validar");
        const bool took = c.type(k.typed);
        EXPECT_EQ(took, k.accepted) << k.typed;
        if (k.accepted) {
            // The field is fixed-width, 40 characters, so padding is trimmed before the
            // comparison.
            EXPECT_EQ(c.cargo().AsString().trimmed(), k.typed);
            EXPECT_EQ(c.lupa.LookUpValue(), k.nombre) << k.typed;
            EXPECT_TRUE(c.dialogs.messages().isEmpty()) << k.typed;
        } else {
            EXPECT_EQ(c.dialogs.messages(), QStringList{" Valor para campo [Cargo] no valido "}) << k.typed;
            EXPECT_TRUE(c.cargo().IsNull()) << k.typed;  // without AbortOnError the field is cleared
        }
        // the statement text never holds the typed value, only its parameter
        EXPECT_FALSE(c.lupa.SQL().join(" ").contains(QString(k.typed))) << k.typed;
        EXPECT_TRUE(c.lupa.SQL().join(" ").contains(":PVALOR_VP")) << k.typed;
    }
    // The typed DROP and DELETE texts have been through validation by now, and the table must
    // still exist with the same number of rows.
    EXPECT_EQ(c.cargos(), before);
    EXPECT_FALSE(c.query.Active());  // closed again after every validation
}

TEST_P(LookupValidation, AbortOnErrorKeepsThePreviousValue) {
    Contract c(*server);
    c.lupa.setAbortOnError(true);
    ASSERT_TRUE(c.type("CONDUC"));
    // With AbortOnError set, the rejected code leaves CONDUC in the field. The message is the same
    // as without it.
    EXPECT_FALSE(c.type("NOEXISTE"));
    EXPECT_EQ(c.cargo().AsString().trimmed(), "CONDUC");
    EXPECT_EQ(c.dialogs.messages(), QStringList{" Valor para campo [Cargo] no valido "});
    // The same code is rejected again with the flag off, and now the field ends up null, so the
    // flag alone decides between keeping and clearing.
    c.lupa.setAbortOnError(false);
    EXPECT_FALSE(c.type("NOEXISTE"));
    EXPECT_TRUE(c.cargo().IsNull());
}

TEST_P(LookupValidation, ABlankCodeRunsNoQueryAndEmptiesTheLookUpValue) {
    Contract c(*server);
    // A valid code comes first so that there is a name to lose when the field is cleared.
    ASSERT_TRUE(c.type("ALMACE"));
    EXPECT_EQ(c.lupa.LookUpValue(), "Almacenista");
    const int calls = c.handlerCalls;
    int assigned = 0;
    // The hook is replaced by a counter: if clearing the field prepared a list statement, assigned
    // would no longer be 0.
    c.lupa.AssignSQL = [&](LookupField&) { ++assigned; };
    c.cargo().Clear();
    EXPECT_EQ(c.lupa.LookUpValue(), "");
    EXPECT_EQ(assigned, 0);
    EXPECT_EQ(c.handlerCalls, calls + 1);  // the field's own handler still runs
}

TEST_P(LookupValidation, AnAliasIsPutBeforeTheColumnAndAMissingLookUpFieldIsReported) {
    Contract c(*server);
    c.lupa.setAliasField("C");
    c.lupa.AssignSQL = [](LookupField& l) {
        // The statement is given as three lines, so the test can check that the condition goes
        // into the line holding the WHERE, at index 2.
        l.SetSQL(QStringList{"SELECT C.COD_CARG, C.NOM_CARG", "FROM BI_CARGO C", "WHERE C.COD_EMPR = 1"});
    };
    c.lupa.setLookUpField("NOM_NADA");
    // The code is still accepted: a wrong LookUpField is a setup error that is reported, not a
    // reason to reject what the user typed.
    EXPECT_TRUE(c.type("TECMAN"));
    // The new condition comes straight after WHERE with the alias in front of the column, and the
    // old condition follows after "and".
    EXPECT_EQ(c.lupa.SQL()[2], "WHERE C.COD_CARG = :PVALOR_VP  and  C.COD_EMPR = 1");
    EXPECT_EQ(
        c.dialogs.messages(),
        QStringList{" Error de parametrización de componente [VPFCargo] campo LookUpField [NOM_NADA] no "
                    "encontrado en query de consulta "});
}

// Runs the LookupValidation tests against both databases, with serverDbName supplying the name of
// each run.
INSTANTIATE_TEST_SUITE_P(Databases, LookupValidation,
                         ::testing::Values(test::ServerDb::SQLite, test::ServerDb::PostgreSQL),
                         test::serverDbName);

TEST(LookupField, AStatementWithoutWhereGetsOne) {
    // Without a WHERE, the condition becomes a line of its own at the end. The double space comes
    // from the blank that the condition itself begins with.
    EXPECT_EQ(LookupField::withCondition({"SELECT A FROM T"}, " A = :P "),
              QStringList({"SELECT A FROM T", "WHERE  A = :P "}));
    // The keyword is found in lower case and in the second line. " A = :P " goes right after it,
    // then " and ", then the rest " B = 1", so the existing condition still applies.
    EXPECT_EQ(LookupField::withCondition({"SELECT A", "FROM T where B = 1"}, " A = :P "),
              QStringList({"SELECT A", "FROM T where A = :P  and  B = 1"}));
}

TEST(LookupField, ValidarParametrosNamesTheFirstFault) {
    data::ClientDataSet ds;
    ds.setName("QryDestino");
    // COD_CARG is the one field the dataset has, so any other destination name counts as missing.
    ds.GetFieldDefs().Add("COD_CARG", data::FieldType::String, 6);
    ds.CreateDataSet();
    const QString p = " Error en parametrización de componente [VPF1] ";
    // Each case takes a button that is set up correctly and spoils one setting, so the expected
    // message can be traced to that change.
    struct Case {
        const char* name;
        std::function<void(LookupField&)> set;
        QString message;
    } cases[] = {
        {"no database", [](LookupField& l) { l.setDataBaseName(" "); },
         " Error pendiente definir nombre de base de datos en [VPF1]"},
        {"no dataset", [](LookupField& l) { l.SetDataSet(nullptr); },
         " Error pendiente definir query destino en [VPF1]"},
        {"lengths differ",
         [](LookupField& l) {
             // X is also absent from the dataset, yet only the difference in length is reported:
             // two destinations against one variable is checked before the fields are looked up.
             l.SetDestino({"COD_CARG", "X"});
         },
         p + "número de campos en variables y destino deben ser iguales "},
        {"nothing", [](LookupField& l) { l.SetDestino({}).SetVariables({}); },
         p + "campos en variables y destino no definidos "},
        {"missing field", [](LookupField& l) { l.SetDestino({" COD_NADA "}); },
         p + "\r el campo [COD_NADA] no fue encontrado en query [QryDestino]"},
        {"several destinations, the second missing",
         [](LookupField& l) {
             // Both lists have two entries, so the length check passes. COD_CARG is found, and the
             // message names NOM_CARG, which shows that the search goes beyond the first
             // destination.
             l.SetVariables({"COD_CARG", "NOM_CARG"}).SetDestino({"COD_CARG", "NOM_CARG"});
         },
         p + "\r el campo [NOM_CARG] no fue encontrado en query [QryDestino]"},
        {"dotted alias", [](LookupField& l) { l.setAliasField("A.B"); },
         p + "\r caracter [.] no valido en propiedad [AliasName] "},
        {"alias that is no name", [](LookupField& l) { l.setAliasField("A;DROP"); },
         p + "\r nombre no valido en propiedad [AliasName] "},
        {"complete", [](LookupField&) {}, QString()},
    };
    for (const Case& c : cases) {
        ui::ScriptedDialogs d;
        ui::ScopedDialogs scoped(d);
        LookupField l;
        // This is the valid starting point. The "complete" case leaves it as it is and must give
        // no message.
        l.setName("VPF1")
            .setDataBaseName("VELTRA")
            .SetDataSet(&ds)
            .SetVariables({"COD_CARG"})
            .SetDestino({"COD_CARG"});
        c.set(l);
        EXPECT_EQ(l.Validar_Parametros(), c.message.isEmpty()) << c.name;
        EXPECT_EQ(d.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
    }
}

TEST(LookupField, OnlyTheFirstOfSeveralDestinationsIsValidated) {
    data::ClientDataSet ds;
    ds.GetFieldDefs()
        .Add("COD_CARG", data::FieldType::String, 6)
        .Add("NOM_CARG", data::FieldType::String, 40);
    ds.CreateDataSet();
    LookupField::resetRegistry();
    LookupField l;
    l.setName("VPF2").setDataBaseName("VELTRA").SetDataSet(&ds).setValidate(true);
    // The first destination has blanks around it and must still be matched to the field COD_CARG.
    l.SetVariables({"COD_CARG", "NOM_CARG"}).SetDestino({" COD_CARG ", "NOM_CARG"});
    ui::ScriptedDialogs d;
    ui::ScopedDialogs scoped(d);
    LookupField::Conectar_Eventos();
    EXPECT_EQ(LookupField::MaxVP(), 1);
    // Registered buttons are numbered from 1, and the field carries the same number in its Tag,
    // which links the field to its button.
    EXPECT_EQ(LookupField::VPFields(1), &l);
    EXPECT_EQ(ds.FieldByName("COD_CARG").Tag(), 1);
    EXPECT_TRUE(bool(ds.FieldByName("COD_CARG").OnValidate));
    // The second destination exists in the dataset but gets no handler, so typing into it starts
    // no validation.
    EXPECT_FALSE(bool(ds.FieldByName("NOM_CARG").OnValidate));
    EXPECT_TRUE(d.messages().isEmpty());
    LookupField::resetRegistry();
}

TEST(LookupField, AMisconfiguredOrThirtyFirstButtonEndsTheApplication) {
    data::ClientDataSet ds;
    ds.GetFieldDefs().Add("COD_CARG", data::FieldType::String, 6);
    ds.CreateDataSet();
    // One button fails for its empty database name. With 31 the names are all filled in, so the
    // limit of 30 is what stops the application.
    for (int count : {1, 31}) {
        ui::ScriptedDialogs d;
        ui::ScopedDialogs scoped(d);
        // The terminated flag belongs to the application object shared by the tests, so it is
        // reset before each round.
        ui::application().resetTerminated();
        // Holding the buttons through unique_ptr keeps their addresses fixed while the vector
        // grows.
        std::vector<std::unique_ptr<LookupField>> all;
        for (int i = 0; i < count; ++i) {
            auto l = std::make_unique<LookupField>();
            l->setName(QString("VPF%1").arg(i))
                .SetDataSet(&ds)
                .SetVariables({"COD_CARG"})
                .SetDestino({"COD_CARG"});
            l->setDataBaseName(count == 1 ? "" : "VELTRA").setValidate(true);
            all.push_back(std::move(l));
        }
        LookupField::Conectar_Eventos();
        EXPECT_TRUE(ui::application().Terminated()) << count;
        // One message is expected even with 31 buttons: the fault is reported once, not for each
        // button.
        ASSERT_EQ(d.messages().size(), 1) << count;
        if (count == 31) {
            EXPECT_EQ(d.messages()[0],
                      " Error se ha superado el máximo número \r de componentes lupa por aplicación [30]");
        }
        // The registry is emptied before the buttons are destroyed at the end of the round.
        LookupField::resetRegistry();
        // The dataset is shared by both rounds, so the handler left on its field is removed before
        // the next one.
        ds.FieldByName("COD_CARG").OnValidate = nullptr;
    }
    // Later tests in the same process must not find the application marked as terminated.
    ui::application().resetTerminated();
}
