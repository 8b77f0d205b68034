// Whole runs of the process client against the real application server over loopback: the demo
// database's contracts split among 1, 4 and 20 workers give the same totals; the values the
// server returns reach the parameter list whatever the number of workers; cancellation, refused
// logins, repeated and odd answers; and a server that is killed or stalls ends the run with errors
// instead of hanging it: a frozen server (SIGSTOP) is reported after the stall time-out, the user
// may keep waiting for it or give it up, and the command line gives it up with exit status 1.
#include "process/tmv_proceso_client.h"

#include "diagnostics/tmv_dev_log.h"
#include "host/session_context.h"
#include "library/dtm_gn_libre.h"
#include "platform/data/client_dataset.h"
#include "platform/data/packet_xml.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "platform/ui/scripted_dialogs.h"
#include "process/est_timer.h"
#include "process/tmv_parametros.h"
#include "process/tmv_thread.h"
#include "protocol/packed_params.h"
#include "protocol/remote_names.h"
#include "server/app/app_server.h"
#include "server/cli/init_command.h"
#include "support/server_process.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <iostream>

using namespace veltra;
using namespace veltra::process;

namespace {

// Procesar starts the run and returns; its end arrives from the event loop (bounded here).
void esperarFin(TmvProcesoClient& c) {
    if (!c.EnCurso()) return;
    QEventLoop espera;
    const TmvNotifyEvent antes = c.OnFinProceso;
    c.OnFinProceso = [&](TmvProcesoClient& x) {
        if (antes) antes(x);
        espera.quit();
    };
    QTimer::singleShot(300000, &espera, &QEventLoop::quit);
    espera.exec();
    c.OnFinProceso = antes;
    EXPECT_FALSE(c.EnCurso()) << "the run did not end";
}

const QString kClave = QStringLiteral("Clave.Prueba.123");
const QString kContratos = QStringLiteral(
    "SELECT COD_EMPL, NRO_CONT, IND_ACTI FROM NM_CONTR WHERE COD_EMPR = 1 ORDER BY COD_EMPL, NRO_CONT");

// One demo database for the whole program: 400 employees over two companies.
QString demoDatabase() {
    static const QString url = [] {
        const QString file =
            QDir(test::tempDir(QStringLiteral("process_run"))).filePath(QStringLiteral("demo.db"));
        QString o, e;
        QTextStream out(&o), err(&e);
        const int rc = server::InitCommand::run(
            {QStringLiteral("--db"), QStringLiteral("sqlite:") + file, QStringLiteral("--demo"),
             QStringLiteral("--employees"), QStringLiteral("400"), QStringLiteral("--password"), kClave},
            out, err);
        EXPECT_EQ(rc, 0) << e.toStdString();
        return QStringLiteral("sqlite:") + file;
    }();
    return url;
}

server::AppConfig serverConfig() {
    server::AppConfig c;
    c.databaseUrl = demoDatabase();
    c.listenPort = 0;
    c.workers = 20;
    c.testFunctions = true;
    c.filesDir = test::tempDir(QStringLiteral("files"));
    return c;
}

// The real server in another process, so that it can be killed or frozen mid-run.
struct ServerProcess : test::ServerProcess {
    ServerProcess() : test::ServerProcess(demoDatabase()) {}
};

// The module's side of one user: the session values, the form's connection with its login, and
// the contracts of company 1 opened through the server's provider.
struct Module {
    SessionContext session;
    SessionContext* previous = nullptr;
    rpc::DCOMConnection conn{QStringLiteral("DCOMCnction")};
    data::ClientDataSet contratos;

