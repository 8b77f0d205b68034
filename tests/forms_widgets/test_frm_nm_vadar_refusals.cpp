// The form when the session does not go as planned: a refused login, a user whose rights do not
// let them run the process, and a company change that starts the parameters again.
#include "form_fixture.h"

#include "controls/s_client_dataset.h"
#include "forms/runtime_components.h"
#include "language/tvlng_defi.h"
#include "platform/db/connection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace veltra::test {
namespace {

using FormRefusals = FormTest;

TEST_F(FormRefusals, ARefusedLoginShowsTheServersReasonAndLeavesTheFormUnusable) {
    forms::TFrmNmVadar& f = abrir(QStringLiteral("SUPERVIS"), 1, QStringLiteral("otra-clave"));
    EXPECT_FALSE(f.engine().estado.sesionLista);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], QStringLiteral("Error al iniciar sesión: Usuario o clave no válidos"));
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtError);
    EXPECT_EQ(f.cmbEmpresa->count(), 0);
    capturaMensaje(dialogs.messages()[0], QStringLiteral("Virevevo de Zevez"), ui::mtError,
                   QStringLiteral("mensaje_login_rechazado"));
}

TEST_F(FormRefusals, AnAuditorSeesTheFormWithAcceptAndSelectionDisabled) {
    forms::TFrmNmVadar& f = abrir(QStringLiteral("AUDITOR"));
    ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
    EXPECT_FALSE(f.BitBtnAcepta->isEnabled());
    EXPECT_FALSE(f.VSDBQbe1->isEnabled());
    EXPECT_TRUE(session.gBoUsuaAudi);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    captura(&f, QStringLiteral("frm_nm_vadar_auditor"));
}

TEST_F(FormRefusals, ACompanyChangeResetsDatesPrototypeAndSelection) {
    forms::TFrmNmVadar& f = abrir();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    ASSERT_GE(f.cmbEmpresa->count(), 2);
    forms::NmVadar& nm = f.nmVadar();
    nm.estadoNmVadar.EdtFecInic = QStringLiteral("01/01/2024");
    nm.estadoNmVadar.EdtFecFina = QStringLiteral("31/01/2024");
    nm.estadoNmVadar.EdtCodProt = QStringLiteral("5");
    nm.VSDBQbe1().Vquery(QString());
    ASSERT_TRUE(nm.dtm().QryNmVadar().Active());
    ASSERT_GT(nm.dtm().QryNmVadar().RecordCount(), 0);

    db::Connection& db = formsDb();
    const QDate ultima =
        QDate::fromString(db.scalar(QStringLiteral("SELECT MAX(FEC_ACUM) FROM NM_ACUMU WHERE COD_EMPR = 2"))
                              .toString()
                              .left(10),
                          Qt::ISODate);
    ASSERT_TRUE(ultima.isValid());
    const QString proto =
        db.scalar(QStringLiteral("SELECT COD_PROE FROM PE_CONFI WHERE COD_EMPR = 2")).toString().trimmed();

    f.cmbEmpresa->setFocus();
    QTest::keyClick(f.cmbEmpresa, Qt::Key_Down);
    EXPECT_EQ(session.gStCodiEmpr, QStringLiteral("2"));
    EXPECT_EQ(f.EdtFecInic->text(), forms::NmVadar::primerDiaTexto(ultima));
    EXPECT_EQ(f.EdtFecFina->text(), forms::NmVadar::ultimoDiaTexto(ultima));
    EXPECT_EQ(f.EdtCodProt->text(), proto);
    EXPECT_FALSE(f.EdtNomProt->text().isEmpty());
    EXPECT_EQ(nm.dtm().QryNmVadar().RecordCount(), 0);
    // company 2 reads its record count in English
    EXPECT_EQ(f.LblNroReg->text(), QStringLiteral("No. of Records ( 0)"));
    EXPECT_EQ(f.pnlEmpresa->text(), f.cmbEmpresa->currentText());
    // Another company than the host's shows in the status bar's colour.
    EXPECT_EQ(f.PD->palette().color(QPalette::Window), f.palette().color(QPalette::ToolTipBase));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    // The second demo company works in English: the form is translated from the server's dictionary.
    auto* lng =
        dynamic_cast<language::TVLngDefi*>(forms::gRntmComps()->ItemByName(QStringLiteral("VLngDefiVeltra")));
    ASSERT_TRUE(lng);
    EXPECT_FALSE(lng->JsonText().isEmpty());
    EXPECT_EQ(f.PgeProceso->tabText(0), QStringLiteral("Parameters"));
    captura(&f, QStringLiteral("frm_nm_vadar_otra_empresa"));
}

}  // namespace
}  // namespace veltra::test
