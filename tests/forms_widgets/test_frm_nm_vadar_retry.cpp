// A run of the form that ends with errors offers "Reintentar lo pendiente" beside "&Errores": the
// button asks how many ranges and mails are pending before anything runs again, asks once more
// when their movements changed since the first attempt, and a retry that completes the run offers
// its files as a clean run's end does.
#include "form_fixture.h"

#include "controls/s_client_dataset.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "support/testenv.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace veltra::test {
namespace {

using data::FieldType;

// Environment variable that makes a range of the run fail. It is set for the first attempt alone;
// were it still set during a retry, the retry could fail in the same way.
const char* const kFailAt = "VELTRA_PRUEBA_FALLA_POSICION";

// Each test starts from the same failed run and expects the same first question, so both are built
// here.
class RetryForm : public FormTest {
  protected:
    // The month of every employee, run once with its one range failing (the test server's hook).
    forms::TFrmNmVadar& failedRun() {
        forms::TFrmNmVadar& f = abrir();
        f.activateWindow();
        // EXPECT and not ASSERT in this helper: the ASSERT macros return without a value, which
        // does not compile in a function that returns a reference. The tests therefore check again
        // what they depend on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        EXPECT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
        f.nmVadar().VSDBQbe1Antes();
        // An empty fragment adds no criterion, so every employee is selected.
        f.nmVadar().VSDBQbe1().Vquery(QString());
        EXPECT_GT(f.nmVadar().dtm().QryNmVadar().RecordCount(), 0);
        qputenv(kFailAt, "1");
        // Clears the variable when the helper returns. That is after esperarFin, so the failure
        // holds for the whole first run and is gone before a test presses the retry button.
        const auto unset = qScopeGuard([] { qunsetenv(kFailAt); });
        f.BitBtnAcepta->click();
        esperarFin(f);
        return f;
    }
    // The counts are fixed at 1 range and 0 mails because failedRun leaves one failed range and
    // mails nothing; the run number is the part that varies.
    QString question(int run) const {
        return QStringLiteral(
                   "El proceso %1 tiene pendientes 1 rango y 0 correos.\r¿Desea reintentarlos ahora?")
            .arg(run);
    }
};

TEST_F(RetryForm, TheButtonAsksFirstAndTheRetryCompletesTheRunAndOffersItsFiles) {
    forms::TFrmNmVadar& f = failedRun();
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Proceso terminado con errores.")))
        << dialogs.messages().join(" | ").toStdString();
    EXPECT_TRUE(f.BitBtnErrores->isEnabled());
    ASSERT_TRUE(f.BitBtnReintentar->isVisible());
    EXPECT_EQ(f.BitBtnReintentar->text(), QStringLiteral("Reintentar lo pendiente"));
    // Kept from the failed run, since both the question and the final outcome must name this same
    // number: the retry continues that run and does not open another.
    const int run = f.nmVadar().ejecucion();
    ASSERT_GT(run, 0);
    captura(&f, QStringLiteral("frm_nm_vadar_reintentar"));

    // "No": nothing runs, the button stays
    const qsizetype before = dialogs.requests().size();
    dialogs.answer(ui::mrNo);
    f.BitBtnReintentar->click();
    // Exactly one request more: after No there is no second question and no outcome.
    ASSERT_EQ(dialogs.requests().size(), before + 1);
    EXPECT_EQ(dialogs.requests().last().text, question(run));
    EXPECT_EQ(dialogs.requests().last().type, ui::mtConfirmation);
    EXPECT_TRUE(f.BitBtnReintentar->isVisible());
    capturaMensaje(question(run), f.windowTitle(), ui::mtConfirmation,
                   QStringLiteral("frm_nm_vadar_reintentar_pregunta"));

    // "Sí": the retry, its outcome, and the run's files as after a clean run
    const QString destino = tempDir(QStringLiteral("forms_reintento"));
    // Four answers in the order they are used: Yes to the question, OK to the outcome, Yes to the
    // download and the folder for the files. A dialog added between them would take the answer
    // meant for the next one.
    dialogs.answer(ui::mrYes).answer(ui::mrOk).answer(ui::mrYes).answerPath(destino);
    // Created before the click so that the signal cannot be missed, however quickly the retry
    // ends.
    QSignalSpy fin(&f.nmVadar(), &forms::NmVadar::reintentoTerminado);
    f.BitBtnReintentar->click();
    // the click returns while the server retries: the window answers and starts nothing else
    EXPECT_TRUE(f.nmVadar().reintentando());
    EXPECT_FALSE(f.BitBtnReintentar->isEnabled());
    EXPECT_FALSE(f.BitBtnAcepta->isEnabled());
    // Runs the event loop until the signal arrives, for at most 120 seconds. The messages are read
    // right after it, so the outcome and download dialogs must have been answered by then.
    ASSERT_TRUE(fin.wait(120000));
    // When the retry is over the button is either usable again or gone; a button left visible but
    // disabled would be stuck. Which of the two applies here is checked further down.
    EXPECT_TRUE(f.BitBtnReintentar->isEnabled() || !f.BitBtnReintentar->isVisible());
    // Skips everything up to and including the question answered with No. If before was 1, that
    // question is at index 1 and the list starts at index 2, so mensajes[0] is the second
    // question, [1] the outcome and [2] the download offer.
    const QStringList mensajes = dialogs.messages().mid(int(before) + 1);
    ASSERT_GE(mensajes.size(), 3) << mensajes.join(" | ").toStdString();
    EXPECT_TRUE(
        mensajes[1].startsWith(QStringLiteral("Reintento terminado: el proceso %1 quedó completo.").arg(run)))
        << mensajes.join(" | ").toStdString();
    EXPECT_EQ(mensajes[2], QStringLiteral("Se han generado archivos en el servidor.¿Desea descargarlos?"));
    EXPECT_TRUE(mensajes.last().startsWith(QStringLiteral("Descarga Terminada.")))
        << mensajes.join(" | ").toStdString();
    // Nothing is pending any more, so there is nothing left to offer.
    EXPECT_FALSE(f.BitBtnReintentar->isVisible());
    EXPECT_FALSE(
        QDir(destino).entryList({QStringLiteral("Desprendible_*.pdf")}, QDir::Files, QDir::Name).isEmpty());
    EXPECT_EQ(QDir(destino).entryList({QStringLiteral("Resumen_*.pdf")}, QDir::Files).size(), 1);
    EXPECT_EQ(QDir(destino).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 1);
}

TEST_F(RetryForm, ClosingDuringTheRetryAsksAndClosesWithoutItsOutcome) {
    forms::TFrmNmVadar& f = failedRun();
    ASSERT_TRUE(f.BitBtnReintentar->isVisible());
    // Answers the retry question; the Yes queued further down is for the question that closing the
    // window asks.
    dialogs.answer(ui::mrYes);
    f.BitBtnReintentar->click();
    ASSERT_TRUE(f.nmVadar().reintentando());
    const qsizetype before = dialogs.requests().size();
    dialogs.answer(ui::mrYes);
    // close() returns true only if the window accepted the close, so a refusal would show here.
    EXPECT_TRUE(f.close());
    ASSERT_EQ(dialogs.requests().size(), before + 1);
    EXPECT_EQ(dialogs.requests().last().text,
              QStringLiteral("Hay un proceso en ejecución. ¿Desea cancelarlo y cerrar?"));
    // The flag drops as soon as the window closes, without waiting for the server's answer.
    EXPECT_FALSE(f.nmVadar().reintentando());
    // the cut retry's answer, had it come, is not shown on a closed window
    QSignalSpy fin(&f.nmVadar(), &forms::NmVadar::reintentoTerminado);
    // Delivers the events already posted to this thread, so an answer that was waiting in the
    // queue would reach the spy now. It does not wait for new ones.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(fin.count(), 0);
    EXPECT_EQ(dialogs.requests().size(), before + 1);
}

TEST_F(RetryForm, ChangedMovementsAskWhetherToGoOn) {
    forms::TFrmNmVadar& f = failedRun();
    ASSERT_TRUE(f.BitBtnReintentar->isVisible());
    const int run = f.nmVadar().ejecucion();
    db::Connection& db = formsDb();
    // The lowest employee of company 1 with a contract and movements in March 2024. The upper
    // bound is exclusive, so 31 March counts at whatever hour and 1 April does not.
    const Variant first = db.scalar(
        "SELECT MIN(C.COD_EMPL) FROM NM_CONTR C WHERE C.COD_EMPR = 1 AND EXISTS (SELECT 1 FROM NM_ACUMU M "
        "WHERE M.COD_EMPR = 1 AND M.COD_EMPL = C.COD_EMPL AND M.FEC_ACUM >= '2024-03-01 00:00:00' AND "
        "M.FEC_ACUM < '2024-04-01 00:00:00')");
    // The added movement has to belong to a contract this employee really has; the lowest number
    // is taken so that the choice is repeatable.
    const QString cont = db.scalar("SELECT MIN(NRO_CONT) FROM NM_CONTR WHERE COD_EMPR = 1 AND COD_EMPL = :E",
                                   {{"E", FieldType::Float, first.toDouble()}})
                             .toString();
    // Set up before the insert, so the row is removed even when an ASSERT leaves the test early.
    // It deletes by concept, so 9998 must stay a code that the demo data does not use.
    const auto added =
        qScopeGuard([&] { db.execute("DELETE FROM NM_ACUMU WHERE COD_EMPR = 1 AND COD_CONC = 9998"); });
    // One more movement on 10 March, within the period of the failed run: enough for the pending
    // range to differ from what the first attempt read. The parameter :F is bound once and fills
    // both FEC_ACUM and ACT_HORA.
    db.execute(
        "INSERT INTO NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, FEC_ACUM, TIP_NOMI, COD_CONC, SEC_CONC, "
        "TIP_CONC, CAN_CONC, VAL_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, :E, :C, :F, 'N', 9998, 1, "
        "'D', 1, 500, 'PRUEBA', :F, 'A')",
        {{"E", FieldType::Float, first.toDouble()},
         {"C", FieldType::String, cont},
         {"F", FieldType::DateTime, Variant::date(dt::fromQDate(QDate(2024, 3, 10)))}});

    const qsizetype before = dialogs.requests().size();
    // Yes to the usual question, then No to the warning about the changes, so the retry must stop
    // before it starts.
    dialogs.answer(ui::mrYes).answer(ui::mrNo);
    f.BitBtnReintentar->click();
    // Exactly two requests: the second No ends it, and no outcome follows.
    ASSERT_EQ(dialogs.requests().size(), before + 2) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(dialogs.requests()[before].text, question(run));
    const QString cambios = dialogs.requests()[before + 1].text;
    EXPECT_EQ(cambios,
              QStringLiteral("Los movimientos del período cambiaron desde el primer intento en 1 de los "
                             "rangos pendientes: el proceso mezclaría dos estados de la nómina.\r¿Desea "
                             "continuar de todos modos?"));
    EXPECT_EQ(dialogs.requests()[before + 1].type, ui::mtConfirmation);
    EXPECT_TRUE(f.BitBtnReintentar->isVisible()) << "nothing ran";
    capturaMensaje(cambios, f.windowTitle(), ui::mtConfirmation,
                   QStringLiteral("frm_nm_vadar_reintentar_cambios"));
}

}  // namespace
}  // namespace veltra::test