    explicit Module(int port, qint64 callTimeoutMs = 0) {
        session.gStCodiUsua = QStringLiteral("SUPERVIS");
        session.gStPassUsua = kClave;
        session.gStCodiEmpr = QStringLiteral("1");
        session.gStTipoUsuario = QStringLiteral("D");
        session.gStNombProg = QStringLiteral("VNmVadar");
        session.gStProtocolo = QStringLiteral("DCOM");
        session.gStDirIP = QStringLiteral("127.0.0.1");
        previous = setCurrentSession(&session);
        rpc::TransportSettings t = rpc::TransportSettings::defaults();
        if (callTimeoutMs > 0) t.callTimeoutMs = callTimeoutMs;
        conn.setTransportSettings(t);
        conn.setComputerName(QStringLiteral("127.0.0.1:%1").arg(port));
        conn.setServerName(QString::fromLatin1(rpc::ServerRegistry::kModuleProgId));
        VariantArray login{Variant(QString()),
                           Variant(session.gStCodiUsua),
                           Variant(kClave),
                           Variant(QStringLiteral("D")),
                           Variant(1),
                           Variant(session.gStNombProg),
                           Variant(session.gStDirIP),
                           Variant(QStringLiteral("DCOM"))};
        VariantArray args{Variant(login), Variant(), Variant(QString())};
        const int rc = conn.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt();
        EXPECT_EQ(rc, 0) << args[2].toString().toStdString();
        if (rc == 0) session.gInSessionID = args[1][12].toInt();
        contratos.setRemoteServer(&conn.Provider());
        contratos.setProviderName(QStringLiteral("DtsPNmVadar"));
        contratos.setCommandText(kContratos);
        contratos.Open();
    }
    ~Module() { setCurrentSession(previous); }
};

// What the terminate handler saw.
struct Outcome {
    bool terminated = false;
    bool error = false;
    bool cancelled = false;
    int total = 0;
    int hilos = 0;
    QString stError;
    QString ruta;
    QString json;
    QList<QString> workerErrors;
};

// The status display's pause after each remote refresh only slows the tests down.
void quickStatus() {
    ProgressGaugeValue g;
    UEstProc::Inicializar(&g, 0, nullptr, nullptr, nullptr, nullptr, true);
    UEstProc::gEstTimer()->setPausaRefresco(0);
    UEstProc::gEstTimer()->OlvidarControles();
}

Outcome run(Module& m, TmvProcesoClient& client, int hilos, const QString& funcion,
            const std::function<void(TmvProcesoClient&)>& configure = {}) {
    quickStatus();
    Outcome o;
    client.OnTerminate = [&](TmvProcesoClient& c, bool error, bool cancelled) {
        o.terminated = true;
        o.error = error;
        o.cancelled = cancelled;
        o.total = c.TotalRegistros();
        o.hilos = int(c.Hilos().size());
        o.stError = c.StError();
        if (auto* p = c.mvParams().FgetParametro(QStringLiteral("ruta"))) o.ruta = p->AsString();
        if (auto* p = c.mvParams().FgetParametro(QStringLiteral("json"))) o.json = p->AsString();
        for (const auto& h : c.Hilos()) o.workerErrors << h->ThStError;
    };
    client.setCantHilosSesion(20);
    client.Init();
    client.setConsulta(&m.contratos, QStringLiteral("COD_EMPL"));
    client.setNumHilos(hilos);
    client.mvParams().SetParam(QStringLiteral("json"), Variant(QStringLiteral("{\"origen\":\"NM_ACUMU\"}")));
    if (configure) configure(client);
    client.Procesar(funcion);
    esperarFin(client);
    return o;
}

struct InProcess : ::testing::Test {
    std::unique_ptr<server::AppServer> app;
    void SetUp() override {
        app = std::make_unique<server::AppServer>(serverConfig());
        // Answers the tests need that the test function does not give.
        app->generic().add(QStringLiteral("PruebaRara"), [](server::GenericContext&, const VariantArray&) {
            VariantArray out;
            protocol::SpecialParams::append(out, QStringLiteral("<%REGPROC%>"), QStringLiteral("muchos"));
            protocol::SpecialParams::append(out, QStringLiteral("<%CANCELADO%>"), QString());
            return server::GenericResult::ok(out);
        });
        // Counts the records that came as an XML packet with the worker's input.
        app->generic().add(QStringLiteral("PruebaXml"), [](server::GenericContext&,
                                                           const VariantArray& input) {
            const QString xml =
                protocol::SpecialParams::value(input, QStringLiteral("<%__XMLDADA%>")).value_or(QString());
            // A tag sent without a value reads as "NULL".
            const int filas = xml == QLatin1String("NULL") ? 0 : int(data::packetFromXml(xml).rows.size());
            VariantArray out;
            protocol::SpecialParams::append(out, QStringLiteral("<%REGPROC%>"), QString::number(filas));
            return server::GenericResult::ok(out);
        });
        app->start();
    }
};

TEST_F(InProcess, OneFourAndTwentyWorkersGiveTheSameTotals) {
    Module m(app->port());
    const int contratos = m.contratos.RecordCount();
    ASSERT_GT(contratos, 200);
    for (int hilos : {1, 4, 20}) {
        TmvProcesoClient client(nullptr, &m.conn);
        const Outcome o = run(m, client, hilos, QStringLiteral("Procesar"));
        ASSERT_TRUE(o.terminated) << hilos;
        EXPECT_FALSE(o.error) << hilos << " " << o.stError.toStdString();
        EXPECT_FALSE(o.cancelled);
        EXPECT_EQ(o.total, contratos) << hilos;
        EXPECT_EQ(o.hilos, hilos);
        EXPECT_EQ(o.stError, QStringLiteral("\r\n")) << "a run without errors leaves one line break";
        EXPECT_EQ(o.json, QStringLiteral("{\"origen\":\"NM_ACUMU\"}"))
            << "echoed back through the parameter list";
        EXPECT_FALSE(client.TimeEllapsed().isEmpty());
    }
}

TEST_F(InProcess, TheServerFolderReachesTheFormWithOneAndWithFourWorkers) {
    Module m(app->port());
    for (int hilos : {1, 4}) {
        TmvProcesoClient client(nullptr, &m.conn);
        const Outcome o = run(m, client, hilos, QStringLiteral("Procesar"), [](TmvProcesoClient& c) {
            c.mvParams().SetParam(QStringLiteral("PruebaArchivos"), Variant(2));
        });
        EXPECT_FALSE(o.error) << o.stError.toStdString();
        EXPECT_FALSE(o.ruta.isEmpty()) << hilos << " workers";
    }
}

TEST_F(InProcess, TheSessionsWorkerCountLimitsTheRun) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    client.setCantHilosSesion(3);
    quickStatus();
    Outcome o;
    client.OnTerminate = [&](TmvProcesoClient& c, bool, bool) {
        o.hilos = int(c.Hilos().size());
        o.total = c.TotalRegistros();
    };
    client.Init();
    client.setConsulta(&m.contratos, QStringLiteral("COD_EMPL"));
    client.setNumHilos(12);
    EXPECT_EQ(client.NumeroHilos(), 3);
    client.Procesar(QStringLiteral("Procesar"));
    esperarFin(client);
    EXPECT_EQ(o.hilos, 3);
    EXPECT_EQ(o.total, m.contratos.RecordCount());
}

