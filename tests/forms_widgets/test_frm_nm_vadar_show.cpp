// The tabulation form as a clerk opens it: the login against the real server, the company list,
// this month of data in the date edits, the company's default prototype, the pages and buttons
// as the form starts, and the status bar.
#include "form_fixture.h"

#include "platform/db/connection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace veltra::test {
namespace {

using FormShow = FormTest;

TEST_F(FormShow, OpensWithTheLatestMonthTheDefaultPrototypeAndAnEmptySelection) {
    forms::TFrmNmVadar& f = abrir();
    ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("FrmNmVadar - Virevevo de Zevez"));
    EXPECT_EQ(f.EdtFecInic->text(), QStringLiteral("01/03/2024"));
    EXPECT_EQ(f.EdtFecFina->text(), QStringLiteral("31/03/2024"));
    const QString proto = formsDb()
                              .scalar(QStringLiteral("SELECT COD_PROE FROM PE_CONFI WHERE COD_EMPR = 1"))
                              .toString()
                              .trimmed();
    EXPECT_EQ(f.EdtCodProt->text(), proto);
    EXPECT_FALSE(f.EdtNomProt->text().isEmpty());
    EXPECT_TRUE(f.EdtNomProt->isReadOnly());
    for (QCheckBox* c : {f.ChkNomNorm, f.ChkNomVaca, f.ChkNomDefi, f.ChkNomAdic, f.ChkNomCesa, f.ChkNomPrix,
                         f.ChkNomExtr, f.ChkNomPrim})
        EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.TbsParametros);
    EXPECT_FALSE(f.PgeProceso->isTabVisible(2)) << "Parametrizacion SW stays hidden";
    EXPECT_FALSE(f.PgeProceso->isTabVisible(3)) << "the statistics tab shows only during a run";
    EXPECT_EQ(f.LblNroReg->text(), QStringLiteral("Nro. Registros ( 0)"));
    EXPECT_TRUE(f.BitBtnAcepta->isEnabled());
    EXPECT_TRUE(f.VSDBQbe1->isEnabled());
    EXPECT_FALSE(f.BitBtnErrores->isEnabled());
    EXPECT_GE(f.cmbEmpresa->count(), 1);
    EXPECT_EQ(f.pnlPrograma->text(), QStringLiteral("VNmVadar"));
    EXPECT_TRUE(f.pnlUsuario->text().endsWith(QStringLiteral(":SUPERVIS")));
    EXPECT_FALSE(f.pnlEmpresa->text().isEmpty());
    EXPECT_TRUE(f.MnuInfoConexion->text().contains(QStringLiteral("Protocolo: DCOM")));
    EXPECT_EQ(ui::application().Title(), QStringLiteral("Virevevo de Zevez"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    captura(&f, QStringLiteral("frm_nm_vadar_parametros"));
    // The host's size limits.
    f.CambiarAltura(600);
    EXPECT_EQ(f.maximumHeight(), 582);
    f.CambiarTamano(600, 800);
    EXPECT_EQ(f.maximumSize(), QSize(798, 582));
    // as a clerk reaches the page: a click on its tab
    QTest::mouseClick(f.PgeProceso->tabBar(), Qt::LeftButton, {},
                      f.PgeProceso->tabBar()->tabRect(1).center());
    captura(&f, QStringLiteral("frm_nm_vadar_registros_vacio"));
}

}  // namespace
}  // namespace veltra::test
