// The component's engine on a real client dataset whose provider answers in process: what it
// captures, offers and keeps, the statements it opens, the where flag, and the failure text.
#include "platform/data/client_dataset.h"
#include "platform/data/local_provider.h"
#include "platform/error.h"
#include "qbe/criteria_grammar.h"
#include "qbe/qbe_engine.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace veltra;
using namespace veltra::qbe;
using data::FieldType;

namespace {

data::Packet employees() {
    data::Packet p;
    p.fields = {{"COD_EMPR", FieldType::SmallInt},
                {"COD_EMPL", FieldType::Float},
                {"NOM_EMPL", FieldType::String, 40},
                {"NRO_CONT", FieldType::FixedChar, 12},
                {"FEC_INGR", FieldType::DateTime}};
    p.rows = {{Variant::smallInt(1), Variant(10.0), Variant("ANA"), Variant("1"), Variant::date(43831)}};
    return p;
}

class Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        provider_.setHandler("DtsP", [this](const QString& text, const QList<data::ParamValue>& params) {
            statements_ << text;
            params_ = params;
            if (failWith_.size()) throw Error(failWith_);
            return employees();
        });
        ds_.setRemoteServer(&provider_).setProviderName("DtsP");
        engine_.SetDataset(&ds_).setOwnerName("TFrmEngineTest").setFormatoFecha("dd/mm/yyyy");
    }

    void base(const QString& statement, int tag = 0, const QString& company = "5") {
        ds_.setCommandText(statement);
        engine_.setTag(tag);
        engine_.Inicializar(false);
        engine_.FCodEmpr = company;
        engine_.Vquery(" And  1=0");  // the host opens it empty
        statements_.clear();
    }

    data::LocalProvider provider_;
    data::ClientDataSet ds_;
    QbeEngine engine_;
    QStringList statements_;
    QList<data::ParamValue> params_;  // of the last statement
    QString failWith_;
};

TEST_F(Engine, VqueryOpensBaseCompanyAndClause) {
    QString seenBySetup;
    engine_.setOnSetupParametros([&] { seenBySetup = ds_.CommandText(); });
    base("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE", 1, "5");
    engine_.Vquery(" and (NOM_EMPL = 'A')");
    EXPECT_EQ(statements_,
              QStringList{"SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE AND COD_EMPR = 5 and (NOM_EMPL = 'A')"});
    EXPECT_EQ(seenBySetup, "SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE AND COD_EMPR = 5");
    EXPECT_TRUE(ds_.Active());
    EXPECT_EQ(engine_.baseStatement(), "SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE");
    EXPECT_EQ(engine_.GStTabEmpr(), "BI_EMPLE");
}

TEST_F(Engine, WhereFlag) {
    struct Case {
        int tag;
        QString company;
        int flag;
    };
    for (const Case& c : {Case{0, "", 1}, Case{0, " 0 ", 1}, Case{1, "", 0}, Case{0, "5", 0}}) {
        engine_.setTag(c.tag);
        engine_.FCodEmpr = c.company;
        EXPECT_EQ(engine_.whereFlag(), c.flag) << c.tag << c.company.toStdString();
    }
}

TEST_F(Engine, ClickWritesTheClauseAndKeepsTheCriterion) {
    base("SELECT A.COD_EMPR, A.COD_EMPL, A.NOM_EMPL, A.NRO_CONT, A.FEC_INGR FROM NM_CONTR A", 0, "");
    engine_.Click([](QbeDialogModel& d) {
        // COD_EMPR is not offered; names carry the alias.
        EXPECT_EQ(d.rows().size(), 4);
        EXPECT_EQ(d.rows()[0].campo, "A.COD_EMPL");
        EXPECT_EQ(d.rows()[3].expresion, "dd/mm/yyyy");
        d.rows()[1].expresion = "ana%";
        return true;
    });
    EXPECT_EQ(statements_,
              QStringList{
                  "SELECT A.COD_EMPR, A.COD_EMPL, A.NOM_EMPL, A.NRO_CONT, A.FEC_INGR FROM NM_CONTR A where  "
                  "(UPPER(A.NOM_EMPL) like UPPER(:QBE1))"});
    ASSERT_EQ(params_.size(), 1);
    EXPECT_EQ(params_[0].name, "QBE1");
    EXPECT_EQ(params_[0].value.toString(), "ana%");
    // The next click shows it again, though the name was offered qualified.
    engine_.Click([](QbeDialogModel& d) {
        EXPECT_EQ(d.rows()[1].expresion, "ana%");
        return false;
    });
    EXPECT_EQ(statements_.size(), 1);  // cancelled: nothing reopened
    EXPECT_EQ(engine_.gArCampos()[1].lStValoCampo, "ana%");
}

TEST_F(Engine, JoinNamesStayAsTheSelectListWritesThem) {
    base(
        "SELECT A.COD_EMPR, A.COD_EMPL, NOM_EMPL, A.NRO_CONT, A.FEC_INGR FROM NM_CONTR A, BI_EMPLE B WHERE "
        "A.COD_EMPL = B.COD_EMPL",
        1, "5");
    engine_.Click([](QbeDialogModel& d) {
        EXPECT_EQ(d.rows()[1].campo, "NOM_EMPL");
        d.rows()[1].expresion = "ANA";
        d.setCurrentRow(1);
        d.Ordenar();
        return true;
    });
    ASSERT_EQ(statements_.size(), 1);
    EXPECT_TRUE(statements_[0].endsWith(
        "AND A.COD_EMPR = 5 and (UPPER(NOM_EMPL) like UPPER(:QBE1)) order by NOM_EMPL ASC"))
        << statements_[0].toStdString();
}