TEST_F(InProcess, AKeyGroupThatReachesTheEndStartsNoFurtherWorkers) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    client.SetDebugMode(true);
    // Ordered by the active flag, nine in ten contracts are one group that swallows the ranges.
    const Outcome o = run(m, client, 4, QStringLiteral("Procesar"), [&](TmvProcesoClient& c) {
        c.setConsulta(&m.contratos, QStringLiteral("IND_ACTI"));
    });
    EXPECT_FALSE(o.error) << o.stError.toStdString();
    EXPECT_LT(o.hilos, 4);
    EXPECT_EQ(client.NumeroHilos(), o.hilos);
    EXPECT_EQ(o.total, m.contratos.RecordCount()) << "every record still processed once";
    EXPECT_TRUE(
        client.mvLog().Text().contains(QStringLiteral("Numero de hilos modificado: %1").arg(o.hilos)));
}

TEST_F(InProcess, RecordsTravelAsXmlWhenAsked) {
    Module m(app->port());
    for (int hilos : {1, 4}) {
        TmvProcesoClient client(nullptr, &m.conn);
        const Outcome o = run(m, client, hilos, QStringLiteral("PruebaXml"),
                              [](TmvProcesoClient& c) { c.setEnviaData(true); });
        EXPECT_FALSE(o.error) << o.stError.toStdString();
        EXPECT_EQ(o.total, m.contratos.RecordCount()) << hilos << " workers: each gets exactly its range";
    }
    TmvProcesoClient sinDatos(nullptr, &m.conn);
    const Outcome o = run(m, sinDatos, 4, QStringLiteral("PruebaXml"));
    EXPECT_FALSE(o.error) << o.stError.toStdString();
    EXPECT_EQ(o.total, 0) << "without EnviaXMLData the packet is empty";
}

