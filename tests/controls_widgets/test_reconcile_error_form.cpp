// The standard reconcile-error dialog: a record the provider refuses after a post reaches the
// user with the provider's message and the record's modified and original values; the choice
// made decides what happens to the change (cancelled, corrected and kept for the next apply, or
// left pending when the dialog is cancelled).
#include "controls/s_client_dataset.h"
#include "controls/widgets/reconcile_error_form.h"
#include "platform/data/local_provider.h"
#include "platform/error.h"
#include "support/appserver_fixture.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

using namespace veltra;
using namespace veltra::controls;
using veltra::test::whenModal;

namespace {

struct Notas {
    data::LocalProvider provider;
    SClientDataSet cds;
    Notas() {
        data::Packet p;
        p.fields = {{"RMT_NOTA", data::FieldType::Integer, 0, true, false},
                    {"TEM_NOTA", data::FieldType::String, 50},
                    {"PRI_ALER", data::FieldType::FixedChar, 1}};
        p.rows = {{1, "Revisar contrato", "1"}, {2, "Vacaciones", "2"}};
        provider.setTable("DtsPGnNotas", p).setKeyFields("DtsPGnNotas", "RMT_NOTA");
        // the database refuses a priority outside 0..2, as its CHECK constraint does
        provider.setValidator("DtsPGnNotas", [](const data::Packet& delta, int row) {
            const QString pri = delta.rows[row][2].toString();
            return pri.isEmpty() || QString("012").contains(pri)
                       ? QString()
                       : QString("CHECK constraint failed: PRI_ALER");
        });
        cds.setName("QryGnNotas").setRemoteServer(&provider).setProviderName("DtsPGnNotas");
        cds.SetCommandText("SELECT RMT_NOTA, TEM_NOTA, PRI_ALER FROM GN_NOTAS");
        cds.Open();
        instalarDialogoConciliacion();
    }
    ~Notas() { SClientDataSet::setReconcileErrorDialog(nullptr); }
    void changePriority(const QString& p) {
        cds.First();
        cds.Edit();
        cds.FieldByName("PRI_ALER").setAsString(p);
        cds.Post();
    }
};

QString cell(TReconcileErrorForm* f, const QString& field, int column) {
    for (int r = 0; r < f->UpdateGrid->rowCount(); ++r)
        if (f->UpdateGrid->item(r, 0)->text() == field) return f->UpdateGrid->item(r, column)->text();
    return "?";
}

}  // namespace

TEST(TReconcileErrorForm, ARefusedRecordIsShownAndItsChangeCancelled) {
    Notas n;
    QString caption, message, detail, modified, original, untouched;
    bool detailHidden = false;
    whenModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
        caption = f->windowTitle();
        message = f->LblMensaje->text();
        detailHidden = !f->LblDetalle->isVisible();
        f->BtnDetalle->click();
        detail = f->LblDetalle->isVisible() ? f->LblDetalle->text() : QString();
        modified = cell(f, "PRI_ALER", 1);
        original = cell(f, "PRI_ALER", 3);
        untouched = cell(f, "TEM_NOTA", 1);
        veltra::test::screenshot(f, "treconcileerrorform");
        f->RdAcciones[4]->click();  // cancel the change
        QTest::keyClick(f->BtnAceptar, Qt::Key_Return);
    });
    n.changePriority("9");
    EXPECT_EQ(caption, "Error de actualización - Modificar");
    // the database's refusal in the user's words; its own text only under the details
    EXPECT_EQ(message, "El valor del campo \"PRI_ALER\" no es válido.");
    EXPECT_TRUE(detailHidden);
    EXPECT_EQ(detail, "CHECK constraint failed: PRI_ALER");
    EXPECT_EQ(modified, "9");
    EXPECT_EQ(original, "1");
    EXPECT_EQ(untouched, "<Sin cambios>");
    EXPECT_EQ(n.cds.ChangeCount(), 0);
    EXPECT_EQ(n.cds.FieldByName("PRI_ALER").AsString(), "1");
}

