// veltra-appserver: the application server of the payments tabulation. `init` creates the
// database; `serve` answers the module over HTTP(S).
#include "server/cli/init_command.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

const char* kUsage =
    "Uso: veltra-appserver <orden> [opciones]\n"
    "\n"
    "Órdenes:\n"
    "  init    crea el esquema de la base de datos (y con --demo los datos de demostración)\n"
    "  serve   atiende a los clientes por HTTP(S)\n"
    "\n"
    "veltra-appserver <orden> --help muestra las opciones de cada orden.\n";

int serve(const QStringList&, QTextStream&, QTextStream& err) {
    err << "serve: not yet available\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltra-appserver"));
    QTextStream out(stdout), err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        out << kUsage;
        return command.isEmpty() ? 2 : 0;
    }
    if (command == QLatin1String("init")) return veltra::server::InitCommand::run(args.mid(1), out, err);
    if (command == QLatin1String("serve")) return serve(args.mid(1), out, err);
    err << "Orden desconocida: " << command << "\n\n" << kUsage;
    return 2;
}