TEST_F(InProcess, OneWorkerWithoutADatasetStillRuns) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    client.SetDebugMode(true);
    quickStatus();
    Outcome o;
    client.OnTerminate = [&](TmvProcesoClient& c, bool error, bool) {
        o.terminated = true;
        o.error = error;
        o.total = c.TotalRegistros();
    };
    client.Init();
    client.mvParams().SetParam(QStringLiteral("json"), Variant(QStringLiteral("{}")));
    client.Procesar(QStringLiteral("Procesar"));
    esperarFin(client);
    ASSERT_TRUE(o.terminated);
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.total, 0);
    const QString log = client.mvLog().Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Warning: FQuery a procesar vacio")));
    EXPECT_TRUE(log.contains(QStringLiteral("Enviando hilo #1 [0,0]")));
    EXPECT_TRUE(log.contains(QStringLiteral("Hilo 1: 0 registros procesados [0,0]")))
        << "the server's log came back";
}

TEST_F(InProcess, CancellationMidRunEndsWithTheCancelledFlag) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    QTimer::singleShot(1500, &client, [&] { client.SolicitarCancelacion(); });
    const Outcome o = run(m, client, 4, QStringLiteral("Procesar"), [](TmvProcesoClient& c) {
        c.mvParams().SetParam(QStringLiteral("PruebaEsperaMs"), Variant(40));
    });
    ASSERT_TRUE(o.terminated);
    EXPECT_TRUE(o.cancelled);
    EXPECT_LT(o.total, m.contratos.RecordCount());
}

TEST_F(InProcess, RefusedLoginOfTheWorkers) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    client.ParamCNX.SetPassUsua(QStringLiteral("no es la clave"));
    const Outcome o = run(m, client, 1, QStringLiteral("Procesar"));
    ASSERT_TRUE(o.terminated);
    EXPECT_TRUE(o.error);
    ASSERT_EQ(o.workerErrors.size(), 1);
    EXPECT_TRUE(o.workerErrors[0].startsWith(
        QStringLiteral("Error en la ejecución del hilo. (#1)Error al iniciar sesión: ")))
        << o.workerErrors[0].toStdString();
    EXPECT_GT(o.workerErrors[0].size(),
              QStringLiteral("Error en la ejecución del hilo. (#1)Error al iniciar sesión: ").size());
    EXPECT_TRUE(client.gDtmLibre().ErroresLocales().value(0).contains(
        QStringLiteral("Error en la ejecución del hilo. Error al iniciar sesión: ")))
        << "recorded by the main thread without the worker number";
}

TEST_F(InProcess, WorkersFailingAlikeGiveTheTextOnce) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    const Outcome o = run(m, client, 4, QStringLiteral("NoExisteEnElServidor"));
    EXPECT_TRUE(o.error);
    EXPECT_EQ(o.hilos, 4);
    EXPECT_EQ(o.stError, QStringLiteral("Función remota no encontrada: NoExisteEnElServidor\r\n"));
}

TEST_F(InProcess, ACancelMarkWithoutValueAndATotalThatIsNoNumber) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    const Outcome o = run(m, client, 1, QStringLiteral("PruebaRara"));
    EXPECT_FALSE(o.error) << o.stError.toStdString();
    EXPECT_TRUE(o.cancelled);
    EXPECT_EQ(o.total, 0);
}

TEST_F(InProcess, ConsolidationHandlerSeesEveryWorkerInStartOrder) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    QList<int> vistos;
    int suma = 0;
    client.OnConsolidate = [&](TmvProcesoClient&, int id, Variant& out, TmvParametros& params) {
        vistos << id;
        EXPECT_EQ(out.arrayLength(), 0) << "a packed answer comes as the list";
        suma += params.GetParametro(QStringLiteral("PruebaRegistros"))->AsInteger();
        params.SetParam(QStringLiteral("Consolidado"), Variant(id));
    };
    const Outcome o = run(m, client, 4, QStringLiteral("Procesar"));
    EXPECT_EQ(vistos, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(suma, m.contratos.RecordCount());
    EXPECT_EQ(o.total, suma);
}

