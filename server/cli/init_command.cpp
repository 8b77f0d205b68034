#include "server/cli/init_command.h"

#include "server/cli/command_line.h"

#include "platform/db/connection.h"
#include "platform/error.h"
#include "server/auth/server_key.h"
#include "server/demo/demo_data.h"
#include "server/files/server_paths.h"
#include "server/schema/base_data.h"
#include "server/schema/schema_loader.h"

#include <openssl/rand.h>
#include <QCommandLineParser>
#include <QElapsedTimer>

namespace veltra::server {

namespace {

QString generatedPassword() {
    QByteArray bytes(12, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size())) != 1)
        throw Error(QStringLiteral("No fue posible obtener datos aleatorios"));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

QString InitCommand::help() {
    return QStringLiteral(
               "Uso: veltra-appserver init [--db URL] [--demo] [--employees N] [--password CLAVE] [--seed "
               "N]\n"
               "                           [--companies N]\n"
               "\n"
               "Crea las tablas del servidor de aplicaciones, los registros base y el archivo de clave del\n"
               "servidor (%1) cuando no existe.\n"
               "\n"
               "  --db URL          base de datos: sqlite:/ruta/archivo.db o "
               "postgresql://usuario@servidor:puerto/base\n"
               "                    (por omisión %2)\n"
               "  --demo            carga los datos de demostración: dos empresas, usuarios supervisor, "
               "normal y\n"
               "                    auditor, empleados, contratos, acumulados, prenómina y prototipos\n"
               "  --employees N     número de empleados de demostración (por omisión 120): el 60 % en la "
               "primera\n"
               "                    empresa y el resto por partes iguales en las demás\n"
               "  --companies N     número de empresas de demostración, 1 a %3 (por omisión 2)\n"
               "  --password CLAVE  clave de los usuarios de demostración; sin ella se genera una y se "
               "muestra una vez\n"
               "  --seed N          semilla de los datos de demostración (por omisión 20240611)\n"
               "  -h, --help        muestra esta ayuda\n")
        .arg(defaultKeyFile(), defaultDatabaseUrl())
        .arg(demo::DemoOptions::kMaxCompanies);
}

int InitCommand::run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QString(), QStringLiteral("URL"));
    const QCommandLineOption demoOpt(QStringLiteral("demo"));
    const QCommandLineOption employees(QStringLiteral("employees"), QString(), QStringLiteral("N"));
    const QCommandLineOption companies(QStringLiteral("companies"), QString(), QStringLiteral("N"));
    const QCommandLineOption password(QStringLiteral("password"), QString(), QStringLiteral("CLAVE"));
    const QCommandLineOption seed(QStringLiteral("seed"), QString(), QStringLiteral("N"));
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({db, demoOpt, employees, companies, password, seed, helpOpt});
    if (const auto status =
            CommandLine{QStringLiteral("init"), help()}.parse(parser, args, helpOpt, out, err))
        return *status;
    try {
        demo::DemoOptions options;
        if (parser.isSet(employees)) {
            bool ok = false;
            options.employees = parser.value(employees).toInt(&ok);
            if (!ok || options.employees < 1)
                throw Error(QStringLiteral("--employees necesita un número entero positivo"));
        }
        if (parser.isSet(companies)) {
            bool ok = false;
            options.companies = parser.value(companies).toInt(&ok);
            if (!ok || options.companies < 1 || options.companies > demo::DemoOptions::kMaxCompanies)
                throw Error(QStringLiteral("--companies necesita un número entre 1 y %1")
                                .arg(demo::DemoOptions::kMaxCompanies));
        }
        if (parser.isSet(seed)) {
            bool ok = false;
            options.seed = parser.value(seed).toULongLong(&ok);
            if (!ok) throw Error(QStringLiteral("--seed necesita un número entero"));
        }
        const bool withDemo = parser.isSet(demoOpt);
        if (!withDemo && (parser.isSet(employees) || parser.isSet(password) || parser.isSet(seed)))
            throw Error(QStringLiteral("--employees, --password y --seed solo valen con --demo"));
        if (!withDemo && parser.isSet(companies))
            throw Error(QStringLiteral("--companies solo vale con --demo"));

        const db::DatabaseUrl url =
            db::DatabaseUrl::parse(parser.isSet(db) ? parser.value(db) : defaultDatabaseUrl());
        QElapsedTimer clock;
        clock.start();
        db::Connection connection(url);
        const int statements = schema::SchemaLoader::load(connection);
        schema::BaseData::ensure(connection);
        out << "Esquema creado en " << url.display() << " (" << statements << " sentencias).\n";

        bool created = false;
        options.serverKey = auth::ServerKey::loadOrCreate(defaultKeyFile(), &created);
        out << (created ? "Clave del servidor creada en " : "Clave del servidor existente en ")
            << defaultKeyFile() << "\n";

        if (withDemo) {
            const bool generated = !parser.isSet(password);
            options.password = generated ? generatedPassword() : parser.value(password);
            if (options.password.isEmpty()) throw Error(QStringLiteral("--password no puede ser vacía"));
            const demo::DemoSummary s = demo::DemoData::generate(connection, options);
            out << "Datos de demostración: " << s.companies << " empresas, " << s.employees << " empleados, "
                << s.contracts << " contratos, " << s.accumulated << " movimientos acumulados, "
                << s.prePayroll << " movimientos de prenómina, " << s.prototypes << " prototipos.\n";
            out << "Usuarios: " << s.users.join(QStringLiteral(", ")) << "\n";
            if (generated)
                out << "Clave de los usuarios de demostración (no se volverá a mostrar): " << options.password
                    << "\n";
        }
        out << "Terminado en " << QString::number(clock.elapsed() / 1000.0, 'f', 1) << " s.\n";
        return 0;
    } catch (const Error& e) {
        err << "Error: " << e.message() << "\n";
        return 1;
    }
}

}  // namespace veltra::server