TEST(TReconcileErrorForm, ACorrectedValueStaysForTheNextApply) {
    Notas n;
    whenModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
        for (int r = 0; r < f->UpdateGrid->rowCount(); ++r)
            if (f->UpdateGrid->item(r, 0)->text() == "PRI_ALER") f->UpdateGrid->item(r, 1)->setText("0");
        EXPECT_TRUE(f->RdAcciones[3]->isChecked());  // typing a correction chooses to correct
        f->BtnAceptar->click();
    });
    n.changePriority("7");
    EXPECT_EQ(n.cds.State(), data::dsEdit);  // the record is open for the user to go on
    EXPECT_EQ(n.cds.FieldByName("PRI_ALER").AsString(), "0");
    n.cds.Post();
    EXPECT_EQ(n.cds.ChangeCount(), 0);
    EXPECT_EQ(n.provider.table("DtsPGnNotas").rows[0][2].toString(), "0");
}

TEST(TReconcileErrorForm, CancellingTheDialogLeavesTheChangePending) {
    Notas n;
    whenModal<TReconcileErrorForm>([](TReconcileErrorForm* f) { QTest::keyClick(f, Qt::Key_Escape); });
    n.changePriority("5");
    EXPECT_EQ(n.cds.ChangeCount(), 1);
    EXPECT_EQ(n.provider.table("DtsPGnNotas").rows[0][2].toString(), "1");
}

namespace {
class ReconcileOnServer : public test::WireTest {};
}  // namespace

// The same refusal from the real server: the notes provider writes GN_NOTAS, whose CHECK on
// PRI_ALER refuses a priority of 9; the dialog shows the database's message and a correction is
// applied on the next post.
TEST_P(ReconcileOnServer, TheDatabasesRefusalIsShownAndCorrected) {
    auto conn = server->session("SUPERVIS", 1);
    SClientDataSet notas;
    notas.setName("QryGnNotas").setRemoteServer(&conn->Provider()).setProviderName("DtsPGnNotas");
    const QString forma = GetParam() == test::ServerDb::SQLite ? "TFrmReconcileSq" : "TFrmReconcilePg";
    notas.SetCommandText("SELECT FOR_NOTA, RMT_NOTA, TEM_NOTA, PRI_ALER FROM GN_NOTAS WHERE FOR_NOTA = '" +
                         forma + "'");
    notas.Open();
    instalarDialogoConciliacion();
    QString message;
    whenModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
        message = f->LblMensaje->text();
        for (int r = 0; r < f->UpdateGrid->rowCount(); ++r)
            if (f->UpdateGrid->item(r, 0)->text() == "PRI_ALER") f->UpdateGrid->item(r, 1)->setText("2");
        f->BtnAceptar->click();
    });
    notas.Append();
    notas.FieldByName("FOR_NOTA").setAsString(forma);
    notas.FieldByName("RMT_NOTA").setAsInteger(1);
    notas.FieldByName("TEM_NOTA").setAsString("Revisar contrato");
    notas.FieldByName("PRI_ALER").setAsString("9");
    notas.Post();
    SClientDataSet::setReconcileErrorDialog(nullptr);
    EXPECT_EQ(message, "El valor del campo \"PRI_ALER\" no es válido.")
        << "the database's own text reached the user";
    EXPECT_TRUE(message.contains("PRI_ALER", Qt::CaseInsensitive) ||
                message.contains("check", Qt::CaseInsensitive))
        << message.toStdString();
    ASSERT_EQ(notas.State(), data::dsEdit);
    notas.Post();
    EXPECT_EQ(notas.ChangeCount(), 0);
    const data::Packet saved = conn->Provider().getRecords(
        "DtsPTemporal", "SELECT PRI_ALER FROM GN_NOTAS WHERE FOR_NOTA = '" + forma + "'", {});
    ASSERT_EQ(saved.rows.size(), 1);
    EXPECT_EQ(saved.rows[0][0].toString(), "2");
}

INSTANTIATE_TEST_SUITE_P(Databases, ReconcileOnServer,
                         ::testing::Values(test::ServerDb::SQLite, test::ServerDb::PostgreSQL),
                         test::serverDbName);