// The gauge and the item count follow what the server reports while the run goes on, not only
// once it has ended: one worker, a few seconds of work, several values in between.
TEST_F(InProcess, TheGaugeAndTheItemCountMoveDuringTheRun) {
    Module m(app->port());
    TmvProcesoClient client(nullptr, &m.conn);
    struct Barra : ProgressGaugeValue {
        QList<int> valores;
        void setProgress(int v) override {
            ProgressGaugeValue::setProgress(v);
            if (valores.isEmpty() || valores.last() != v) valores << v;
        }
    } barra;
    struct Etiqueta : ProgressLabelValue {
        QStringList textos;
        void setCaption(const QString& t) override {
            ProgressLabelValue::setCaption(t);
            if (textos.isEmpty() || textos.last() != t) textos << t;
        }
    } items;
    ProgressLabelValue info, tiempo, sub;
    const int total = m.contratos.RecordCount();
    ASSERT_GT(total, 100);
    const Outcome o = run(m, client, 1, QStringLiteral("Procesar"), [&](TmvProcesoClient& c) {
        c.setBarraProgreso(&barra, total, &sub, &items, &tiempo, &info);
        c.mvParams().SetParam(QStringLiteral("PruebaEsperaMs"), Variant(6000 / total));
    });
    ASSERT_TRUE(o.terminated);
    EXPECT_FALSE(o.error) << o.stError.toStdString();
    EXPECT_EQ(o.total, total);
    QList<int> entre;
    for (int v : barra.valores)
        if (v > 0 && v < total) entre << v;
    EXPECT_GE(entre.size(), 3) << "the gauge moved only at: "
                               << QStringList([&] {
                                      QStringList l;
                                      for (int v : barra.valores) l << QString::number(v);
                                      return l;
                                  }())
                                      .join(", ")
                                      .toStdString();
    const QString deTotal = QStringLiteral(" de %1").arg(total);
    int cuentas = 0;
    for (const QString& t : items.textos)
        if (t.endsWith(deTotal) && !t.startsWith(QStringLiteral("0 ")) &&
            t != QString::number(total) + deTotal)
            ++cuentas;
    EXPECT_GE(cuentas, 3) << items.textos.join(" | ").toStdString();
}

TEST(KilledServer, EndsEveryWorkerWithAnErrorAndNoHang) {
    ServerProcess server;
    ASSERT_GT(server.port(), 0) << "the server did not start";
    Module m(server.port());
    TmvProcesoClient client(nullptr, &m.conn);
    QTimer::singleShot(3000, &client, [&] { server.kill(); });
    const Outcome o = run(m, client, 4, QStringLiteral("Procesar"), [](TmvProcesoClient& c) {
        c.mvParams().SetParam(QStringLiteral("PruebaEsperaMs"), Variant(200));
    });
    ASSERT_TRUE(o.terminated);
    EXPECT_TRUE(o.error);
    EXPECT_FALSE(o.cancelled);
    ASSERT_EQ(o.workerErrors.size(), 4);
    for (const QString& e : o.workerErrors)
        EXPECT_TRUE(e.startsWith(QStringLiteral("Error al llamar la función remota 'Procesar'")))
            << e.toStdString();
    EXPECT_FALSE(client.TimeEllapsed().isEmpty()) << "measured by the local clock";
}

TEST(StalledServer, WorkersEndAtTheCallTimeOut) {
    ServerProcess server;
    ASSERT_GT(server.port(), 0) << "the server did not start";
    Module m(server.port(), 2500);
    TmvProcesoClient client(nullptr, &m.conn);
    QTimer::singleShot(2500, &client, [&] { server.freeze(); });
    const Outcome o = run(m, client, 2, QStringLiteral("Procesar"), [](TmvProcesoClient& c) {
        c.mvParams().SetParam(QStringLiteral("PruebaEsperaMs"), Variant(100));
    });
    server.resume();
    ASSERT_TRUE(o.terminated);
    EXPECT_TRUE(o.error);
    for (const QString& e : o.workerErrors)
        EXPECT_TRUE(e.startsWith(QStringLiteral("Error al llamar la función remota 'Procesar'")))
            << e.toStdString();
}

// Scripted answers; on the question about a silent server, `onQuestion` runs first with the
// question's number (from 1) and the time it came.
class StallDialogs : public ui::ScriptedDialogs {
  public:
    std::function<void(int)> onQuestion;
    QList<qint64> askedAt;
    ui::TModalResult MessageDlg(const QString& msg, ui::TMsgDlgType type,
                                ui::TMsgDlgButtons buttons) override {
        if (msg.startsWith(QStringLiteral("El servidor no responde desde hace "))) {
            askedAt << rpc::CallControl::nowMs();
            if (onQuestion) onQuestion(int(askedAt.size()));
        }
        return ScriptedDialogs::MessageDlg(msg, type, buttons);
    }
};

