// The form on a real server that freezes (SIGSTOP) as the run starts: the question about the silent
// server comes after the stall time-out, "No" ends the run as cancelled with the message and no
// other error, the selection stays, the form works again as soon as the server does, and closes
// without waiting on a server that froze again.
#include "form_fixture.h"

#include "process/tmv_proceso_client.h"
#include "server/cli/init_command.h"
#include "support/server_process.h"
#include "support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <atomic>
#include <thread>

namespace veltra::test {
namespace {

// A demo database of its own for the server process, with the form tests' password.
QString demoForFreezing() {
    static const QString url = [] {
        const QString file = QDir(tempDir(QStringLiteral("form_stall"))).filePath(QStringLiteral("demo.db"));
        QString o, e;
        QTextStream out(&o), err(&e);
        const int rc = server::InitCommand::run(
            {QStringLiteral("--db"), QStringLiteral("sqlite:") + file, QStringLiteral("--demo"),
             QStringLiteral("--employees"), QStringLiteral("60"), QStringLiteral("--password"), kAppPassword},
            out, err);
        EXPECT_EQ(rc, 0) << e.toStdString();
        return QStringLiteral("sqlite:") + file;
    }();
    return url;
}

class FormStall : public FormTest {
  protected:
    // The form of a supervisor's session on the server `frozen`, every employee selected.
    void abrirEn(ServerProcess& frozen) {
        sesionDemo(session, *server, QStringLiteral("SUPERVIS"));
        session.gStParSrv = frozen.computerName();
        dtm = std::make_unique<forms::TDtmNmVadar>();
        form = std::make_unique<forms::TFrmNmVadar>(session, *dtm);
        form->show();
        QApplication::processEvents();
        ASSERT_TRUE(form->engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
        form->nmVadar().VSDBQbe1().Vquery(QString());
        ASSERT_GT(form->nmVadar().dtm().QryNmVadar().RecordCount(), 0);
    }
};

TEST_F(FormStall, NoToTheQuestionEndsTheRunAsCancelledAndTheFormWorksOnceTheServerDoes) {
    ServerProcess frozen(demoForFreezing(),
                         {QStringLiteral("--alias"), kAppAlias + QLatin1Char('=') + demoForFreezing()});
    ASSERT_GT(frozen.port(), 0) << "the server did not start";
    ASSERT_NO_FATAL_FAILURE(abrirEn(frozen));
    forms::TFrmNmVadar& f = *form;
    const int registros = f.nmVadar().dtm().QryNmVadar().RecordCount();

    process::TmvProcesoClient& cliente = *f.nmVadar().gMvProceso();
    cliente.setEsperaSinRespuesta(2000);
    // frozen once the statistics page shows, before any worker reaches the server
    auto antes = cliente.OnBeforeProceso;
    cliente.OnBeforeProceso = [&, antes](process::TmvProcesoClient& c) {
        antes(c);
        frozen.freeze();
    };
    dialogs.answer(ui::mrNo);
    // the window as the clerk sees it when the question comes
    QImage alPreguntar;
    ui::ScriptedDialogs::Request pregunta;
    dialogs.setOnAsked([&](const ui::ScriptedDialogs::Request& r) {
        if (!r.text.startsWith(QStringLiteral("El servidor no responde"))) return;
        alPreguntar = f.grab().toImage();
        pregunta = r;
    });
    QElapsedTimer reloj;
    reloj.start();
    f.BitBtnAcepta->click();
    esperarFin(f);
    dialogs.setOnAsked({});
    EXPECT_LT(reloj.elapsed(), 30000);
    ASSERT_FALSE(alPreguntar.isNull()) << "the question about the silent server was not asked";
    capturaConPregunta(alPreguntar, pregunta, QStringLiteral("frm_nm_vadar_servidor_sin_respuesta"));

    const QStringList mensajes = dialogs.messages();
    ASSERT_EQ(mensajes.size(), 2) << mensajes.join(" | ").toStdString();
    EXPECT_TRUE(mensajes[0].startsWith(QStringLiteral("El servidor no responde desde hace ")))
        << mensajes[0].toStdString();
    EXPECT_TRUE(mensajes[0].endsWith(QStringLiteral(" s.\r¿Desea seguir esperando?")));
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtWarning);
    EXPECT_TRUE(mensajes[1].startsWith(QStringLiteral("Proceso Cancelado.\rTiempo de Ejecución: ")))
        << mensajes[1].toStdString();
    EXPECT_TRUE(
        mensajes[1].endsWith(QStringLiteral("\r") + cliente.MensajeSinRespuesta() + QStringLiteral("\r\n")))
        << mensajes[1].toStdString();
    EXPECT_FALSE(cliente.HayHilosEnEjecucion());
    EXPECT_FALSE(f.PgeProceso->isTabVisible(3)) << "the statistics page went with the run";
    EXPECT_TRUE(f.BitBtnAcepta->isEnabled());
    EXPECT_EQ(f.nmVadar().dtm().QryNmVadar().RecordCount(), registros) << "the selection stays for a new run";
    captura(&f, QStringLiteral("frm_nm_vadar_tras_servidor_sin_respuesta"));

