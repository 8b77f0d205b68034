/*
 * Checks how the pending changes of a client dataset reach its provider and what remains of them
 * when the provider accepts, refuses or fails. Apart from the test with nothing pending, each one
 * logs an update, a delete and an insert through changeThree, then calls ApplyUpdates. A validator
 * refuses a record by returning a text, which arrives in OnReconcileError, and the action set
 * there decides whether the change stays in the log. The argument of ApplyUpdates is the number of
 * errors allowed: -1 sets no limit, 0 gives up everything at the first. Validators and handlers
 * must be in place before that call.
 */
#include "dataset_fixture.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::data;
using namespace veltra::data::test;

namespace {

// Refuses any change that touches the employee with the given code.
LocalProvider::Validator refuse(int cod) {
    return [cod](const Packet& delta, int row) {
        const int col = delta.fieldIndex("COD_EMPL");
        Variant v = delta.rows[row][col];
        // An update takes two delta rows, the old values and then the new ones, where untouched
        // fields are unassigned. Renaming employee 3 leaves COD_EMPL unassigned in the second row,
        // so the code is taken from the row before.
        if (v.isUnassigned() && row > 0) v = delta.rows[row - 1][col];
        return v.toInt() == cod ? QStringLiteral("violación de clave %1").arg(cod) : QString();
    };
}

// Leaves three entries in the log: employee 3 renamed, 4 deleted and 6 added. Each Post is needed
// to move its edit into the log.
void changeThree(ClientDataSet& c) {
    c.Locate("COD_EMPL", 3);
    c.Edit();
    c.FieldByName("NOM_EMPL").setAsString("Cambiado");
    c.Post();
    c.Locate("COD_EMPL", 4);
    c.Delete();
    c.Append();
    c.FieldByName("COD_EMPL").setAsInteger(6);
    c.FieldByName("NOM_EMPL").setAsString("Nuevo");
    c.Post();
}

}  // namespace

