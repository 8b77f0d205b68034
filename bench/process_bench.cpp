// The process engine's cost: one process function over 10,000 records run with 1, 2, 4, 8 and 16
// workers against an application server on loopback. The function does a fixed amount of work per
// record and reports its own time; the engine's overhead is what the run took beyond the server's
// critical path (the latest worker's start offset plus its own time), the start spacing of 500 ms
// a worker included in that path. Prints the machine's core count, times, speed-ups against one
// worker and the overhead.
#include "host/session_context.h"
#include "platform/data/client_dataset.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "process/tmv_parametros.h"
#include "process/tmv_proceso_client.h"
#include "process/tmv_thread.h"
#include "protocol/packed_params.h"
#include "protocol/parameter_tags.h"
#include "server/app/app_server.h"
#include "server/cli/init_command.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>

using namespace veltra;
using namespace veltra::process;

namespace {

constexpr int kRegistros = 10000;
const QString kClave = QStringLiteral("Clave.Bench.123");

// About a millisecond of hashing per record on a current core.
QByteArray trabajo(int pos) {
    QByteArray data = QByteArray::number(pos).repeated(64);
    for (int i = 0; i < 2000; ++i) data = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    return data;
}

int intOf(const std::optional<QString>& t) {
    return t ? t->toInt() : 0;
}

void registrarFuncion(server::AppServer& app) {
    app.generic().add(QStringLiteral("BenchProcesar"),
                      [](server::GenericContext&, const VariantArray& input) {
                          QElapsedTimer t;
                          t.start();
                          const int first = intOf(protocol::SpecialParams::value(input, ParamTag::IdxMinimo));
                          const int last = intOf(protocol::SpecialParams::value(input, ParamTag::IdxMaximo));
                          QByteArray acc;
                          for (int pos = first; first > 0 && pos <= last; ++pos) acc = trabajo(pos);
                          VariantArray out = protocol::SpecialParams::pack(
                              {{QStringLiteral("TiempoServidorMs"), Variant(double(t.elapsed()))}});
                          protocol::SpecialParams::append(out, ParamTag::RegProc,
                                                          QString::number(first > 0 ? last - first + 1 : 0));
                          return server::GenericResult::ok(out);
                      });
}

struct Medida {
    int hilos = 0;
    double totalMs = 0;
    double caminoServidorMs = 0;
    double trabajoMaxMs = 0;  // the slowest worker's own time
    int registros = 0;
    bool error = false;
};

Medida correr(rpc::DCOMConnection& conn, data::ClientDataSet& ds, int hilos) {
    TmvProcesoClient client(nullptr, &conn);
    client.setCantHilosSesion(20);
    Medida m;
    QList<double> tiempos;
    client.OnConsolidate = [&](TmvProcesoClient&, int, Variant&, TmvParametros& p) {
        tiempos << p.GetParametro(QStringLiteral("TiempoServidorMs"))->AsFloat();
    };
    client.OnTerminate = [&](TmvProcesoClient& c, bool error, bool) {
        m.error = error;
        m.registros = c.TotalRegistros();
        m.hilos = int(c.Hilos().size());
    };
    client.Init();
    client.setConsulta(&ds, QString());
    client.setNumHilos(hilos);
    client.mvParams().SetParam(QStringLiteral("json"), Variant(QStringLiteral("{}")));
    QElapsedTimer t;
    t.start();
    client.Procesar(QStringLiteral("BenchProcesar"));
    m.totalMs = double(t.elapsed());
    for (int i = 0; i < tiempos.size(); ++i) {
        m.caminoServidorMs = std::max(m.caminoServidorMs, i * 500.0 + tiempos[i]);
        m.trabajoMaxMs = std::max(m.trabajoMaxMs, tiempos[i]);
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    qputenv("VELTRA_ROOT", QDir(root.path()).filePath(QStringLiteral("Veltra")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(root.path()).filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);

    const QString db = QStringLiteral("sqlite:") + QDir(root.path()).filePath(QStringLiteral("bench.db"));
    QString o, e;
    QTextStream out(&o), err(&e);
    if (server::InitCommand::run(
            {QStringLiteral("--db"), db, QStringLiteral("--demo"), QStringLiteral("--employees"),
             QStringLiteral("10"), QStringLiteral("--password"), kClave},
            out, err) != 0) {
        std::fprintf(stderr, "init: %s\n", e.toUtf8().constData());
        return 1;
    }
    server::AppConfig config;
    config.databaseUrl = db;
    config.listenPort = 0;
    config.workers = 20;
    config.filesDir = QDir(root.path()).filePath(QStringLiteral("files"));
    server::AppServer server(config);
    registrarFuncion(server);
    server.start();

    SessionContext session;
    session.gStCodiUsua = QStringLiteral("SUPERVIS");
    session.gStPassUsua = kClave;
    session.gStCodiEmpr = QStringLiteral("1");
    session.gStTipoUsuario = QStringLiteral("D");
    session.gStNombProg = QStringLiteral("VNmVadar");
    session.gStProtocolo = QStringLiteral("DCOM");
    setCurrentSession(&session);
    rpc::DCOMConnection conn;
    conn.setComputerName(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    conn.setServerName(QString::fromLatin1(rpc::ServerRegistry::kModuleProgId));
    VariantArray login{Variant(QString()), Variant(session.gStCodiUsua),
                       Variant(kClave),    Variant(QStringLiteral("D")),
                       Variant(1),         Variant(session.gStNombProg),
                       Variant(QString()), Variant(QStringLiteral("DCOM"))};
    VariantArray args{Variant(login), Variant(), Variant(QString())};
    if (conn.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt() != 0) {
        std::fprintf(stderr, "login: %s\n", args[2].toString().toUtf8().constData());
        return 1;
    }
    session.gInSessionID = args[1][12].toInt();

    data::ClientDataSet ds;
    ds.GetFieldDefs().Add(QStringLiteral("COD_EMPL"), data::FieldType::Integer);
    ds.CreateDataSet();
    for (int i = 1; i <= kRegistros; ++i) ds.AppendRecord({Variant(i)});

    std::printf("núcleos de la máquina: %d\n", QThread::idealThreadCount());
    std::printf(
        "espaciado entre arranques: 500 ms por hilo; camino del servidor = arranque del hilo + su trabajo\n");
    std::printf("%-6s %9s %12s %12s %13s %12s %13s %9s\n", "hilos", "total ms", "camino ms", "trabajo ms",
                "acel. total", "acel. trab.", "sobrecosto ms", "registros");
    double base = 0, baseTrabajo = 0;
    for (int hilos : {1, 2, 4, 8, 16}) {
        const Medida m = correr(conn, ds, hilos);
        if (hilos == 1) {
            base = m.totalMs;
            baseTrabajo = m.trabajoMaxMs;
        }
        std::printf("%-6d %9.0f %12.0f %12.0f %13.2f %12.2f %13.0f %9d%s\n", m.hilos, m.totalMs,
                    m.caminoServidorMs, m.trabajoMaxMs, base / m.totalMs, baseTrabajo / m.trabajoMaxMs,
                    m.totalMs - m.caminoServidorMs, m.registros, m.error ? "  (con errores)" : "");
    }
    setCurrentSession(nullptr);
    server.stop();
    return 0;
}