TEST_F(Engine, RefusedCriterionOpensNothingAndKeepsWhatWasTyped) {
    base("SELECT A.COD_EMPR, A.COD_EMPL, A.NOM_EMPL, A.NRO_CONT, A.FEC_INGR FROM NM_CONTR A", 0, "5");
    engine_.Click([](QbeDialogModel& d) {
        d.rows()[1].expresion = "ana%";
        return true;
    });
    ASSERT_EQ(params_.size(), 1);
    statements_.clear();
    // A presenter that accepts without the dialog's closing check still gets the refusal.
    EXPECT_THROW(engine_.Click([](QbeDialogModel& d) {
        d.rows()[0].expresion = ">= 0 OR 1=1) --";
        return true;
    }),
                 CriterionError);
    EXPECT_TRUE(statements_.isEmpty());
    EXPECT_TRUE(ds_.Active());  // the previous selection stays open
    EXPECT_EQ(engine_.gArCampos()[0].lStValoCampo, ">= 0 OR 1=1) --");
    // The host's own clause drops the selection's values with the selection.
    engine_.Vquery(" And  1=0");
    EXPECT_TRUE(params_.isEmpty());
    EXPECT_EQ(ds_.GetParams().Count(), 0);
}

TEST_F(Engine, ClickWithFiltersJoinsTheContracts) {
    engine_.setPermiteFiltro(true);
    base("SELECT V.COD_EMPL, V.NOM_EMPL FROM NM_VACAC V", 0, "5");
    engine_.Click([](QbeDialogModel& d) {
        d.setIndicatorChecked(0, true);
        return true;
    });
    ASSERT_EQ(statements_.size(), 1);
    // The dataset has NRO_CONT: one row per contract, joined on the contract number.
    EXPECT_EQ(
        statements_[0],
        "SELECT V.* FROM NM_VACAC V, NM_CONTR  WHERE V.COD_EMPR =5  AND  V.COD_EMPR = NM_CONTR.COD_EMPR AND "
        "V.COD_EMPL = NM_CONTR.COD_EMPL AND V.NRO_CONT = NM_CONTR.NRO_CONT AND NM_CONTR.IND_ACTI in ('A') ");
    EXPECT_EQ(engine_.filters().valorIndicador, "A");
    EXPECT_EQ(engine_.gStDriver(), "MSSQL");
}

TEST_F(Engine, FailingStatementRaisesWithTheStatement) {
    base("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE", 0, "5");
    failWith_ = "no such column: NOM_EMPLX";
    try {
        engine_.Vquery(" and (NOM_EMPLX = 1)");
        ADD_FAILURE() << "no exception";
    } catch (const Error& e) {
        const QString expected =
            "no such column: NOM_EMPLX\rCriterio de Busqueda :\r"
            "SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 5 and (NOM_EMPLX = 1)";
        EXPECT_EQ(e.message(), expected);
        EXPECT_EQ(engine_.FMensajeError(), expected);
    }
    EXPECT_FALSE(ds_.Active());
    EXPECT_EQ(engine_.baseStatement(), "SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE");
    failWith_.clear();
    engine_.Vquery(" and 1=1");  // the next query starts over from the base statement
    EXPECT_EQ(statements_.last(), "SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 5 and 1=1");
}

TEST_F(Engine, RefrescarOffersTheCompanyAndAnalysesEveryQuery) {
    engine_.setRefrescar(true);
    base("SELECT COD_EMPR, COD_EMPL FROM BI_EMPLE B", 0, "5");
    engine_.Click([](QbeDialogModel& d) {
        EXPECT_EQ(d.rows().size(), 5);
        EXPECT_EQ(d.rows()[0].campo, "B.COD_EMPR");
        return false;
    });
    engine_.Vquery("");
    EXPECT_EQ(statements_.last(), "SELECT COD_EMPR, COD_EMPL FROM BI_EMPLE B WHERE B.COD_EMPR = 5");
}

TEST_F(Engine, ExcludedFieldsAreCopied) {
    QStringList excluir = {"NRO_CONT"};
    engine_.SetCampos(excluir);
    excluir << "NOM_EMPL";
    base("SELECT COD_EMPL, NOM_EMPL, NRO_CONT FROM BI_EMPLE", 0, "5");
    engine_.ActualizarCampos();
    QStringList offered;
    for (const TArCampos& c : engine_.gArCampos()) offered << c.lStNombCampo;
    EXPECT_EQ(offered, (QStringList{"COD_EMPL", "NOM_EMPL", "FEC_INGR"}));
}

TEST_F(Engine, NoDatasetDoesNothing) {
    QbeEngine e;
    e.Inicializar(false);
    e.Vquery(" and 1=1");
    e.VqueryJoin(" and 1=1");
    EXPECT_TRUE(e.baseStatement().isEmpty());
}

}  // namespace
