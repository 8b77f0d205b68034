// The query-by-example button and dialog driven with the keyboard and the mouse: a query typed
// into the grid, with a sort entry, reopens the dataset on the real server with the engine's
// statement; the closing questions go through the dialogs; a saved query is created, renamed
// and shown again; the filter page adds the contract joins; a date picked from the TIPO cell is
// written in the dialog's date format.
#include "controls/s_client_dataset.h"
#include "controls/widgets/veltra_date.h"
#include "controls/widgets/vqbe.h"
#include "controls/widgets/vs_cmb_codigo.h"
#include "controls/widgets/vsdb_qbe.h"
#include "platform/data/local_provider.h"
#include "platform/fmt.h"
#include "platform/ui/scripted_dialogs.h"
#include "qbe/operator_codes.h"
#include "support/appserver_fixture.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace veltra;
using namespace veltra::qbe;
using veltra::test::whenModal;

namespace {

// Types text into whatever has the focus, one key at a time (the first key opens the cell editor).
void type(QWidget* fallback, const QString& text) {
    // The focused widget is looked up again for each character, because the key that opens a cell
    // editor also moves the focus into it. Text must be Latin-1, as that is how each key is sent.
    for (QChar c : text) QTest::keyClick(veltra::test::focused(fallback), c.toLatin1());
}

// Fixes the program-wide date format for one test. The settings are saved before the constructor's
// body changes them, and the destructor puts them back even when an ASSERT leaves the test early.
struct FormatGuard {
    fmt::FormatSettings saved = fmt::settings();
    FormatGuard() {
        fmt::FormatSettings s = saved;
        s.shortDateFormat = "dd/mm/yyyy";
        s.dateSeparator = '/';
        fmt::setSettings(s);
    }
    ~FormatGuard() { fmt::setSettings(saved); }
};

// A button over a local dataset of employees with a date column.
struct LocalQbe {
    // The provider's handler captures this and the button works on cds, so the object has to stay
    // where it was built. Provider and dataset come before the host so that they outlive the
    // button.
    data::LocalProvider provider;
    controls::SClientDataSet cds;
    QWidget host;
    TVSDBQbe* button;
    QStringList statements;
    // The owner name also identifies the saved queries, which is why each test passes a name of
    // its own.
    explicit LocalQbe(const QString& owner) {
        // Records each statement that arrives and answers with the three columns and no rows. The
        // tests judge the text of the statement, not its result.
        provider.setHandler("DtsP", [this](const QString& text, const QList<data::ParamValue>&) {
            statements << text;
            data::Packet p;
            p.fields = {{"COD_EMPL", data::FieldType::Float},
                        {"NOM_EMPL", data::FieldType::String, 40},
                        {"FEC_NACI", data::FieldType::DateTime}};
            return p;
        });
        cds.setRemoteServer(&provider).setProviderName("DtsP");
        cds.SetCommandText("SELECT COD_EMPL, NOM_EMPL, FEC_NACI FROM BI_EMPLE");
        button = new TVSDBQbe(&host);
        button->SetDataset(&cds);
        button->setOwnerName(owner).setFormatoFecha("dd/mm/yyyy");
        button->Inicializar(false);
        button->FCodEmpr = "1";
        // Opens the dataset with a condition that no row meets. A later statement without "1=0"
        // therefore has to come from the dialog.
        button->Vquery(" AND 1=0");
        host.show();
    }
};

// Finds the grid row of a field by its name, kept in column 3; the criterion is in column 1 and
// the type in column 2. Callers use the result directly as a row, so campo must be one of the
// dataset's fields.
int rowOf(TVQBE* d, const QString& campo) {
    for (int r = 0; r < d->StringGrid1->rowCount(); ++r)
        if (d->StringGrid1->item(r, 3)->text() == campo) return r;
    return -1;
}

}  // namespace

