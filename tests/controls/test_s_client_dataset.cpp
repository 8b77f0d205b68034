#include "controls/s_client_dataset.h"
#include "controls/s_data_source.h"
#include "platform/data/local_provider.h"
#include "platform/error.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using namespace veltra;
using namespace veltra::data;
using veltra::controls::SClientDataSet;

namespace {

struct NotesFixture {
    LocalProvider provider;
    SClientDataSet cds;
    NotesFixture() {
        Packet p;
        p.fields = {{"NUM_NOTA", FieldType::Integer, 0, true, false}, {"TEX_NOTA", FieldType::String, 100}};
        p.rows = {{1, "primera"}, {2, "segunda"}};
        provider.setTable("DtsPGnNotas", p).setKeyFields("DtsPGnNotas", "NUM_NOTA");
        cds.setName("QryGnNotas").setRemoteServer(&provider).setProviderName("DtsPGnNotas");
        cds.SetCommandText("SELECT * FROM GN_NOTAS");
        cds.Open();
    }
};

}  // namespace

TEST(SClientDataSet, CommandTextAndSqlEndEqual) {
    struct Case {
        const char* name;
        std::function<void(SClientDataSet&)> assign;
        QString text;
        QStringList lines;
    } cases[] = {
        {"command text",
         [](SClientDataSet& c) { c.SetCommandText("SELECT 1\r\nFROM DUAL"); },
         "SELECT 1\r\nFROM DUAL\r\n",
         {"SELECT 1", "FROM DUAL"}},
        {"SQL lines",
         [](SClientDataSet& c) {
             c.SetSQLQuery({"SELECT *", "FROM EMPL"});
         },
         "SELECT *\r\nFROM EMPL\r\n",
         {"SELECT *", "FROM EMPL"}},
        {"SQL added line by line",
         [](SClientDataSet& c) {
             c.SQL().Clear();
             c.SQL().Add("SELECT 2");
             c.SQL().Add("WHERE 1 = 1");
         },
         "SELECT 2\r\nWHERE 1 = 1\r\n",
         {"SELECT 2", "WHERE 1 = 1"}},
        {"SQL text", [](SClientDataSet& c) { c.SQL().setText("A\nB"); }, "A\r\nB\r\n", {"A", "B"}},
        {"empty command text", [](SClientDataSet& c) { c.SetCommandText(""); }, "", {}},
    };
    for (const auto& c : cases) {
        NotesFixture fx;
        c.assign(fx.cds);
        EXPECT_FALSE(fx.cds.Active()) << c.name;
        EXPECT_EQ(fx.cds.CommandText(), c.text) << c.name;
        EXPECT_EQ(fx.cds.SQL().Text(), c.text) << c.name;
        EXPECT_EQ(fx.cds.SQL().Strings(), c.lines) << c.name;
    }
}

TEST(SClientDataSet, SameSqlLinesLeaveItOpen) {
    NotesFixture fx;
    fx.cds.SetSQLQuery(fx.cds.SQL().Strings());
    EXPECT_TRUE(fx.cds.Active());
}

TEST(SClientDataSet, LoadedBringsTheSqlToTheCommandText) {
    SClientDataSet cds;
    cds.data::ClientDataSet::setCommandText("SELECT X");
    EXPECT_EQ(cds.SQL().Count(), 0);
    cds.Loaded();
    EXPECT_EQ(cds.SQL().Strings(), QStringList({"SELECT X"}));
}

TEST(SClientDataSet, AutoApplyAfterPostAndDelete) {
    NotesFixture fx;
    fx.cds.Edit();
    fx.cds.FieldByName("TEX_NOTA").setAsString("cambiada");
    fx.cds.Post();
    EXPECT_EQ(fx.provider.applyCalls(), 1);
    EXPECT_EQ(fx.cds.ChangeCount(), 0);
    fx.cds.Delete();
    EXPECT_EQ(fx.provider.applyCalls(), 2);
    EXPECT_EQ(fx.provider.table("DtsPGnNotas").rows.size(), 1);
    EXPECT_EQ(fx.provider.table("DtsPGnNotas").rows[0][1].toString(), "segunda");
}

TEST(SClientDataSet, WithoutAutoApplyChangesStayPending) {
    NotesFixture fx;
    fx.cds.setAutoApply(false);
    fx.cds.Edit();
    fx.cds.FieldByName("TEX_NOTA").setAsString("pendiente");
    fx.cds.Post();
    EXPECT_EQ(fx.cds.ChangeCount(), 1);
    EXPECT_EQ(fx.provider.applyCalls(), 0);
    fx.cds.setAutoApply(true);
    fx.cds.ExecuteApplyUpdates();
    EXPECT_EQ(fx.provider.applyCalls(), 1);
    fx.cds.ExecuteApplyUpdates();  // nothing pending: nothing sent
    EXPECT_EQ(fx.provider.applyCalls(), 1);
}