// The seconds a stall question names; -1 when the text is not the question.
int secondsOf(const QString& question) {
    static const QRegularExpression re(
        QStringLiteral("^El servidor no responde desde hace (\\d+) s\\.\r¿Desea seguir esperando\\?$"));
    const auto m = re.match(question);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Each worker takes a few seconds over its records, so that the server freezes inside their calls.
void slowRecords(TmvProcesoClient& c) {
    c.mvParams().SetParam(QStringLiteral("PruebaEsperaMs"), Variant(20));
}

TEST(StalledServer, KeepWaitingAsksAgainAfterAnotherStallAndARecoveredServerEndsTheRun) {
    ServerProcess server;
    ASSERT_GT(server.port(), 0) << "the server did not start";
    Module m(server.port());
    TmvProcesoClient client(nullptr, &m.conn);
    client.setEsperaSinRespuesta(2000);
    StallDialogs dialogs;
    ui::ScopedDialogs scoped(dialogs);
    dialogs.answer(ui::mrYes).answer(ui::mrYes);
    // still frozen at the first question, back at the second
    dialogs.onQuestion = [&](int n) {
        if (n == 2) server.resume();
    };
    QTimer::singleShot(1000, &client, [&] { server.freeze(); });
    const Outcome o = run(m, client, 2, QStringLiteral("Procesar"), slowRecords);
    ASSERT_TRUE(o.terminated);
    EXPECT_FALSE(o.error) << o.stError.toStdString();
    EXPECT_FALSE(o.cancelled);
    EXPECT_EQ(o.total, m.contratos.RecordCount()) << "every record processed once the server answered";
    EXPECT_FALSE(client.ServidorSinRespuesta());
    ASSERT_EQ(dialogs.askedAt.size(), 2) << dialogs.messages().join(" | ").toStdString();
    EXPECT_GE(dialogs.askedAt[1] - dialogs.askedAt[0], 2000)
        << "asked again only after another stall time-out";
    const auto& preguntas = dialogs.requests();
    ASSERT_EQ(preguntas.size(), 2);
    for (const auto& r : preguntas) {
        EXPECT_EQ(r.type, ui::mtWarning);
        EXPECT_EQ(r.buttons, ui::mbYes | ui::mbNo);
    }
    const int primera = secondsOf(preguntas[0].text), segunda = secondsOf(preguntas[1].text);
    EXPECT_GE(primera, 2) << preguntas[0].text.toStdString();
    EXPECT_GE(segunda, primera + 2) << "counted from the last answer, not from the first question";
}

TEST(StalledServer, GivingUpReleasesTheWorkersAtOnceAndEndsTheRunWithTheMessage) {
    ServerProcess server;
    ASSERT_GT(server.port(), 0) << "the server did not start";
    Module m(server.port());
    TmvProcesoClient client(nullptr, &m.conn);
    client.setEsperaSinRespuesta(2000);
    StallDialogs dialogs;
    ui::ScopedDialogs scoped(dialogs);
    dialogs.answer(ui::mrNo);
    // Four workers started half a second apart: the freeze finds some inside their call and the
    // last ones still logging in.
    QTimer::singleShot(1000, &client, [&] { server.freeze(); });
    const Outcome o = run(m, client, 4, QStringLiteral("Procesar"), slowRecords);
    const qint64 ended = rpc::CallControl::nowMs();
    ASSERT_TRUE(o.terminated);
    EXPECT_TRUE(o.error);
    EXPECT_TRUE(o.cancelled);
    EXPECT_TRUE(client.ServidorSinRespuesta());
    ASSERT_EQ(dialogs.askedAt.size(), 1);
    EXPECT_LT(ended - dialogs.askedAt[0], 10000)
        << "the workers were released, not left to their call time-out";
    EXPECT_EQ(o.stError, client.MensajeSinRespuesta() + QStringLiteral("\r\n"));
    EXPECT_EQ(QStringLiteral("%1.\r¿Desea seguir esperando?").arg(client.MensajeSinRespuesta()),
              dialogs.requests()[0].text);
    EXPECT_EQ(o.hilos, 4);
    for (const QString& e : o.workerErrors)
        EXPECT_TRUE(e.contains(QStringLiteral("la llamada fue cancelada"))) << e.toStdString();

    // the form's connection works again with the server
    server.resume();
    VariantArray args;
    EXPECT_NO_THROW(m.conn.AppServer().invoke(protocol::method::BuscarFechaServidor, args));
}

QString cliProgram() {
    return QDir(test::binaryDir()).filePath(QStringLiteral("apps/vnmvadar"));
}

// vnmvadar tabulate against the server on port, with the given stall time-out.
void startTabulation(QProcess& cli, int port, int stallSeconds) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRA_PASSWORD"), kClave);
    cli.setProcessEnvironment(env);
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start(cliProgram(), {QStringLiteral("tabulate"), QStringLiteral("--server"),
                             QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--user"),
                             QStringLiteral("SUPERVIS"), QStringLiteral("--alias"), QString(),
                             QStringLiteral("--stall-seconds"), QString::number(stallSeconds)});
}

