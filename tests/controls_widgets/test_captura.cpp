// The list of values over the real application server: the list opens empty and then with every
// row (Tag 0) or through the query-by-example dialog (Tag 1, empty when that is cancelled); the
// user searches by the start of a column, picks with Enter or a double click, or cancels; a
// numeric column refuses letters in the search box; titles that do not match the columns are
// reported and the grid keeps the field names.
#include "controls/lov.h"
#include "controls/widgets/captura.h"
#include "controls/widgets/veltra_db_grid.h"
#include "controls/widgets/vp_field.h"
#include "controls/widgets/vs_cmb_codigo.h"
#include "platform/ui/scripted_dialogs.h"
#include "support/appserver_fixture.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

using namespace veltra;
using namespace veltra::controls;
using veltra::test::whenModal;

namespace {

// SetUp gives the shared lookup button a statement, a variable and titles, and a test changes just
// what it is about. Members are destroyed in reverse order, so lupa goes before the connection
// whose raw pointer it was given, and the scoped override goes before the dialogs it refers to.
class ListOfValues : public ::testing::Test {
  protected:
    void SetUp() override {
        QString reason;
        server = test::sharedAppServer(test::ServerDb::SQLite, &reason);
        // Skipping returns from SetUp at once, so no line below runs with a null server.
        if (!server) GTEST_SKIP() << reason.toStdString();
        conn = server->session("SUPERVIS", 1);
        instalarListaDeValores();
        lupa.SetServidor(conn.get());
        lupa.SetSQL(" SELECT COD_CARG, NOM_CARG  FROM BI_CARGO  WHERE (COD_EMPR = 1) ");
        // There are two titles for the two selected columns but a single variable, so a pick
        // yields one value, the code, although the list also shows the name.
        lupa.SetVariables({"COD_CARG"}).SetTitulos({"Código", "Nombre"}).setTitulo(" Lista de Cargos ");
    }
    // Runs LOVText; `act` plays the user once the list is up (and its rows, if any, are in).
    bool lov(std::function<void(TCaptura*)> act, int rows = 12) {
        // The player has to be queued before LOVText, which comes back only once the dialog has
        // closed. Both arguments are captured by value.
        whenModal<TCaptura>([act, rows](TCaptura* d) {
            // This is an EXPECT, so after a 15 second timeout act still runs and can close the
            // dialog instead of leaving the modal loop waiting.
            EXPECT_TRUE(QTest::qWaitFor([&] { return d->DBGrid1->model()->rowCount() == rows; }, 15000))
                << "the list did not show " << rows << " rows";
            act(d);
        });
        return LOVText(lupa);
    }
    test::AppServerFixture* server = nullptr;
    std::unique_ptr<rpc::DCOMConnection> conn;
    TVPField lupa;
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped{dialogs};
};

QString currentCell(TCaptura* d, int column) {
    const int row = d->DBGrid1->tableModel()->currentRow();
    // Trimming keeps any column padding out of the comparisons.
    return d->DBGrid1->model()->index(row, column).data().toString().trimmed();
}

}  // namespace

TEST_F(ListOfValues, SearchByNameAndPickWithEnter) {
    QString title, found, headers;
    bool acceptEnabled = false;
    // What the dialog shows is copied into locals while it is open and compared after it has
    // closed.
    const bool picked = lov([&](TCaptura* d) {
        title = d->windowTitle();
        headers = d->DBGrid1->model()->headerData(0, Qt::Horizontal).toString() + "|" +
                  d->DBGrid1->model()->headerData(1, Qt::Horizontal).toString();
        acceptEnabled = d->BtnAceptar->isEnabled();
        d->CmbCampos->setFocus();
        QTest::keyClick(d->CmbCampos, Qt::Key_Down);  // "Nombre"
        QTest::keyClick(d->CmbCampos, Qt::Key_Tab);
        // Lower-case letters are typed on purpose: "analista" must land on "Analista de Nómina",
        // so the search ignores case.
        QTest::keyClicks(d->edtBusqueda, "analista");
        found = currentCell(d, 1);
        veltra::test::screenshot(d, "tcaptura");
        QTest::keyClick(d->edtBusqueda, Qt::Key_Return);
    });
    EXPECT_TRUE(picked);
    EXPECT_EQ(title, " Lista de Cargos ");
    EXPECT_EQ(headers, "Código|Nombre");
    EXPECT_TRUE(acceptEnabled);
    EXPECT_EQ(found, "Analista de Nómina");
    // The search ran on the name column, yet the value returned is the code, because COD_CARG is
    // the variable asked for.
    EXPECT_EQ(lupa.Valores(), QStringList{"ANANOM"});
    EXPECT_FALSE(Captura().CdsTmp().Active());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ListOfValues, EscapeCancelsAndKeepsTheValues) {
    // A known value is put in first, so that a cancel which emptied or replaced it would show.
    lupa.SetValores({"VENDED"});
    EXPECT_FALSE(lov([](TCaptura* d) { QTest::keyClick(d->DBGrid1, Qt::Key_Escape); }));
    EXPECT_EQ(lupa.Valores(), QStringList{"VENDED"});
}

