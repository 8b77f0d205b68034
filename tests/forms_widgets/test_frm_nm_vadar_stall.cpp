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
#include <QTextStream>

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

class FormStall : public FormTest {};

TEST_F(FormStall, NoToTheQuestionEndsTheRunAsCancelledAndTheFormWorksOnceTheServerDoes) {
    ServerProcess frozen(demoForFreezing(),
                         {QStringLiteral("--alias"), kAppAlias + QLatin1Char('=') + demoForFreezing()});
    ASSERT_GT(frozen.port(), 0) << "the server did not start";
    sesionDemo(session, *server, QStringLiteral("SUPERVIS"));
    session.gStParSrv = frozen.computerName();
    dtm = std::make_unique<forms::TDtmNmVadar>();
    form = std::make_unique<forms::TFrmNmVadar>(session, *dtm);
    form->show();
    QApplication::processEvents();
    forms::TFrmNmVadar& f = *form;
    ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
    f.nmVadar().VSDBQbe1().Vquery(QString());
    const int registros = f.nmVadar().dtm().QryNmVadar().RecordCount();
    ASSERT_GT(registros, 0);

    process::TmvProcesoClient& cliente = *f.nmVadar().gMvProceso();
    cliente.setEsperaSinRespuesta(2000);
    // frozen once the statistics page shows, before any worker reaches the server
    auto antes = cliente.OnBeforeProceso;
    cliente.OnBeforeProceso = [&, antes](process::TmvProcesoClient& c) {
        antes(c);
        frozen.freeze();
    };
    dialogs.answer(ui::mrNo);
    QElapsedTimer reloj;
    reloj.start();
    f.BitBtnAcepta->click();
    EXPECT_LT(reloj.elapsed(), 30000);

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
    captura(&f, QStringLiteral("frm_nm_vadar_servidor_sin_respuesta"));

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

}  // namespace
}  // namespace veltra::test
