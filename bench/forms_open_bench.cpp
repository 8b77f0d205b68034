// Opening the payments tabulation form: a demo database on SQLite (VELTRA_BENCH_EMPLOYEES
// employees, 500 by default), an in-process application server, and the form shown the way the
// host shows it, on the offscreen platform in the Fusion style, several times. Printed per
// opening: the whole show (login included), the login round trip alone (the same ProgramLogin
// over a fresh connection), and what the form needs after the login answer to be usable (the
// permissions, the company list, the company change with its dates, default prototype, settings
// file and flags, and the empty selection), with its ratio to the 1 s goal.
#include "host/session_context.h"
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "modules/vnmvadar/widgets/frm_nm_vadar.h"
#include "platform/db/connection.h"
#include "platform/db/database_url.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "platform/ui/scripted_dialogs.h"
#include "server/app/app_server.h"
#include "server/demo/demo_data.h"
#include "server/schema/schema_loader.h"
#include "server/tabulation/tabulation_functions.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace veltra;

namespace {

const QString kPassword = QStringLiteral("Clave-Banco-Ñandú");

double loginMs(int port) {
    rpc::DCOMConnection c;
    c.setComputerName(QStringLiteral("127.0.0.1:%1").arg(port));
    c.setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
    c.Open();
    VariantArray in{"VELTRA", "SUPERVIS", kPassword, "C", 1, "VNmVadar", "127.0.0.1", "DCOM"};
    VariantArray args{Variant(in), Variant(), Variant(QString())};
    QElapsedTimer t;
    t.start();
    c.AppServer().invoke(QStringLiteral("ProgramLogin"), args);
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    qputenv("VELTRA_ROOT", QDir(root.path()).filePath("Veltra").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(root.path()).filePath("data").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const int employees = qEnvironmentVariableIntValue("VELTRA_BENCH_EMPLOYEES") > 0
                              ? qEnvironmentVariableIntValue("VELTRA_BENCH_EMPLOYEES")
                              : 500;
    const QString url = QStringLiteral("sqlite:") + QDir(root.path()).filePath("bench.db");
    {
        db::Connection c(db::DatabaseUrl::parse(url));
        schema::SchemaLoader::load(c);
        demo::DemoOptions o;
        o.employees = employees;
        o.today = QDate(2024, 3, 15);
        o.password = kPassword;
        o.serverKey = QByteArray(32, 'B');
        demo::DemoData::generate(c, o);
    }
    server::AppConfig config;
    config.databaseUrl = url;
    config.aliases = {{"VELTRA", url}};
    config.listenPort = 0;
    config.filesDir = QDir(root.path()).filePath("files");
    server::AppServer appServer(config);
    server::tabulation::TabulationSettings settings;
    settings.serverKey = QByteArray(32, 'B');
    server::tabulation::registerTabulationFunctions(appServer, settings);
    const int port = appServer.start();

    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(dialogs);
    constexpr int kVeces = 7;
    std::vector<double> show, login, after;
    for (int i = 0; i < kVeces; ++i) {
        SessionContext s;
        s.gStParSrv = QStringLiteral("127.0.0.1:%1").arg(port);
        s.gStProtocolo = QStringLiteral("DCOM");
        s.gStAliasCnx = QStringLiteral("VELTRA");
        s.gStParUsu = QStringLiteral("SUPERVIS");
        s.gStParPas = kPassword;
        s.gStParEmp = QStringLiteral("1C");
        s.gStServerGUID = QString::fromLatin1(rpc::ServerRegistry::kModuleClassId);
        SessionContext* previous = setCurrentSession(&s);
        forms::TDtmNmVadar dtm;
        {
            forms::TFrmNmVadar form(s, dtm);
            QElapsedTimer t;
            t.start();
            form.show();
            QApplication::processEvents();
            const double ms = t.nsecsElapsed() / 1e6;
            if (!form.engine().estado.sesionLista) {
                std::fprintf(stderr, "the form did not open: %s\n",
                             qPrintable(dialogs.messages().join(" | ")));
                return 1;
            }
            const double l = loginMs(port);
            show.push_back(ms);
            login.push_back(l);
            after.push_back(std::max(0.0, ms - l));
            form.close();
        }
        setCurrentSession(previous);
    }
    std::printf("demo database: %d employees, %d openings of the form (medians)\n", employees, kVeces);
    std::printf("%26s %10.1f ms\n", "show, login included", median(show));
    std::printf("%26s %10.1f ms\n", "login round trip", median(login));
    std::printf("%26s %10.1f ms   (%.3f of the 1 s goal)\n", "usable after the answer", median(after),
                median(after) / 1000.0);
    appServer.stop();
    return 0;
}