    frozen.resume();
    f.nmVadar().VSDBQbe1().Vquery(QString());
    EXPECT_EQ(f.nmVadar().dtm().QryNmVadar().RecordCount(), registros) << "the form's connection works again";

    // closing on a server that froze again does not wait on it either
    rpc::TransportSettings t = f.engine().DCOMCnction().transportSettings();
    t.stallTimeoutMs = 2000;
    f.engine().DCOMCnction().setTransportSettings(t);
    frozen.freeze();
    reloj.restart();
    form->close();
    form.reset();
    EXPECT_LT(reloj.elapsed(), 15000);
}

// With the server frozen the elapsed time still moves, and "Sí" to cancelling and closing closes
// the window within seconds: the workers' calls are cut, nothing waits on the server.
TEST_F(FormStall, ClosingOnAFrozenServerClosesWithinSecondsAndTheElapsedTimeMovesMeanwhile) {
    ServerProcess frozen(demoForFreezing(),
                         {QStringLiteral("--alias"), kAppAlias + QLatin1Char('=') + demoForFreezing()});
    ASSERT_GT(frozen.port(), 0) << "the server did not start";
    ASSERT_NO_FATAL_FAILURE(abrirEn(frozen));
    forms::TFrmNmVadar& f = *form;

    process::TmvProcesoClient& cliente = *f.nmVadar().gMvProceso();
    // the silent-server question must not come first: the close is what is looked at
    cliente.setEsperaSinRespuesta(120000);
    auto antes = cliente.OnBeforeProceso;
    cliente.OnBeforeProceso = [&, antes](process::TmvProcesoClient& c) {
        antes(c);
        frozen.freeze();
    };
    QStringList tiempos;
    qint64 cierre = -1;
    QElapsedTimer reloj;
    bool cerrado = false;
    QObject::connect(form.get(), &QObject::destroyed, [&] { cerrado = true; });
    // Observed from inside the run: the elapsed label, then the close once it has moved twice.
    QTimer mirar;
    mirar.setInterval(50);
    QObject::connect(&mirar, &QTimer::timeout, [&] {
        if (cierre >= 0 || !f.PgeProceso->isTabVisible(3)) return;
        const QString t = f.LblEllapsed_->text();
        if (tiempos.isEmpty() || tiempos.last() != t) tiempos << t;
        if (tiempos.size() < 3) return;
        captura(&f, QStringLiteral("frm_nm_vadar_servidor_congelado"));
        dialogs.answer(ui::mrYes);
        reloj.start();
        cierre = 0;
        f.close();
    });
    mirar.start();
    f.BitBtnAcepta->click();
    esperarFin(f);
    mirar.stop();
    ASSERT_EQ(cierre, 0) << "the elapsed time did not move: " << tiempos.join(" | ").toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 10000);
    cierre = reloj.elapsed();
    EXPECT_LT(cierre, 5000) << "closing took " << cierre << " ms";
    EXPECT_EQ(dialogs.requests()[0].text,
              QStringLiteral("Hay un proceso en ejecución. ¿Desea cancelarlo y cerrar?"));
    // a run cut at the clerk's request is cancelled, not failed: no technical text comes with it
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Proceso Cancelado."))
        << dialogs.messages().join(" | ").toStdString();
    EXPECT_FALSE(cliente.HayHilosEnEjecucion());
    reloj.restart();
    form.reset();
    EXPECT_LT(reloj.elapsed(), 2000) << "freeing the closed form waited on the server";
    (void)cerrado;
    frozen.resume();
}

// A status poll that the frozen server never answers does not hold the window: the event loop goes
// on turning (a timer of 0 ms keeps firing) while the polls are out, each second of the run, also
// when the clerk asks for one with "Actualizar" or asks to cancel with "Cancelar".
TEST_F(FormStall, TheWindowKeepsTurningWhileTheStatusPollsWaitOnAFrozenServer) {
    ServerProcess frozen(demoForFreezing(),
                         {QStringLiteral("--alias"), kAppAlias + QLatin1Char('=') + demoForFreezing()});
    ASSERT_GT(frozen.port(), 0) << "the server did not start";
    ASSERT_NO_FATAL_FAILURE(abrirEn(frozen));
    forms::TFrmNmVadar& f = *form;

    process::TmvProcesoClient& cliente = *f.nmVadar().gMvProceso();
    // each poll may wait 5 s on the silent server; the question about it must not come first
    cliente.setEsperaSinRespuesta(120000);
    auto antes = cliente.OnBeforeProceso;
    cliente.OnBeforeProceso = [&, antes](process::TmvProcesoClient& c) {
        antes(c);
        frozen.freeze();
    };
    QStringList tiempos;
    QElapsedTimer hueco;
    qint64 mayorHueco = 0;
    bool midiendo = true;
    QTimer vuelta;
    vuelta.setInterval(0);
    QObject::connect(&vuelta, &QTimer::timeout, [&] {
        if (!midiendo || !f.PgeProceso->isTabVisible(3)) return;
        if (hueco.isValid()) mayorHueco = std::max(mayorHueco, hueco.elapsed());
        hueco.restart();
        const QString t = f.LblEllapsed_->text();
        if (!tiempos.isEmpty() && tiempos.last() == t) return;
        tiempos << t;
        if (tiempos.size() == 3) f.BitBtnActualizar->click();
        if (tiempos.size() == 4) f.BitBtn1->click();
        // four seconds of the run: the first poll, three ticks, the clerk's refresh and cancel were out
        if (tiempos.size() < 6) return;
        midiendo = false;
        captura(&f, QStringLiteral("frm_nm_vadar_sondeo_sin_respuesta"));
        dialogs.answer(ui::mrYes);
        f.close();
    });
    vuelta.start();
    f.BitBtnAcepta->click();
    esperarFin(f);
    vuelta.stop();
    ASSERT_FALSE(midiendo) << "the elapsed time did not move: " << tiempos.join(" | ").toStdString();
    EXPECT_LT(mayorHueco, 1000) << "the window stood still for " << mayorHueco << " ms";
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Proceso Cancelado."))
        << dialogs.messages().join(" | ").toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 10000);
    form.reset();
    frozen.resume();
}

