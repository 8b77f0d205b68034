// A payroll clerk's session with the tabulation form, driven from the keyboard and the mouse
// against the real server: dates typed and picked in the calendar, a payroll type unchecked, a
// prototype picked in its list of values, employees selected with a criterion typed in the
// selection grid, the run with its statistics page, the outcome, the download into a folder with
// one PDF per selected contract and the spreadsheet; the same run mailing the statements.
#include "form_fixture.h"

#include "controls/s_client_dataset.h"
#include "platform/data/field.h"
#include "platform/db/connection.h"
#include "support/smtp_peer.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <optional>

namespace veltra::test {
namespace {

using data::FieldType;

// Types the criterion into the selection dialog: the search box finds the field's row, Tab goes to
// its criterion, the keys open the cell editor, Enter accepts.
void criterioEnGrilla(const QString& busqueda, const QString& criterio) {
    alAbrirModal([=](QWidget* w) {
        auto* d = qobject_cast<qbe::TVQBE*>(w);
        ASSERT_TRUE(d) << w->metaObject()->className();
        d->Edit1->setFocus();
        teclear(d->Edit1, busqueda);
        QTest::keyClick(d->Edit1, Qt::Key_Tab);
        teclear(d->StringGrid1, criterio);
        captura(d, QStringLiteral("tvqbe_seleccion"));
        QTest::keyClick(enfocado(d), Qt::Key_Return);
    });
}

// The median employee code of company 1: a criterion below it selects a non-empty part.
QString medianaEmpleados() {
    const data::Packet codes = formsDb().select(
        QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
    return codes.rows[codes.rows.size() / 2][0].toString();
}

// Watches a run through the engine's state changes: whether the statistics page showed.
struct Vigia {
    bool paginaProgreso = false;
    bool capturada = false;
    QMetaObject::Connection conexion;
    explicit Vigia(forms::TFrmNmVadar& f) {
        // connected after the window's own refresh, so the window already shows the state
        conexion = QObject::connect(&f.nmVadar(), &forms::NmVadar::estadoNmVadarCambiado, &f, [this, &f] {
            if (f.PgeProceso->currentWidget() == f.TbsProgreso && f.PgeProceso->isTabVisible(3))
                paginaProgreso = true;
            if (paginaProgreso && !capturada) {
                capturada = true;
                captura(&f, QStringLiteral("frm_nm_vadar_progreso"));
            }
        });
    }
    ~Vigia() { QObject::disconnect(conexion); }
};

class ClerkSession : public FormTest {
  protected:
    forms::TFrmNmVadar& abrirActiva() {
        forms::TFrmNmVadar& f = abrir();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
};

TEST_F(ClerkSession, FromTheFirstDateToTheDownloadOnePdfPerSelectedContract) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();

    // Dates by keyboard: letters are ignored, leaving the initial date proposes the end of its month.
    f.EdtFecInic->setFocus();
    QTest::keyClick(f.EdtFecInic, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(f.EdtFecInic->selectedText(), f.EdtFecInic->text()) << QApplication::focusWidget();
    QTest::keyClicks(f.EdtFecInic, QStringLiteral("x01/02/2024"));
    EXPECT_EQ(f.EdtFecInic->text(), QStringLiteral("01/02/2024"));
    QTest::keyClick(f.EdtFecInic, Qt::Key_Tab);
    EXPECT_EQ(f.EdtFecFina->text(), QStringLiteral("29/02/2024"));
    f.EdtFecInic->setFocus();
    QTest::keyClick(f.EdtFecInic, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.EdtFecInic, QStringLiteral("01/03/2024"));
    QTest::keyClick(f.EdtFecInic, Qt::Key_Tab);
    EXPECT_EQ(f.EdtFecFina->text(), QStringLiteral("31/03/2024"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();

    // The final date from the calendar: one day back, Enter.
    alAbrirModal([](QWidget* w) {
        auto* d = qobject_cast<controls::TVeltraDate*>(w);
        ASSERT_TRUE(d) << w->metaObject()->className();
        captura(w, QStringLiteral("calendario_fecha_final"));
        EXPECT_EQ(d->MnthClndrVeltra->selectedDate(), QDate(2024, 3, 31));
        auto* dias = d->MnthClndrVeltra->findChild<QTableView*>();
        ASSERT_TRUE(dias);
        QTest::keyClick(dias, Qt::Key_Left);
        QTest::keyClick(dias, Qt::Key_Return);
    });
    f.VsFecFina->setFocus();
    QTest::keyClick(f.VsFecFina, Qt::Key_Space);
    EXPECT_EQ(f.EdtFecFina->text(), QStringLiteral("30/03/2024"));

    // One payroll type less.
    f.ChkNomExtr->setFocus();
    QTest::keyClick(f.ChkNomExtr, Qt::Key_Space);
    EXPECT_FALSE(f.ChkNomExtr->isChecked());
    EXPECT_EQ(f.nmVadar().dtm().TipNomi(), QStringLiteral("'N','V','D','A','C','X','P'"));

    // A prototype from its list of values.
    const QString defecto = f.EdtCodProt->text();
    const data::Packet protos = formsDb().select(
        QStringLiteral("SELECT COD_PROT, NOM_PROT FROM NM_TPROT WHERE COD_EMPR = 1 ORDER BY COD_PROT"));
    QString elegido, nombre;
    for (const VariantArray& r : protos.rows)
        if (r[0].toString() != defecto && elegido.isEmpty()) {
            elegido = r[0].toString();
            nombre = r[1].toString().trimmed();
        }
    ASSERT_FALSE(elegido.isEmpty());
    alAbrirModal([elegido](QWidget* w) {
        auto* d = qobject_cast<controls::TCaptura*>(w);
        ASSERT_TRUE(d) << w->metaObject()->className();
        EXPECT_EQ(d->windowTitle(), QStringLiteral(" Lista de Prototipos "));
        (void)QTest::qWaitFor([d] { return d->DBGrid1->model()->rowCount() > 0; }, 15000);
        EXPECT_EQ(d->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
        EXPECT_EQ(d->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
        for (int r = 0; r < d->DBGrid1->model()->rowCount(); ++r)
            if (d->DBGrid1->model()->index(r, 0).data().toString().trimmed() == elegido)
                d->DBGrid1->tableModel()->setCurrentRow(r);
        captura(w, QStringLiteral("lista_de_prototipos"));
        d->BtnAceptar->setFocus();
        QTest::keyClick(d->BtnAceptar, Qt::Key_Space);
    });
    f.VPFieldCodProt->setFocus();
    QTest::keyClick(f.VPFieldCodProt, Qt::Key_Space);
    EXPECT_EQ(f.EdtCodProt->text(), elegido);
    EXPECT_EQ(f.EdtNomProt->text(), nombre);

    // Employees below the median code, typed into the selection grid.
    const QString mediana = medianaEmpleados();
    criterioEnGrilla(QStringLiteral("Identificaci"), QStringLiteral("<") + mediana);
    f.VSDBQbe1->setFocus();
    QTest::keyClick(f.VSDBQbe1, Qt::Key_Space);
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.TbsRegistros);
    controls::SClientDataSet& q = f.nmVadar().dtm().QryNmVadar();
    ASSERT_TRUE(q.Active()) << dialogs.messages().join(" | ").toStdString();
    const int contratos = q.RecordCount();
    ASSERT_GT(contratos, 0);
    for (q.First(); !q.Eof(); q.Next())
        EXPECT_LT(q.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(), mediana.toDouble());
    EXPECT_EQ(f.LblNroReg->text(), QStringLiteral("Nro. Registros ( %1)").arg(contratos));
    EXPECT_EQ(f.DBGFrm->model()->rowCount(), contratos);
    QStringList titulos;
    for (int c = 0; c < f.DBGFrm->model()->columnCount(); ++c)
        if (!f.DBGFrm->isColumnHidden(c))
            titulos << f.DBGFrm->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos.size(), 27);
    EXPECT_EQ(titulos.value(0), QStringLiteral("Identificación"));
    EXPECT_EQ(titulos.value(1), QStringLiteral("Nombres"));
    EXPECT_FALSE(titulos.contains(QStringLiteral("Empresa")));
    EXPECT_FALSE(titulos.contains(QStringLiteral("Usuario")));
    captura(&f, QStringLiteral("frm_nm_vadar_registros"));
    // A click on "Apellidos" orders the grid by it.
    int columnaApellidos = -1;
    for (int c = 0; c < f.DBGFrm->model()->columnCount(); ++c)
        if (f.DBGFrm->tableModel()->fieldNameOf(c) == QLatin1String("APE_EMPL")) columnaApellidos = c;
    ASSERT_GE(columnaApellidos, 0);
    QHeaderView* cabecera = f.DBGFrm->horizontalHeader();
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                      QPoint(cabecera->sectionViewportPosition(columnaApellidos) + 5, 5));
    EXPECT_EQ(q.IndexFieldNames(), QStringLiteral("APE_EMPL"));
    QStringList apellidos;
    for (int r = 0; r < f.DBGFrm->model()->rowCount(); ++r)
        apellidos << f.DBGFrm->model()->index(r, columnaApellidos).data().toString();
    QStringList ordenados = apellidos;
    std::sort(ordenados.begin(), ordenados.end());
    EXPECT_EQ(apellidos, ordenados);

    // Accept: the run, the outcome, the download.
    const QString carpeta = tempDir(QStringLiteral("forms_descarga"));
    dialogs.answer(ui::mrOk).answer(ui::mrYes).answerPath(carpeta);
    Vigia vigia(f);
    f.BitBtnAcepta->setFocus();
    QTest::keyClick(f.BitBtnAcepta, Qt::Key_Space);
    esperarFin(f);
    QObject::disconnect(vigia.conexion);
    EXPECT_TRUE(vigia.paginaProgreso);
    // The gauge and the item label count the selected contracts (a quick run ends before the
    // status timer's first refresh).
    EXPECT_EQ(f.GgePorProc_->maximum(), contratos);
    EXPECT_TRUE(f.LblItemActual_->text().endsWith(QStringLiteral(" de %1").arg(contratos)))
        << f.LblItemActual_->text().toStdString();
    const QStringList mensajes = dialogs.messages();
    ASSERT_GE(mensajes.size(), 3) << mensajes.join(" | ").toStdString();
    EXPECT_TRUE(
        mensajes[0].startsWith(QStringLiteral("Proceso terminado Exitosamente\rTiempo de Ejecución: ")))
        << mensajes.join(" | ").toStdString();
    EXPECT_EQ(dialogs.requests()[0].caption, QStringLiteral("Virevevo de Zevez"));
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtInformation);
    EXPECT_EQ(mensajes[1], QStringLiteral("Se han generado archivos en el servidor.¿Desea descargarlos?"));
    EXPECT_EQ(dialogs.requests()[2].caption, QStringLiteral("Seleccione el directorio"));
    EXPECT_TRUE(mensajes.last().startsWith(QStringLiteral("Descarga Terminada.")))
        << mensajes.last().toStdString();
    EXPECT_EQ(QDir(carpeta).entryList({QStringLiteral("Desprendible_*.pdf")}, QDir::Files).size(), contratos)
        << QDir(carpeta).entryList().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QDir(carpeta).entryList({QStringLiteral("Resumen_*.pdf")}, QDir::Files).size(), 1);
    EXPECT_EQ(QDir(carpeta).entryList({QStringLiteral("*.xlsx")}, QDir::Files).size(), 1);
    capturaMensaje(mensajes[0], QStringLiteral("Virevevo de Zevez"), ui::mtInformation,
                   QStringLiteral("mensaje_proceso_terminado"));
    capturaMensaje(mensajes[1], QStringLiteral("Confirmación"), ui::mtConfirmation,
                   QStringLiteral("mensaje_descargar_archivos"));
    capturaMensaje(mensajes.last(), QStringLiteral("Virevevo de Zevez"), ui::mtInformation,
                   QStringLiteral("mensaje_descarga_terminada"));

    // The end of the run: the statistics tab goes, the selection starts again empty.
    EXPECT_FALSE(f.PgeProceso->isTabVisible(3));
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.TbsRegistros);
    EXPECT_EQ(f.LblNroReg->text(), QStringLiteral("Nro. Registros ( 0)"));
    EXPECT_FALSE(f.BitBtnErrores->isEnabled());
    EXPECT_TRUE(f.BitBtnAcepta->isEnabled());
    EXPECT_TRUE(f.TbsParametros->isEnabled());
}

// The same run downloaded twice into one folder names its files alike: the form asks before
// replacing them, and a No leaves the folder as it was.
TEST_F(ClerkSession, ADownloadOverFilesOfTheSameNamesAsksBeforeReplacingThem) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
    const QString carpeta = tempDir(QStringLiteral("forms_reemplazo"));
    const data::Packet primeros = formsDb().select(
        QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
    ASSERT_GE(primeros.rows.size(), 3);
    const QString tope = primeros.rows[2][0].toString();
    // the replace question comes only when the folder holds files of the same names
    const auto correr = [&](std::optional<ui::TModalResult> reemplazar) {
        f.nmVadar().VSDBQbe1().Vquery(QStringLiteral(" AND A.COD_EMPL <= ") + tope);
        ASSERT_TRUE(f.nmVadar().dtm().QryNmVadar().Active());
        dialogs.clear();
        dialogs.answer(ui::mrOk).answer(ui::mrYes).answerPath(carpeta);
        if (reemplazar) dialogs.answer(*reemplazar);
        f.BitBtnAcepta->setFocus();
        QTest::keyClick(f.BitBtnAcepta, Qt::Key_Space);
        esperarFin(f);
    };
    correr(std::nullopt);
    ASSERT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("Descarga Terminada.")))
        << dialogs.messages().join(" | ").toStdString();
    const QString resumen = QDir(carpeta).entryList({QStringLiteral("Resumen_*.pdf")}, QDir::Files).value(0);
    ASSERT_FALSE(resumen.isEmpty());
    ASSERT_FALSE(QDir(carpeta).entryList({QStringLiteral("Desprendible_*.pdf")}, QDir::Files).isEmpty());
    QFile marca(QDir(carpeta).filePath(resumen));
    ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
    marca.write("marca");
    marca.close();

