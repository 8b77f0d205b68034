// The run's messages in the company's language: company 2 (English in the demo) reads its outcome,
// the download question, the record count and the selection dialog in English through the
// dictionary its captions come from; company 1 keeps the Spanish texts.
#include "form_fixture.h"

#include "controls/s_client_dataset.h"
#include "platform/db/connection.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace veltra::test {
namespace {

// One row per company with the literals the tests compare the form against. They are UTF-8 bytes,
// so each comparison goes through QString::fromUtf8, without which "Sí" or "Ejecución" could be
// misread. The rows below are filled by position and the text fields share one type: a field added
// or moved here without the same change in both rows still compiles and shifts the expected texts.
struct Esperado {
    int empresa;
    const char* terminado;
    // A prefix: the elapsed time that follows differs from run to run, so the check is startsWith.
    const char* tiempo;
    const char* descarga;
    // Also a prefix, cut after the opening parenthesis so that the count stays out of the
    // comparison.
    const char* registros;
    const char* consultas;  // the selection dialog's second tab
    const char* orden;      // its sort group
    const char* todos;      // its question when accepted without criteria
    const char* si;         // that question's buttons
    const char* no;
    const char* campo;   // the first criterion's description
    const char* buscar;  // the search box's and the operator combo's placeholders
    const char* operador;
};

// Joins the form fixture to the parameter, so each TEST_P below runs once for company 2 and once
// for company 1.
class LanguageOfTheRun : public FormTest, public ::testing::WithParamInterface<Esperado> {};

TEST_P(LanguageOfTheRun, OutcomeAndDownloadQuestionInTheCompanysLanguage) {
    const Esperado& c = GetParam();
    {
        forms::TFrmNmVadar& f = abrir(QStringLiteral("SUPERVIS"), c.empresa);
        // Without a session nothing below has meaning; the joined dialog texts put the reason for
        // a refusal into the failure output.
        ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
        // The selection is made here without opening its dialog, so no modal handler is needed.
        // The argument of Vquery is an SQL fragment that starts with AND and uses the alias A.
        // Comparing with the company's lowest code keeps the run to one employee: if the lowest is
        // 10, the fragment reads " AND A.COD_EMPL <= 10".
        f.nmVadar().VSDBQbe1Antes();
        f.nmVadar().VSDBQbe1().Vquery(
            QStringLiteral(" AND A.COD_EMPL <= ") +
            formsDb()
                .scalar(
                    QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = %1").arg(c.empresa))
                .toString());
        ASSERT_GT(f.nmVadar().dtm().QryNmVadar().RecordCount(), 0);
        EXPECT_TRUE(f.LblNroReg->text().startsWith(QString::fromUtf8(c.registros)))
            << f.LblNroReg->text().toStdString();
        // Queued before the click, in the order the dialogs come: OK for the outcome, then No to
        // the download question, which spares the test a folder to download into.
        dialogs.answer(ui::mrOk).answer(ui::mrNo);
        f.BitBtnAcepta->click();
        esperarFin(f);
        const QStringList mensajes = dialogs.messages();
        // The two indexes used below need at least two messages; stopping here avoids reading past
        // the end of the list.
        ASSERT_GE(mensajes.size(), 2) << mensajes.join(" | ").toStdString();
        // The outcome is one message whose two lines are joined by a carriage return, as in
        // "Process finished successfully\rRun Time: ...", so splitting on it must give exactly two
        // parts.
        const QStringList lineas = mensajes[0].split(QLatin1Char('\r'));
        ASSERT_EQ(lineas.size(), 2) << mensajes[0].toStdString();
        EXPECT_EQ(lineas[0], QString::fromUtf8(c.terminado));
        EXPECT_TRUE(lineas[1].startsWith(QString::fromUtf8(c.tiempo))) << lineas[1].toStdString();
        EXPECT_EQ(mensajes[1], QString::fromUtf8(c.descarga));
        capturaMensaje(mensajes[0], QStringLiteral("Virevevo de Zevez"), ui::mtInformation,
                       QStringLiteral("mensaje_proceso_terminado_empresa_%1").arg(c.empresa));
        // Requests are indexed like messages, so position 1 is the download question in both; the
        // request adds the button captions, which the text alone does not have.
        const ui::ScriptedDialogs::Request& pregunta = dialogs.requests()[1];
        EXPECT_EQ(pregunta.buttonCaptions, QStringList({QString::fromUtf8(c.si), QString::fromUtf8(c.no)}));
        capturaMensaje(mensajes[1], pregunta.caption, ui::mtConfirmation,
                       QStringLiteral("mensaje_descargar_archivos_empresa_%1").arg(c.empresa),
                       pregunta.buttonCaptions);
    }
}

TEST_P(LanguageOfTheRun, SelectionDialogAndItsQuestionInTheCompanysLanguage) {
    const Esperado& c = GetParam();
    forms::TFrmNmVadar& f = abrir(QStringLiteral("SUPERVIS"), c.empresa);
    ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
    // Filled inside the modal handler and compared after the click has returned, when the dialog
    // is already closed.
    QString tab, grupo, campo, buscar, operador, filaEmpleados;
    // Tells a dialog that opened with wrong texts from one that did not open. The ASSERT in the
    // handler leaves just the lambda, so the test body needs this flag to stop.
    bool visto = false;
    // Registered before the click on VSDBQbe1, because that click opens the modal dialog and the
    // handler is what closes it.
    alAbrirModal([&](QWidget* w) {
        auto* d = qobject_cast<qbe::TVQBE*>(w);
        ASSERT_TRUE(d) << w->metaObject()->className();
        visto = true;
        tab = d->PageControl->tabText(1);
        grupo = d->GrpOrden->title();
        campo = d->StringGrid1->item(0, 0)->text();
        buscar = d->Edit1->placeholderText();
        operador = d->VsCmbCodigo1->placeholderText();
        captura(d, QStringLiteral("tvqbe_seleccion_empresa_%1").arg(c.empresa));
        // No criterion has been typed, which is what brings up the question about querying all the
        // records; the Yes queued below answers it.
        d->BtnAceptar->click();
    });
    dialogs.answer(ui::mrYes);
    f.VSDBQbe1->click();
    ASSERT_TRUE(visto);
    EXPECT_EQ(tab, QString::fromUtf8(c.consultas));
    EXPECT_EQ(grupo, QString::fromUtf8(c.orden));
    EXPECT_TRUE(dialogs.messages().contains(QString::fromUtf8(c.todos)))
        << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(campo, QString::fromUtf8(c.campo));
    EXPECT_EQ(buscar, QString::fromUtf8(c.buscar));
    EXPECT_EQ(operador, QString::fromUtf8(c.operador));
    // Finds the question by its text and not by a fixed position. The contains check above guards
    // this loop: with no match it would run through without checking anything.
    for (const ui::ScriptedDialogs::Request& r : dialogs.requests())
        if (r.text == QString::fromUtf8(c.todos)) {
            EXPECT_EQ(r.buttonCaptions, QStringList({QString::fromUtf8(c.si), QString::fromUtf8(c.no)}));
            capturaMensaje(r.text, r.caption, r.type,
                           QStringLiteral("mensaje_consulta_todos_empresa_%1").arg(c.empresa),
                           r.buttonCaptions);
        }
    EXPECT_TRUE(f.LblNroReg->text().startsWith(QString::fromUtf8(c.registros)))
        << f.LblNroReg->text().toStdString();
}

// Company 1 is the control: Spanish, with no dictionary of its own.
INSTANTIATE_TEST_SUITE_P(
    Empresas, LanguageOfTheRun,
    ::testing::Values(
        Esperado{2, "Process finished successfully",
                 "Run Time: ", "Files have been generated on the server. Do you want to download them?",
                 "No. of Records ( ", "&Queries", "Sort Fields", "Query all the records?", "Yes", "No",
                 "Identification", "Field to find", "Operator"},
        Esperado{1, "Proceso terminado Exitosamente",
                 "Tiempo de Ejecución: ", "Se han generado archivos en el servidor.¿Desea descargarlos?",
                 "Nro. Registros ( ", "&Consultas", "Campos Ordenamiento", "Consulta Todos los Registros ?",
                 "Sí", "No", "Identificación", "Campo a ubicar", "Operador"}),
    [](const ::testing::TestParamInfo<Esperado>& i) { return "Empresa" + std::to_string(i.param.empresa); });

}  // namespace
}  // namespace veltra::test