// A server that froze before "Aceptar": the run's start calls (the settings file, the error log,
// the server's date) wait on their own thread, the window goes on turning (a timer of 0 ms keeps
// firing) with the statistics page shown, the question about the silent server comes as during a
// run and "No" ends the run given up; once the server answers again a run goes through.
TEST_F(FormStall, AServerFrozenBeforeAcceptDoesNotHoldTheWindow) {
    ServerProcess frozen(demoForFreezing(),
                         {QStringLiteral("--alias"), kAppAlias + QLatin1Char('=') + demoForFreezing()});
    ASSERT_GT(frozen.port(), 0) << "the server did not start";
    ASSERT_NO_FATAL_FAILURE(abrirEn(frozen));
    forms::TFrmNmVadar& f = *form;

    process::TmvProcesoClient& cliente = *f.nmVadar().gMvProceso();
    cliente.setEsperaSinRespuesta(3000);
    // the form's own calls give a silent server up as soon
    rpc::TransportSettings t = f.engine().DCOMCnction().transportSettings();
    t.stallTimeoutMs = 3000;
    f.engine().DCOMCnction().setTransportSettings(t);
    dialogs.answer(ui::mrNo);
    frozen.freeze();
    QElapsedTimer hueco;
    qint64 mayorHueco = 0;
    int vueltas = 0;
    bool pagina = false;
    QTimer vuelta;
    vuelta.setInterval(0);
    QObject::connect(&vuelta, &QTimer::timeout, [&] {
        if (hueco.isValid()) mayorHueco = std::max(mayorHueco, hueco.elapsed());
        hueco.restart();
        ++vueltas;
        pagina = pagina || f.PgeProceso->isTabVisible(3);
    });
    vuelta.start();
    QElapsedTimer reloj;
    reloj.start();
    // a click that holds the window is let go after 10 s (the server thawed), for the test to say so
    std::atomic<bool> volvio{false};
    std::thread guardia([&] {
        for (int i = 0; i < 200 && !volvio; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!volvio) frozen.resume();
    });
    f.BitBtnAcepta->click();
    const qint64 clic = reloj.elapsed();
    volvio = true;
    guardia.join();
    esperarFin(f, 30000);
    vuelta.stop();
    EXPECT_LT(clic, 200) << "the click held the window " << clic << " ms";
    EXPECT_LT(mayorHueco, 200) << "the window stood still for " << mayorHueco << " ms";
    EXPECT_GT(vueltas, 10);
    EXPECT_TRUE(pagina) << "the statistics page showed during the run";
    EXPECT_LT(reloj.elapsed(), 20000);
    const QStringList mensajes = dialogs.messages();
    ASSERT_EQ(mensajes.size(), 2) << mensajes.join(" | ").toStdString();
    EXPECT_TRUE(mensajes[0].startsWith(QStringLiteral("El servidor no responde desde hace ")))
        << mensajes[0].toStdString();
    EXPECT_TRUE(mensajes[1].startsWith(QStringLiteral("Proceso Cancelado.\rTiempo de Ejecución: ")))
        << mensajes[1].toStdString();
    EXPECT_TRUE(
        mensajes[1].endsWith(QStringLiteral("\r") + cliente.MensajeSinRespuesta() + QStringLiteral("\r\n")))
        << mensajes[1].toStdString();
    EXPECT_FALSE(f.PgeProceso->isTabVisible(3));
    EXPECT_TRUE(f.BitBtnAcepta->isEnabled());
    captura(&f, QStringLiteral("frm_nm_vadar_servidor_congelado_al_aceptar"));

    // once it answers again, a run goes through
    frozen.resume();
    dialogs.clear();
    f.BitBtnAcepta->click();
    esperarFin(f, 60000);
    EXPECT_TRUE(dialogs.messages().join(" | ").contains(QStringLiteral("Proceso terminado Exitosamente")))
        << dialogs.messages().join(" | ").toStdString();
}

}  // namespace
}  // namespace veltra::test