    correr(ui::mrNo);
    const QStringList mensajes = dialogs.messages();
    const QStringList pregunta = mensajes.filter(QStringLiteral("¿Desea reemplazarlos?"));
    ASSERT_EQ(pregunta.size(), 1) << mensajes.join(" | ").toStdString();
    EXPECT_TRUE(pregunta.first().startsWith(QStringLiteral("La carpeta ya tiene ")))
        << pregunta.first().toStdString();
    EXPECT_EQ(mensajes.last(), QStringLiteral("Descarga Cancelada"));
    QFile intacto(QDir(carpeta).filePath(resumen));
    ASSERT_TRUE(intacto.open(QIODevice::ReadOnly));
    EXPECT_EQ(intacto.readAll(), "marca") << "nothing replaced";
    capturaMensaje(pregunta.first(), QStringLiteral("Confirmación"), ui::mtConfirmation,
                   QStringLiteral("mensaje_reemplazar_archivos"));
}

TEST_F(ClerkSession, MailingTheStatementsAsksForTheTextAndSendsThemThroughTheCompanysServer) {
    db::Connection& db = formsDb();
    const QString sender =
        db.scalar(QStringLiteral("SELECT USU_MBOX FROM GN_USUAR WHERE COD_USUA = 'SUPERVIS'"))
            .toString()
            .trimmed();
    SmtpPeerOptions options;
    options.user = sender;
    options.password = kAppPassword;
    options.mechanisms = QStringList{QStringLiteral("LOGIN")};
    SmtpPeer peer(options);
    if (!peer.started()) GTEST_SKIP() << peer.error().toStdString();
    const CorreoDeEmpresaEnPuerto correo(db, peer.port());

    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    const data::Packet primeros = db.select(QStringLiteral(
        "SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 AND MAI_EMPL IS NOT NULL ORDER BY COD_EMPL"));
    ASSERT_GE(primeros.rows.size(), 2);
    const QString tope = primeros.rows[1][0].toString();
    // The selection itself is the other test's: here the first two mailboxes, as the engine takes it.
    f.nmVadar().VSDBQbe1().Vquery(QStringLiteral(" AND A.COD_EMPL <= ") + tope);
    controls::SClientDataSet& q = f.nmVadar().dtm().QryNmVadar();
    ASSERT_TRUE(q.Active());
    const int contratos = q.RecordCount();
    ASSERT_GT(contratos, 0);

    f.chkCorreo->setFocus();
    QTest::keyClick(f.chkCorreo, Qt::Key_Space);
    ASSERT_TRUE(f.chkCorreo->isChecked());
    alAbrirModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Nuevo Mensaje"));
        auto* asunto = w->findChild<QLineEdit*>(QStringLiteral("EdtAsunto"));
        auto* mensaje = w->findChild<QPlainTextEdit*>(QStringLiteral("MmoMensaje"));
        ASSERT_TRUE(asunto && mensaje);
        asunto->setFocus();
        QTest::keyClicks(asunto, QStringLiteral("Desprendible de marzo"));
        QTest::keyClick(asunto, Qt::Key_Tab);
        QTest::keyClicks(mensaje, QStringLiteral("Adjunto su desprendible."));
        captura(w, QStringLiteral("frm_nm_tx_mai"));
        w->findChild<QPushButton*>(QStringLiteral("BtnAceptar"))->click();
    });
    dialogs.answer(ui::mrOk);
    f.BitBtnAcepta->click();
    esperarFin(f);
    const QStringList mensajes = dialogs.messages();
    ASSERT_FALSE(mensajes.isEmpty());
    EXPECT_TRUE(mensajes[0].startsWith(QStringLiteral("Proceso terminado Exitosamente")))
        << mensajes[0].toStdString();
    // A mailing run leaves no files to download.
    EXPECT_EQ(mensajes.size(), 1) << mensajes.join(" | ").toStdString();
    int conCorreo = 0;
    for (const VariantArray& r :
         db.select(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR A, BI_EMPLE B WHERE "
                                  "A.COD_EMPR = 1 AND B.COD_EMPR = 1 AND A.COD_EMPL = "
                                  "B.COD_EMPL AND B.MAI_EMPL IS NOT NULL AND A.COD_EMPL <= ") +
                   tope)
             .rows)
        conCorreo = r[0].toInt();
    ASSERT_GT(conCorreo, 0);
    const QList<ReceivedMail> mails = peer.messages();
    EXPECT_EQ(mails.size(), contratos);
    for (const ReceivedMail& m : mails) EXPECT_TRUE(m.raw.contains("Subject: Desprendible de marzo"));
}

}  // namespace
}  // namespace veltra::test
