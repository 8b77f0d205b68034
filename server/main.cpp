// veltra-appserver: the application server of the payments tabulation. `init` creates the
// database; `serve` answers the module over HTTP(S) until SIGTERM or SIGINT.
#include "platform/error.h"
#include "platform/sys.h"
#include "server/app/app_server.h"
#include "server/app/listen_policy.h"
#include "server/app/serve_options.h"
#include "server/cli/cert_command.h"
#include "server/cli/config_file.h"
#include "server/cli/init_command.h"
#include "server/cli/migrate_command.h"
#include "server/http/event_log.h"
#include "server/notes/note_functions.h"
#include "server/tabulation/tabulation_functions.h"
#include "veltra_build_info.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>
#include <QGuiApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

namespace {

const char* kUsage =
    "Uso: veltra-appserver <orden> [opciones]\n"
    "\n"
    "Órdenes:\n"
    "  init    crea el esquema de la base de datos (y con --demo los datos de demostración)\n"
    "  migrate lleva una base de datos de una versión anterior a la versión del esquema de este programa\n"
    "  serve   atiende a los clientes por HTTP(S)\n"
    "  cert    crea un certificado autofirmado y su clave para HTTPS\n"
    "\n"
    "veltra-appserver <orden> --help muestra las opciones de cada orden; veltra-appserver --version, la\n"
    "versión, la compilación y la versión del esquema de la base de datos.\n";

int serve(const QStringList& args, QTextStream& out, QTextStream& err) {
    using namespace veltra::server;
    ServeOptions::Parsed parsed;
    try {
        parsed = ServeOptions::parse(ConfigFile::merge(args));
    } catch (const veltra::Error& e) {
        err << "Error: " << e.message() << "\n\n" << ServeOptions::help();
        return 2;
    }
    if (parsed.help) {
        out << ServeOptions::help();
        return 0;
    }
    LogFormat format = LogFormat::Text;
    parseLogFormat(parsed.logFormat, format);
    installEventLog(format);
    // before anything is bound: a refused address is never listened on
    const ListenCheck listen = checkListen(parsed.config);
    if (!listen.refusal.isEmpty()) {
        qCritical().noquote() << listen.refusal;
        return 1;
    }
    if (!listen.warning.isEmpty()) qWarning().noquote() << listen.warning;
    // The signals wait for this thread alone: every thread started from here on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        AppServer server(parsed.config);
        tabulation::TabulationSettings tabulation;
        tabulation.locale = parsed.config.locale;
        tabulation::registerTabulationFunctions(server, tabulation);
        notes::NoteMailSettings notesMail;
        notesMail.allowLegacyTls = parsed.config.allowLegacyTls;
        notes::registerNoteFunctions(server, notesMail);
        server.start();
        out << "veltra-appserver " << AppServer::kVersion << " escuchando en " << server.address() << "\n";
        out.flush();
        qInfo().noquote() << "escuchando en" << server.address();
        if (!server.metricsAddress().isEmpty())
            qInfo().noquote() << "métricas y estado en" << server.metricsAddress();
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Stops listening, lets the calls in progress finish, then closes the databases.
        server.stop();
        out << "veltra-appserver detenido (" << (signal == SIGTERM ? "SIGTERM" : "SIGINT") << ")\n";
        return 0;
    } catch (const veltra::Error& e) {
        qCritical().noquote() << "Error:" << e.message();
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && veltraAsksVersion(argc, argv)) {
        veltraPrintVersion("veltra-appserver");
        return 0;
    }
    veltra::sys::ignoreBrokenPipe();
    // The database, its write-ahead log, the key and the run folders hold payroll data and
    // secrets: what the server creates is its own user's alone (files 0600, folders 0700).
    ::umask(0077);
    // Pay statements are laid out with QtGui: a server has no display, so the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltra-appserver"));
    QTextStream out(stdout), err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        out << kUsage;
        return command.isEmpty() ? 2 : 0;
    }
    if (command == QLatin1String("init")) return veltra::server::InitCommand::run(args.mid(1), out, err);
    if (command == QLatin1String("migrate"))
        return veltra::server::MigrateCommand::run(args.mid(1), out, err);
    if (command == QLatin1String("serve")) return serve(args.mid(1), out, err);
    if (command == QLatin1String("cert")) return veltra::server::certCommand(args.mid(1), out, err);
    err << "Orden desconocida: " << command << "\n\n" << kUsage;
    return 2;
}