TEST(SClientDataSet, FailedApplyNamesTheDatasetAndKeepsTheChange) {
    NotesFixture fx;
    fx.cds.setProviderName("DtsPCaido");
    fx.cds.Edit();
    fx.cds.FieldByName("TEX_NOTA").setAsString("x");
    try {
        fx.cds.Post();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "QryGnNotas: Provider 'DtsPCaido' not found");
    }
    EXPECT_EQ(fx.cds.ChangeCount(), 1);
    EXPECT_EQ(fx.cds.FieldByName("TEX_NOTA").AsString(), "x");
}

TEST(SClientDataSet, EveryFailedApplyIsNamedAfterTheDataset) {
    // a provider whose apply raises something other than the project's own error
    struct Raising : LocalProvider {
        std::function<void()> raise;
        ApplyResult applyUpdates(const QString&, const Packet&, int) override {
            raise();
            return {};
        }
    };
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* message;
    } cases[] = {
        {"own error", [] { throw Error(QStringLiteral("sin conexión")); }, "QryGnNotas: sin conexión"},
        {"standard error", [] { throw std::runtime_error("disk full"); }, "QryGnNotas: disk full"},
        {"logic error", [] { throw std::out_of_range("índice fuera de rango"); },
         "QryGnNotas: índice fuera de rango"},
    };
    for (const Case& c : cases) {
        NotesFixture fx;
        Raising raising;
        raising.setTable("DtsPGnNotas", fx.provider.table("DtsPGnNotas"))
            .setKeyFields("DtsPGnNotas", "NUM_NOTA");
        raising.raise = c.raise;
        fx.cds.Close();
        fx.cds.setRemoteServer(&raising);
        fx.cds.Open();
        fx.cds.Edit();
        fx.cds.FieldByName("TEX_NOTA").setAsString("x");
        try {
            fx.cds.Post();
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": passed on unnamed: " << e.what();
        }
        EXPECT_EQ(fx.cds.ChangeCount(), 1) << c.name;
    }
}

TEST(SClientDataSet, ReconcileThroughTheStandardDialog) {
    struct Case {
        const char* name;
        TReconcileAction choice;
        TDataSetState state;
        int changes;
    } cases[] = {
        {"skip: edit to correct", raSkip, dsEdit, 1},
        {"correct: edit to correct", raCorrect, dsEdit, 1},
        {"cancel: change undone", raCancel, dsBrowse, 0},
    };
    for (const auto& c : cases) {
        NotesFixture fx;
        fx.provider.setValidator("DtsPGnNotas",
                                 [](const Packet&, int) { return QStringLiteral("clave duplicada"); });
        QString shown;
        SClientDataSet::setReconcileErrorDialog([&](ClientDataSet&, const EReconcileError& e, TUpdateKind) {
            shown = e.Message;
            return c.choice;
        });
        fx.cds.Edit();
        fx.cds.FieldByName("TEX_NOTA").setAsString("nueva");
        fx.cds.Post();
        EXPECT_EQ(shown, "clave duplicada") << c.name;
        EXPECT_EQ(fx.cds.State(), c.state) << c.name;
        EXPECT_EQ(fx.cds.ChangeCount(), c.changes) << c.name;
    }
    SClientDataSet::setReconcileErrorDialog(nullptr);
}

TEST(SClientDataSet, VeltraReconcileErrorRaises) {
    NotesFixture fx;
    fx.provider.setValidator("DtsPGnNotas",
                             [](const Packet&, int) { return QStringLiteral("clave duplicada"); });
    fx.cds.OnReconcileError = [&](ClientDataSet& ds, const EReconcileError& e, TUpdateKind k,
                                  TReconcileAction& a) { fx.cds.VeltraReconcileError(ds, e, k, a); };
    fx.cds.Edit();
    fx.cds.FieldByName("TEX_NOTA").setAsString("nueva");
    try {
        fx.cds.Post();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "QryGnNotas: clave duplicada");
    }
    EXPECT_EQ(fx.cds.ChangeCount(), 1);
}

TEST(SClientDataSet, IgnoredAndStoredSetters) {
    SClientDataSet cds;
    cds.SetCompany(7).SetCriteria("A = 1").SetSortCriteria("A").SetSMainTable("GN_NOTAS").setSUser("ADMIN");
    EXPECT_EQ(cds.Company(), 0);
    EXPECT_EQ(cds.Criteria(), "");
    EXPECT_EQ(cds.SortCriteria(), "");
    EXPECT_EQ(cds.SMainTable(), "GN_NOTAS");
    EXPECT_EQ(cds.SUser(), "ADMIN");
    EXPECT_TRUE(cds.AutoApply());
    EXPECT_FALSE(cds.DebugMode());
}

TEST(SDataSource, HasNoControlToColour) {
    NotesFixture fx;
    controls::SDataSource ds(&fx.cds);
    QObject navigator;
    ds.setSNavigator(&navigator);
    EXPECT_EQ(ds.SNavigator(), &navigator);
    EXPECT_EQ(ds.GetDataSource(), nullptr);
    ds.UpdateComponentRequiredColor();
    EXPECT_EQ(ds.DataSet(), &fx.cds);
}
