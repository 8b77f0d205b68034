// The form's small dialogs: the option dialog built in code, the linked libraries, the about box
// with the session's data, the document flags, the mail dialog's subject check, and the base's
// helpers on control trees and page controls.
#include "form_fixture.h"

#include "forms/widgets/dlg_acerca_de.h"
#include "forms/widgets/dlg_depend_info.h"
#include "forms/widgets/dlg_digi_flags.h"
#include "forms/widgets/frm_cli_ancestro.h"
#include "modules/vnmvadar/widgets/frm_nm_tx_mai.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace veltra::test {
namespace {

TEST(InputOptionSelect, AnswersTheChosenOptionOrMinusOne) {
    // Starts at -2, a value that is neither an option index nor the -1 of a cancel. The handler is
    // registered first because InputOptionSelect returns only once its dialog has closed, so every
    // check on the open dialog has to run inside the handler.
    int elegido = -2;
    alAbrirModal([](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("dlgInputSelect"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Fuente"));
        auto* grupo = w->findChild<QGroupBox*>(QStringLiteral("rdgTipSele"));
        ASSERT_TRUE(grupo);
        EXPECT_EQ(grupo->title(), QStringLiteral("Seleccione una opción"));
        const auto radios = grupo->findChildren<QRadioButton*>();
        ASSERT_EQ(radios.size(), 2);
        // The last argument of the call below, 1, is a zero-based default, so the second option
        // comes up checked.
        EXPECT_TRUE(radios[1]->isChecked());
        captura(w, QStringLiteral("dlg_input_select"));
        // Space checks the focused radio button and Qt's exclusive grouping unchecks the other.
        // The answer therefore moves from the default 1 to 0, which proves that the choice is
        // returned and not the default.
        radios[0]->setFocus();
        QTest::keyClick(radios[0], Qt::Key_Space);
        w->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // The blanks around the title are deliberate: the handler expects "Fuente" without them.
    elegido = forms::TFrmCliAncestro::InputOptionSelect(
        QStringLiteral(" Fuente "), {QStringLiteral(" Prenómina"), QStringLiteral("Acumulados ")}, 1);
    EXPECT_EQ(elegido, 0);
    // A default beyond the last item selects nothing; cancelling answers -1.
    bool ninguno = false;
    // ninguno turns true only inside the handler, so a dialog that never opened fails the check
    // below, just as a checked option would.
    alAbrirModal([&ninguno](QWidget* w) {
        ninguno = true;
        for (auto* r : w->findChildren<QRadioButton*>()) ninguno = ninguno && !r->isChecked();
        w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    EXPECT_EQ(forms::TFrmCliAncestro::InputOptionSelect(QStringLiteral("Fuente"), {QStringLiteral("A")}, 5),
              -1);
    EXPECT_TRUE(ninguno);
}

TEST(SmallDialogs, AboutLinkedLibrariesAndFlagsShowTheirData) {
    // The fields are filled by position, so their order matters: the second string ends up in
    // LblPrograma and the third in LblVersionServidor.
    forms::DatosAcercaDe d{
        QStringLiteral("Virevevo de Zevez"), QStringLiteral("VNmVadar"), QStringLiteral("3.2.0"),
        QStringLiteral("15/03/2024"),        QStringLiteral("1.0"),      QStringLiteral("14/03/2024")};
    forms::DlgAcercaDe acerca(d);
    acerca.show();
    EXPECT_EQ(acerca.findChild<QLabel*>(QStringLiteral("LblPrograma"))->text(), QStringLiteral("VNmVadar"));
    EXPECT_EQ(acerca.findChild<QLabel*>(QStringLiteral("LblVersionServidor"))->text(),
              QStringLiteral("3.2.0"));
    captura(&acerca, QStringLiteral("dlg_acerca_de"));

    forms::DlgDependInfo libs;
    libs.show();
    auto* grid = libs.findChild<QTableWidget*>(QStringLiteral("GrdLibrerias"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Qt"));
    // qVersion() gives the version of the Qt library loaded at run time, which can differ from the
    // one the program was compiled against.
    EXPECT_EQ(grid->item(0, 1)->text(), QString::fromLatin1(qVersion()));
    captura(&libs, QStringLiteral("dlg_librerias_vinculadas"));

    // Even with nullptr as second argument each flag gets a row, in list order: two names make two
    // rows, with DESPRENDIBLE in row 1.
    forms::DlgDigiFlags flags({QStringLiteral("PDF_MARCA"), QStringLiteral("DESPRENDIBLE")}, nullptr,
                              QStringLiteral("VNmVadar"));
    flags.show();
    auto* tabla = flags.findChild<QTableWidget*>(QStringLiteral("GrdFlags"));
    ASSERT_EQ(tabla->rowCount(), 2);
    EXPECT_EQ(tabla->item(1, 0)->text(), QStringLiteral("DESPRENDIBLE"));
    captura(&flags, QStringLiteral("dlg_digi_flags_sin_descripciones"));
}

// The form's "Digi&Flags" on the demo's flags: every description is shown whole, the value
// column is only as wide as its values.
class FlagsOfTheForm : public FormTest {};

TEST_F(FlagsOfTheForm, EveryDescriptionIsShownWhole) {
    forms::TFrmNmVadar& f = abrir();
    ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
    int filas = 0;
    QStringList cortadas;
    int anchoValor = 0, anchoDescripcion = 0;
    // The handler fills the locals by reference while trigger() below is still running. If no
    // dialog opened, filas would stay 0 and the check for 3 rows would fail.
    alAbrirModal([&](QWidget* w) {
        auto* tabla = w->findChild<QTableWidget*>(QStringLiteral("GrdFlags"));
        ASSERT_TRUE(tabla);
        filas = tabla->rowCount();
        const QFontMetrics fm = tabla->fontMetrics();
        for (int r = 0; r < filas; ++r)
            for (int c = 0; c < 3; ++c) {
                // A text 100 pixels wide needs a column of at least 106; at 105 it joins the list
                // of cut texts, which the failure message prints.
                const QString t = tabla->item(r, c)->text();
                // the text and the cell's margins (Fusion's are 3 pixels each side)
                if (fm.horizontalAdvance(t) + 6 > tabla->columnWidth(c)) cortadas << t;
            }
        for (int c = 0; c < 3; ++c) {
            const QString titulo = tabla->horizontalHeaderItem(c)->text();
            if (fm.horizontalAdvance(titulo) + 6 > tabla->columnWidth(c)) cortadas << titulo;
        }
        anchoDescripcion = tabla->columnWidth(1);
        anchoValor = tabla->columnWidth(2);
        captura(w, QStringLiteral("dlg_digi_flags"));
        // Rejecting the dialog ends its modal loop, which lets trigger() return to the test.
        static_cast<QDialog*>(w)->reject();
    });
    f.MnuIGnDigif->trigger();
    EXPECT_EQ(filas, 3);
    EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join(" | ").toStdString();
    EXPECT_GT(anchoDescripcion, 2 * anchoValor);
}

TEST(SmallDialogs, TheMailDialogRefusesABlankSubjectAndKeepsTheLines) {
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs, so it is destroyed first and never outlives the object it refers to.
    ui::ScopedDialogs scoped(dialogs);
    forms::TFrmNmTxMai dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Nuevo Mensaje"));
    // Three blanks rather than an empty text: a subject made only of spaces must be refused too.
    dlg.EdtAsunto->setText(QStringLiteral("   "));
    dlg.BtnAceptar->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("No ha ingresado un asunto válido...")});
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.EdtAsunto->setText(QStringLiteral("Pago"));
    dlg.MmoMensaje->setPlainText(QStringLiteral("línea 1\nlínea 2"));
    dlg.BtnAceptar->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Asunto(), QStringLiteral("Pago"));
    // The editor separates lines with \n, while Mensaje() hands them over with \r\n.
    EXPECT_EQ(dlg.Mensaje(), QStringLiteral("línea 1\r\nlínea 2"));
    EXPECT_TRUE(dlg.Imagen().isEmpty());
}

TEST(CliAncestro, PropagateEnableAndPageTabs) {
    QWidget raiz;
    auto* hijo = new QWidget(&raiz);
    auto* nieto = new QLineEdit(hijo);
    // The call is made on the root and checked on the grandchild. When disabling, the fourth
    // argument becomes the root's background, not the third.
    forms::TFrmCliAncestro::PropagateEnable(&raiz, false, Qt::white, Qt::lightGray);
    EXPECT_FALSE(nieto->isEnabled());
    EXPECT_EQ(raiz.palette().color(raiz.backgroundRole()), QColor(Qt::lightGray));
    forms::TFrmCliAncestro::PropagateEnable(&raiz, true);
    EXPECT_TRUE(nieto->isEnabled());

    QTabWidget tabs;
    for (int i = 0; i < 3; ++i) tabs.addTab(new QWidget, QString::number(i));
    // Page 2 becomes current and its tab stays visible, while tab 0 is hidden.
    forms::TFrmCliAncestro::SetPageControlTab(&tabs, 2, true, true);
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_FALSE(tabs.isTabVisible(0));
    EXPECT_TRUE(tabs.isTabVisible(2));
    // Index 9 is past the last of the three pages, so the current page stays at 2, yet its tab is
    // hidden: the selection and the tab's visibility are separate results.
    forms::TFrmCliAncestro::SetPageControlTab(&tabs, 9, false, false);
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_FALSE(tabs.isTabVisible(2));

    QWidget padre;
    padre.resize(201, 101);
    // A null control must be accepted without a crash.
    forms::TFrmCliAncestro::CenterControl(nullptr, &padre, true);
    auto* c = new QWidget(&padre);
    c->resize(50, 20);
    forms::TFrmCliAncestro::CenterControl(c, &padre, true);
    // Odd parent sizes fix the rounding: 201 / 2 is 100 and 101 / 2 is 50, less half of the 50 by
    // 20 control, which gives (75, 40).
    EXPECT_EQ(c->pos(), QPoint(100 - 25, 50 - 10));
}

}  // namespace
}  // namespace veltra::test