TEST(ApplyUpdates, SendsTheDeltaAndMergesWhatWasApplied) {
    EmployeeFixture fx;
    changeThree(fx.cds);
    EXPECT_EQ(fx.cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(fx.cds.ChangeCount(), 0);
    EXPECT_EQ(fx.provider.applyCalls(), 1);
    // A second dataset reads the provider's table anew, so the names prove what was stored there
    // and not just what the first dataset shows.
    ClientDataSet fresh;
    fresh.setRemoteServer(&fx.provider).setProviderName("DtsPEmpl");
    fresh.Open();
    EXPECT_EQ(column(fresh, "NOM_EMPL"), QStringList({"Cambiado", "Álvarez", "pérez", "<null>", "Nuevo"}));
}

TEST(ApplyUpdates, NothingPendingSendsNothing) {
    EmployeeFixture fx;
    EXPECT_EQ(fx.cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(fx.provider.applyCalls(), 0);
}

// Only the update of employee 3 is refused; the delete and the insert go through in every case.
// Merge and skip show the same names and differ in the log: merge empties it, skip leaves one
// change.
TEST(ApplyUpdates, ReconcileActions) {
    struct Case {
        const char* name;
        TReconcileAction action;
        int changesLeft;
        QStringList names;  // after the apply
    } cases[] = {
        {"skip keeps the change", raSkip, 1, {"Cambiado", "Álvarez", "pérez", "<null>", "Nuevo"}},
        {"abort keeps the change", raAbort, 1, {"Cambiado", "Álvarez", "pérez", "<null>", "Nuevo"}},
        {"merge takes it as applied", raMerge, 0, {"Cambiado", "Álvarez", "pérez", "<null>", "Nuevo"}},
        {"cancel undoes it", raCancel, 0, {"Pérez", "Álvarez", "pérez", "<null>", "Nuevo"}},
        {"refresh undoes it", raRefresh, 0, {"Pérez", "Álvarez", "pérez", "<null>", "Nuevo"}},
    };
    for (const auto& c : cases) {
        EmployeeFixture fx;
        fx.provider.setValidator("DtsPEmpl", refuse(3));
        changeThree(fx.cds);
        QStringList seen;
        fx.cds.OnReconcileError = [&](ClientDataSet& ds, const EReconcileError& e, TUpdateKind kind,
                                      TReconcileAction& action) {
            // The text joins the message, the update kind (0 is a modification) and the code of
            // the current record. "violación de clave 3 0 3" thus also proves that the dataset
            // stands on the refused record during the call.
            seen << QStringLiteral("%1 %2 %3")
                        .arg(e.Message)
                        .arg(int(kind))
                        .arg(ds.FieldByName("COD_EMPL").AsInteger());
            action = c.action;
        };
        EXPECT_EQ(fx.cds.ApplyUpdates(-1), 1) << c.name;
        EXPECT_EQ(seen, QStringList({"violación de clave 3 0 3"})) << c.name;
        EXPECT_EQ(fx.cds.ChangeCount(), c.changesLeft) << c.name;
        EXPECT_EQ(column(fx.cds, "NOM_EMPL"), c.names) << c.name;
    }
}

TEST(ApplyUpdates, CorrectSendsTheCorrectedRecordNextTime) {
    EmployeeFixture fx;
    // Refuses by name and not by code, so the same employee passes once the name has been
    // corrected.
    fx.provider.setValidator("DtsPEmpl", [](const Packet& d, int row) {
        const Variant v = d.rows[row][d.fieldIndex("NOM_EMPL")];
        return v.isString() && v.toString() == "Cambiado" ? QStringLiteral("nombre no permitido") : QString();
    });
    changeThree(fx.cds);
    fx.cds.OnReconcileError = [](ClientDataSet& ds, const EReconcileError&, TUpdateKind,
                                 TReconcileAction& action) {
        ds.Edit();
        ds.FieldByName("NOM_EMPL").setAsString("Corregido");
        action = raCorrect;
    };
    EXPECT_EQ(fx.cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(fx.cds.ChangeCount(), 1);
    // Posts an edit still open from the handler, so the corrected name is in the log before the
    // second attempt.
    fx.cds.CheckBrowseMode();
    EXPECT_EQ(fx.cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(fx.provider.table("DtsPEmpl").rows[0][1].toString(), "Corregido");
}

TEST(ApplyUpdates, OverTheErrorLimitNothingIsApplied) {
    EmployeeFixture fx;
    fx.provider.setValidator("DtsPEmpl", refuse(4));
    changeThree(fx.cds);
    int calls = 0;
    fx.cds.OnReconcileError = [&](ClientDataSet&, const EReconcileError&, TUpdateKind kind,
                                  TReconcileAction&) {
        ++calls;
        EXPECT_EQ(kind, ukDelete);
    };
    // With no errors allowed, the refused delete also undoes the accepted update and insert: the
    // provider keeps its 5 rows and "Pérez".
    EXPECT_EQ(fx.cds.ApplyUpdates(0), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fx.cds.ChangeCount(), 3);  // the provider rolled everything back
    EXPECT_EQ(fx.provider.table("DtsPEmpl").rows.size(), 5);
    EXPECT_EQ(fx.provider.table("DtsPEmpl").rows[0][1].toString(), "Pérez");
}

TEST(ApplyUpdates, ProviderFailureRaisesAndKeepsTheLog) {
    EmployeeFixture fx;
    changeThree(fx.cds);
    // Renamed only after the changes are made, so opening works and just the apply fails.
    fx.cds.setProviderName("DtsPNoHay");
    try {
        fx.cds.ApplyUpdates(-1);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Provider 'DtsPNoHay' not found");
    }
    EXPECT_EQ(fx.cds.ChangeCount(), 3);
}

TEST(ApplyUpdates, ChangedByAnotherUser) {
    EmployeeFixture fx;
    changeThree(fx.cds);
    // Works on a copy of the table, which takes effect through setTable. The update then finds no
    // record to change, while the other two changes are applied, leaving one pending.
    Packet t = fx.provider.table("DtsPEmpl");
    t.rows.removeAt(0);  // someone removed employee 3 meanwhile
    fx.provider.setTable("DtsPEmpl", t);
    QString message;
    fx.cds.OnReconcileError = [&](ClientDataSet&, const EReconcileError& e, TUpdateKind, TReconcileAction&) {
        message = e.Message;
    };
    EXPECT_EQ(fx.cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(message, "Record not found or changed by another user");
    EXPECT_EQ(fx.cds.ChangeCount(), 1);
}