// The dialog is modal, so what is to be done in it is registered with whenModal before the click
// that opens it, and the checks after the click run once it has closed. The result is checked
// twice, in the statement's text and in the rows the server returns.
TEST(TVQBE, AQueryTypedWithTheKeyboardReopensTheDatasetOnTheServer) {
    QString reason;
    auto* server = test::sharedAppServer(test::ServerDb::SQLite, &reason);
    if (!server) GTEST_SKIP() << reason.toStdString();
    // The connection is declared before the dataset, so it outlives the dataset that uses its
    // provider.
    auto conn = server->session("SUPERVIS", 1);
    controls::SClientDataSet cds;
    cds.setRemoteServer(&conn->Provider()).setProviderName("DtsPTemporal");
    cds.SetCommandText("SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE");
    QWidget host;
    auto* qbeButton = new TVSDBQbe(&host);
    qbeButton->SetDataset(&cds);
    qbeButton->setOwnerName("TFrmQbeKeyboard");
    qbeButton->Inicializar(false);
    qbeButton->FCodEmpr = "1";
    qbeButton->Vquery(" AND 1=0");
    host.show();
    // Starting from no rows proves that those counted later were brought by the dialog's query.
    ASSERT_EQ(cds.RecordCount(), 0);
    int hostClicks = 0;
    qbeButton->OnClick = [&](TVSDBQbe&) { ++hostClicks; };

    whenModal<TVQBE>([](TVQBE* d) {
        type(d->Edit1, "ape");  // the search box has the focus
        // The direction is picked before the sort entry is added, and it shows up as the DESC at
        // the end of the statement.
        d->RdDesc->setFocus();
        QTest::keyClick(d->RdDesc, Qt::Key_Space);
        d->BtnOrdenar->setFocus();
        QTest::keyClick(d->BtnOrdenar, Qt::Key_Space);
        EXPECT_EQ(d->ListBoxO->count(), 1);
        d->Edit1->setFocus();
        d->Edit1->clear();
        // The search moves the grid to the NOM_EMPL row, and Tab then takes the focus to the grid,
        // so "%a%" lands in that field's criterion.
        type(d->Edit1, "nom");
        QTest::keyClick(d->Edit1, Qt::Key_Tab);
        type(d->StringGrid1, "%a%");
        veltra::test::screenshot(d, "tvqbe_general");
        // Return goes to whatever has the focus, which can be the open cell editor. This one key
        // has to both keep the typed criterion and close the dialog with its query.
        QTest::keyClick(veltra::test::focused(d), Qt::Key_Return);
    });
    QTest::mouseClick(qbeButton, Qt::LeftButton);
    EXPECT_EQ(hostClicks, 1);
    const QString text = cds.CommandText();
    EXPECT_TRUE(text.contains("WHERE COD_EMPR = 1")) << text.toStdString();
    // the typed value travels bound, never inside the statement
    EXPECT_TRUE(text.contains("(UPPER(BI_EMPLE.NOM_EMPL) like UPPER(:QBE1))")) << text.toStdString();
    // An ASSERT, because the next line reads the parameter and has no meaning without it.
    ASSERT_NE(cds.GetParams().FindParam("QBE1"), nullptr);
    EXPECT_EQ(cds.GetParams().ParamByName("QBE1").Value().toString(), "%a%");
    EXPECT_TRUE(text.trimmed().endsWith("order by BI_EMPLE.APE_EMPL DESC")) << text.toStdString();
    // Counts the same employees with a statement written by hand, company 1 and a name containing
    // an "a" in either case, so the expected number does not depend on the query engine.
    const int expected = conn->Provider()
                             .getRecords("DtsPTemporal",
                                         "SELECT COUNT(*) AS N FROM BI_EMPLE WHERE COD_EMPR = 1 AND "
                                         "UPPER(NOM_EMPL) LIKE '%A%'",
                                         {})
                             .rows[0][0]
                             .toInt();
    // Without this check an empty table would let the comparison pass as 0 equal to 0.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(cds.RecordCount(), expected);
    QString previous;
    // Descending order means that no surname is greater than the one before it. Equal surnames are
    // allowed, and the first row has nothing to be compared with.
    for (cds.First(); !cds.Eof(); cds.Next()) {
        const QString ape = cds.FieldByName("APE_EMPL").AsString();
        if (!previous.isEmpty()) {
            EXPECT_LE(ape, previous);
        }
        previous = ape;
    }
    // the criterion is kept for the next click
    QString kept;
    // Opens the dialog a second time only to read the cell, and leaves with Escape so that no new
    // query runs.
    whenModal<TVQBE>([&](TVQBE* d) {
        kept = d->StringGrid1->item(rowOf(d, "NOM_EMPL"), 1)->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    qbeButton->Click();
    EXPECT_EQ(kept, "%a%");
}

TEST(TVQBE, TheClosingQuestionsKeepTheDialogOpenUntilAnswered) {
    LocalQbe q("TFrmQbeClosing");
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(dialogs);
    // Answers are used in the order queued: the No keeps the dialog open after the first click and
    // the Yes lets the second one close it.
    dialogs.answer(ui::mrNo).answer(ui::mrYes);
    bool openAfterNo = false;
    whenModal<TVQBE>([&](TVQBE* d) {
        d->BtnAceptar->click();
        openAfterNo = d->isVisible();
        d->BtnAceptar->click();
    });
    q.button->Click();
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(dialogs.messages(),
              QStringList({"Consulta Todos los Registros ?", "Consulta Todos los Registros ?"}));
    ASSERT_FALSE(q.statements.isEmpty());
    EXPECT_FALSE(q.statements.last().contains("1=0"));

    dialogs.clear();
    // With the restriction on, an empty query is not a question any more but a plain message. No
    // answer is queued for it, and the dialog stays open until Escape.
    q.button->setRestingir(true);
    bool openAfterRestriction = false;
    whenModal<TVQBE>([&](TVQBE* d) {
        QTest::keyClick(d->Edit1, Qt::Key_Return);
        openAfterRestriction = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    q.button->Click();
    EXPECT_TRUE(openAfterRestriction);
    EXPECT_EQ(dialogs.messages(), QStringList{"Query Restringido a Filtrar Siempre"});
}

// A criterion that would break out of its parentheses is refused with the cell named, and the
// dialog stays open with what was typed; the statement never reaches the dataset.
TEST(TVQBE, ARefusedCriterionKeepsTheDialogOpenWithItsMessage) {
    FormatGuard format;
    LocalQbe q("TFrmQbeRefused");
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(dialogs);
    // Counted after the constructor, which has already run the opening statement, so any increase
    // would come from the dialog.
    const int before = int(q.statements.size());
    bool openAfterRefusal = false;
    QString kept;
    whenModal<TVQBE>([&](TVQBE* d) {
        d->StringGrid1->setCurrentCell(rowOf(d, "COD_EMPL"), 1);
        // The text is set directly in the cell, and Return in the search box then accepts the
        // dialog as the button would.
        d->StringGrid1->item(rowOf(d, "COD_EMPL"), 1)->setText("= 5) OR (1=1");
        QTest::keyClick(d->Edit1, Qt::Key_Return);
        openAfterRefusal = d->isVisible();
        kept = d->StringGrid1->item(rowOf(d, "COD_EMPL"), 1)->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    q.button->Click();
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(kept, "= 5) OR (1=1");
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Only the start and the end of the message are compared, which leaves out the field's name in
    // between.
    EXPECT_TRUE(
        dialogs.messages()[0].startsWith(QString::fromUtf8("El criterio \"= 5) OR (1=1\" del campo \"")))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].endsWith(QString::fromUtf8("\" no es válido")));
    EXPECT_EQ(int(q.statements.size()), before);
}

// Follows one saved query from the grid to its file and back: the criterion is typed, saved as
// SQL001, renamed in the list, cleared from the grid and brought back with a click.
TEST(TVQBE, ASavedQueryIsCreatedRenamedAndShownAgain) {
    LocalQbe q("TFrmQbeSaved");
    QString shownAgain, renamedTo;
    whenModal<TVQBE>([&](TVQBE* d) {
        type(d->Edit1, "nom");
        QTest::keyClick(d->Edit1, Qt::Key_Tab);
        type(d->StringGrid1, "JUAN%");
        d->BtnNueva->click();
        ASSERT_EQ(d->LstVwConsulta->count(), 1);
        EXPECT_EQ(d->LstVwConsulta->item(0)->text(), "SQL001");
        d->LstVwConsulta->setFocus();
        d->LstVwConsulta->setCurrentRow(0);
        QTest::keyClick(d->LstVwConsulta, Qt::Key_F2);
        QWidget* editor = veltra::test::focused(d->LstVwConsulta);
        // Selects the whole old name, so that typing replaces it and does not add to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        type(editor, "Juanes");
        QTest::keyClick(veltra::test::focused(d), Qt::Key_Return);
        // Lets the event loop run for a moment, so that work queued by the rename is done before
        // the list is read.
        QTest::qWait(20);
        renamedTo = d->LstVwConsulta->item(0)->text();
        // The grid is emptied first; otherwise the "JUAN%" read after the click could be the one
        // typed earlier.
        d->BtnLimpiar->click();
        EXPECT_EQ(d->StringGrid1->item(rowOf(d, "NOM_EMPL"), 1)->text(), "");
        const QRect r = d->LstVwConsulta->visualItemRect(d->LstVwConsulta->item(0));
        // visualItemRect gives viewport coordinates, so the click has to be sent to the viewport
        // and not to the list itself.
        QTest::mouseClick(d->LstVwConsulta->viewport(), Qt::LeftButton, {}, r.center());
        shownAgain = d->StringGrid1->item(rowOf(d, "NOM_EMPL"), 1)->text();
        d->BtnCancelar->click();
    });
    q.button->Click();
    EXPECT_EQ(renamedTo, "Juanes");
    EXPECT_EQ(shownAgain, "JUAN%");
    // Built with the same owner name as the button, so it looks at the same files. Renaming must
    // leave one file, under the new name, and none under the old.
    SavedQueries files("TFrmQbeSaved");
    EXPECT_TRUE(QFile::exists(files.fileOf("Juanes")));
    EXPECT_FALSE(QFile::exists(files.fileOf("SQL001")));
}

TEST(TVQBE, TheFilterPageJoinsTheContracts) {
    LocalQbe q("TFrmQbeFiltros");
    // Set before the dialog opens, as it decides whether the second page is offered at all.
    q.button->setPermiteFiltro(true);
    bool pageShown = false;
    whenModal<TVQBE>([&](TVQBE* d) {
        pageShown = d->PageControl->isTabVisible(1);
        d->PageControl->setCurrentIndex(1);
        d->ChkIndicador[0]->click();  // "Activos"
        d->CBAdicContr->click();
        // The contract's grid needs its checkbox clicked first. The row chosen here is the index
        // under which the value is kept afterwards, contrato[1].
        d->SGAdicContr->setCurrentCell(1, 1);  // "Centro de Costo"
        type(d->SGAdicContr, "3");
        veltra::test::screenshot(d, "tvqbe_consultas");
        d->BtnAceptar2->click();
    });
    q.button->Click();
    EXPECT_TRUE(pageShown);
    ASSERT_FALSE(q.statements.isEmpty());
    const QString s = q.statements.last();
    // The typed value 3 travels as the parameter QBF1, while the indicator's fixed code "A" is
    // written into the statement's list.
    EXPECT_TRUE(s.contains("(NM_CONTR.COD_CCOS=:QBF1)")) << s.toStdString();
    EXPECT_TRUE(s.contains("NM_CONTR.IND_ACTI in ('A')")) << s.toStdString();
    EXPECT_EQ(q.button->filters().contrato[1], "3");
    EXPECT_EQ(q.button->filters().valorIndicador, "A");
}

// The program-wide format is dd/mm/yyyy and the dialog's is yyyy/mm/dd, so the two cannot be
// confused: the date would read 17/05/1990 in the first and must read 1990/05/17.
TEST(TVQBE, ADatePickedFromTheTypeCellIsWrittenInTheDialogsFormat) {
    FormatGuard g;
    LocalQbe q("TFrmQbeFecha");
    q.button->setFormatoFecha("yyyy/mm/dd");
    QString placeholder, written;
    whenModal<TVQBE>([&](TVQBE* d) {
        const int row = rowOf(d, "FEC_NACI");
        placeholder = d->StringGrid1->item(row, 1)->text();
        // The calendar opens on top of the dialog, so its own action is registered from inside the
        // dialog's, before the double click that shows it.
        whenModal<controls::TVeltraDate>([](controls::TVeltraDate* cal) {
            cal->MnthClndrVeltra->setSelectedDate(QDate(1990, 5, 17));
            QTest::keyClick(cal->MnthClndrVeltra, Qt::Key_Return);
        });
        const QRect r = d->StringGrid1->visualItemRect(d->StringGrid1->item(row, 2));
        // The double click falls on the type cell, column 2, but the date is written in the
        // criterion cell beside it, column 1.
        QTest::mouseDClick(d->StringGrid1->viewport(), Qt::LeftButton, {}, r.center());
        written = d->StringGrid1->item(row, 1)->text();
        d->BtnCancelar->click();
    });
    q.button->Click();
    EXPECT_EQ(placeholder, "yyyy/mm/dd");
    EXPECT_EQ(written, "1990/05/17");
}

TEST(TVQBE, TheOperatorComboAndMenuInsertTheirCodes) {
    LocalQbe q("TFrmQbeOperadores");
    QString fromCombo, fromMenu;
    whenModal<TVQBE>([&](TVQBE* d) {
        const int row = rowOf(d, "COD_EMPL");
        // The codes go into the current cell, so it has to be chosen before either list is used.
        d->StringGrid1->setCurrentCell(row, 1);
        d->VsCmbCodigo1->setCurrentIndex(8);
        // Changing the index from code does not emit activated, so the signal is sent as a user's
        // choice would send it.
        emit d->VsCmbCodigo1->activated(8);
        fromCombo = d->StringGrid1->item(row, 1)->text();
        d->StringGrid1->setFocus();
        // The menu adds to what the cell already holds: "IN ( ) " followed by " and " gives "IN (
        // )  and ", with two blanks in the middle.
        d->PppMnExpresiones->actions()[13]->trigger();  // " and "
        fromMenu = d->StringGrid1->item(row, 1)->text();
        d->BtnCancelar->click();
    });
    q.button->Click();
    EXPECT_EQ(fromCombo, "IN ( ) ");
    EXPECT_EQ(fromMenu, "IN ( )  and ");
}

// The operator lists show the pattern and the meaning in columns, not padded with blanks that a
// proportional font leaves ragged; the combo's meanings all start at the same place.
TEST(TVQBE, TheOperatorListsAreNotPaddedWithBlanks) {
    // Checks the lists in two ways: no entry's text contains three blanks in a row, and the
    // meanings line up when the popup is really drawn.
    LocalQbe q("TFrmQbeOperadoresTexto");
    QStringList padded;
    QList<int> starts;
    whenModal<TVQBE>([&](TVQBE* d) {
        for (int n = 0; n < d->VsCmbCodigo1->count(); ++n)
            if (d->VsCmbCodigo1->itemText(n).contains("   ")) padded << d->VsCmbCodigo1->itemText(n);
        for (QAction* a : d->PppMnExpresiones->actions())
            if (a->text().contains("   ")) padded << a->text();
        d->VsCmbCodigo1->showPopup();
        QAbstractItemView* list = d->VsCmbCodigo1->view();
        // The popup may take a moment to appear, and grabbing it earlier would give an image
        // without the rows. If it never shows, the lambda returns here and starts stays empty.
        QTRY_VERIFY(list->isVisible());
        // where each row's meaning is drawn: its first dark pixel past the pattern column
        const QImage img = list->viewport()->grab().toImage();
        // Three rows stand for the list; one sharing a column must give the same start for each of
        // them.
        for (int n : {0, 8, 10}) {
            const QRect r = list->visualRect(list->model()->index(n, 0));
            // The search begins past the pattern of operator 10 plus two blanks, measured in the
            // list's own font, so that the letters of the pattern are not taken for the meaning.
            const int fromX =
                r.left() + list->fontMetrics().horizontalAdvance(veltra::qbe::qbeOperator(10).pattern + "  ");
            int x = fromX;
            auto dark = [&](int px) {
                // A pixel counts as text when its grey value is below 128 on the scale of 0 to
                // 255, that is, darker than the middle.
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if (qGray(img.pixel(px, y)) < 128) return true;
                return false;
            };
            while (x < r.right() && !dark(x)) ++x;
            // When a row has no dark pixel, x stops at the row's right edge, so a missing meaning
            // also shows up as a different start.
            starts << x;
        }
        veltra::test::screenshot(list->window(), "tvqbe_operadores");
        d->VsCmbCodigo1->hidePopup();
        d->BtnCancelar->click();
    });
    q.button->Click();
    EXPECT_TRUE(padded.isEmpty()) << padded.join(" | ").toStdString();
    // Guards the indexing below, and fails when the dialog's action ended before measuring all
    // three rows.
    ASSERT_EQ(starts.size(), 3);
    // One pixel of difference is allowed, because letters do not all begin at the very edge of
    // their cell.
    EXPECT_LE(std::abs(starts[0] - starts[1]), 1) << starts[0] << " " << starts[1];
    EXPECT_LE(std::abs(starts[0] - starts[2]), 1) << starts[0] << " " << starts[2];
}