// The command line against a server frozen once its run is under way (the summary line is out).
// A run may end before the freeze reaches the server; it is then tried again.
TEST(StalledServer, TheCommandLineGivesTheServerUpWithTheMessageAndExitStatusOne) {
    ASSERT_TRUE(QFile::exists(cliProgram())) << "vnmvadar no está construido";
    for (int intento = 1; intento <= 4; ++intento) {
        ServerProcess server;
        ASSERT_GT(server.port(), 0) << "the server did not start";
        QProcess cli;
        startTabulation(cli, server.port(), 3);
        ASSERT_TRUE(cli.waitForStarted(10000));
        QByteArray out;
        while (!out.contains("Nro. Registros") && cli.state() == QProcess::Running) {
            cli.waitForReadyRead(100);
            out += cli.readAllStandardOutput();
        }
        server.freeze();
        QElapsedTimer frozen;
        frozen.start();
        ASSERT_TRUE(cli.waitForFinished(90000)) << "vnmvadar still waits on the frozen server";
        const qint64 took = frozen.elapsed();
        out += cli.readAllStandardOutput();
        const QString salida = QString::fromUtf8(out),
                      errores = QString::fromUtf8(cli.readAllStandardError());
        if (cli.exitCode() == 0 && salida.contains(QStringLiteral("Proceso terminado Exitosamente"))) {
            std::cerr << "attempt " << intento << ": the run ended before the server froze\n";
            continue;
        }
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 1) << salida.toStdString() << errores.toStdString();
        static const QRegularExpression mensaje(
            QStringLiteral("(^|\\n)Error: El servidor no responde desde hace (\\d+) s\\n"));
        const auto hallado = mensaje.match(errores);
        ASSERT_TRUE(hallado.hasMatch()) << errores.toStdString();
        EXPECT_GE(hallado.captured(2).toInt(), 3);
        EXPECT_LT(took, 30000) << "ended within a few seconds of the stall time-out";
        EXPECT_FALSE(salida.contains(QStringLiteral("Exitosamente"))) << salida.toStdString();
        EXPECT_FALSE(salida.contains(QStringLiteral("Los archivos quedan en el servidor")))
            << salida.toStdString();
        EXPECT_TRUE(server.terminate()) << "the server ends cleanly once resumed";
        return;
    }
    FAIL() << "every run ended before the server could be frozen";
}

// Frozen before the command line even logs in: its own calls are bounded by the stall time-out
// too, not only the run's workers.
TEST(StalledServer, TheCommandLineGivesUpAServerFrozenBeforeTheRun) {
    ASSERT_TRUE(QFile::exists(cliProgram())) << "vnmvadar no está construido";
    ServerProcess server;
    ASSERT_GT(server.port(), 0) << "the server did not start";
    server.freeze();
    QProcess cli;
    QElapsedTimer clock;
    clock.start();
    startTabulation(cli, server.port(), 2);
    ASSERT_TRUE(cli.waitForStarted(10000));
    ASSERT_TRUE(cli.waitForFinished(60000)) << "vnmvadar still waits on the frozen server";
    const QString errores = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 1) << errores.toStdString();
    EXPECT_TRUE(errores.contains(QStringLiteral("El servidor no responde desde hace 2 s")))
        << errores.toStdString();
    // one stall time-out for the whole set-up, not one for each of its calls
    EXPECT_LT(clock.elapsed(), 2 * 2000 + 2000) << errores.toStdString();
    EXPECT_TRUE(server.terminate()) << "the server ends cleanly once resumed";
}

}  // namespace