TEST_F(ListOfValues, ADoubleClickPicksTheRowUnderIt) {
    QString code;
    const bool picked = lov([&](TCaptura* d) {
        QTableView* g = d->DBGrid1;
        const QRect r = g->visualRect(g->model()->index(2, 0));
        // The single click makes the third row current, so its code can be read before the double
        // click closes the dialog.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        code = currentCell(d, 0);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_TRUE(picked);  // the dialog closed with cancel, but the double click picked
    EXPECT_EQ(lupa.Valores(), QStringList{code});
    EXPECT_TRUE(Captura().DobleClick);
}

TEST_F(ListOfValues, LettersAreRefusedForANumericColumn) {
    lupa.SetSQL(" SELECT COD_PROT, NOM_PROT  FROM NM_TPROT  WHERE (COD_EMPR = 1) ");
    // Two variables are requested here, so the pick must return two values in this order, with the
    // code at index 0.
    lupa.SetVariables({"COD_PROT", "NOM_PROT"});
    // The expected row count is read from the table through the same connection and replaces the
    // default of 12 that lov waits for.
    const int rows =
        int(conn->Provider()
                .getRecords("DtsPTemporal", "SELECT COD_PROT FROM NM_TPROT WHERE COD_EMPR = 1", {})
                .rows.size());
    QString afterLetter, afterDigits;
    const bool picked = lov(
        [&](TCaptura* d) {
            QTest::keyClicks(d->edtBusqueda, "a");
            afterLetter = d->edtBusqueda->text();
            // Of "2x" the digit is kept and the letter dropped, so the box ends with "2" and the
            // search stands on that code.
            QTest::keyClicks(d->edtBusqueda, "2x");
            afterDigits = d->edtBusqueda->text();
            d->BtnAceptar->click();
        },
        rows);
    EXPECT_TRUE(picked);
    EXPECT_EQ(afterLetter, "");
    EXPECT_EQ(afterDigits, "2");
    ASSERT_EQ(lupa.Valores().size(), 2);
    EXPECT_EQ(lupa.Valores()[0], "2");
}

TEST_F(ListOfValues, TitlesThatDoNotMatchTheColumnsAreReported) {
    // Three titles against two columns: the mismatch is reported, and column 1 is headed NOM_CARG,
    // not "Nombre".
    lupa.SetTitulos({"Código", "Nombre", "Sobra"});
    QString heading;
    lov([&](TCaptura* d) {
        heading = d->DBGrid1->model()->headerData(1, Qt::Horizontal).toString();
        d->BtnCancelar->click();
    });
    EXPECT_EQ(heading, "NOM_CARG");
    EXPECT_TRUE(dialogs.messages().contains("[Error en TITULOS][Falta definicion de titulos]"));
}

TEST_F(ListOfValues, TagOneAsksFirstAndStaysEmptyWhenThatIsCancelled) {
    lupa.setTag(1);
    QString statementWhenAsked;
    Captura().setQbePresenter([&](qbe::QbeDialogModel&) {
        // The statement is read at the moment the user is asked. Its closing AND 1=0 is never
        // true, so the list opened without rows.
        statementWhenAsked = Captura().CdsTmp().CommandText();
        return false;
    });
    // Both flags start as the opposite of what is expected, so a player that never ran would fail
    // the test.
    bool acceptEnabled = true;
    bool closedByDoubleClick = true;
    EXPECT_FALSE(lov(
        [&](TCaptura* d) {
            // Zero rows already satisfies the wait in lov, so this pause gives rows that arrive
            // late a chance to show up.
            QTest::qWait(50);
            acceptEnabled = d->BtnAceptar->isEnabled();
            QTest::mouseDClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
            closedByDoubleClick = !d->isVisible();
            d->BtnCancelar->click();
        },
        0));
    EXPECT_TRUE(statementWhenAsked.trimmed().endsWith("AND 1=0")) << statementWhenAsked.toStdString();
    EXPECT_FALSE(acceptEnabled);
    EXPECT_FALSE(closedByDoubleClick);
    // Captura() outlives the test, while the presenter holds references to the test's locals, so
    // it is removed here.
    Captura().setQbePresenter(nullptr);
}

TEST_F(ListOfValues, TagOneListsWhatTheQueryAccepted) {
    lupa.setTag(1);
    lupa.SetSQL(" SELECT COD_CARG, NOM_CARG  FROM BI_CARGO ");
    Captura().setQbePresenter([&](qbe::QbeDialogModel& m) {
        // Only the COD_CARG row gets an expression. Returning true accepts the query, and the list
        // must then hold the codes that begin with CON.
        for (auto& r : m.rows())
            if (r.campo == "COD_CARG") r.expresion = "CON%";
        return true;
    });
    const int expected =
        int(conn->Provider()
                .getRecords("DtsPTemporal", "SELECT COD_CARG FROM BI_CARGO WHERE COD_CARG LIKE 'CON%'", {})
                .rows.size());
    // With at least two matches expected, an empty list or a single row cannot pass by accident.
    ASSERT_GT(expected, 1);
    int rows = 0;
    lov(
        [&](TCaptura* d) {
            rows = d->DBGrid1->model()->rowCount();
            d->BtnAceptar->click();
        },
        expected);
    EXPECT_EQ(rows, expected);
    Captura().setQbePresenter(nullptr);
}
