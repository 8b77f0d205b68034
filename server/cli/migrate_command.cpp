/*
 * Brings a database's schema up to the version this program uses, reporting each step as it is
 * applied. run() compares the stored version with SchemaLoader::kVersion, lets Migrations::apply()
 * do the work on the same connection, then reads the version again to confirm the result.
 */
#include "server/cli/migrate_command.h"

#include "server/cli/command_line.h"

#include "platform/db/connection.h"
#include "platform/error.h"
#include "server/files/server_paths.h"
#include "server/schema/migrations.h"
#include "server/schema/schema_loader.h"

#include <QCommandLineParser>

namespace veltra::server {

// Each arg() fills the lowest marker left, so the version must come first and the default URL
// second.
QString MigrateCommand::help() {
    return QStringLiteral(
               "Uso: veltra-appserver migrate [--db URL]\n"
               "\n"
               "Lleva una base de datos creada por una versión anterior del servidor a la versión %1 del\n"
               "esquema: aplica los pasos que le faltan, cada uno en una transacción, y dice qué hizo cada\n"
               "uno. Un paso que falla no deja nada suyo: la base queda en la versión del último paso\n"
               "completo. Ningún paso borra ni cambia un valor guardado. Detenga los servidores que usan la\n"
               "base antes de migrarla y haga una copia de respaldo.\n"
               "\n"
               "  --db URL     base de datos: sqlite:/ruta/archivo.db o "
               "postgresql://usuario@servidor:puerto/base\n"
               "               (por omisión %2)\n"
               "  -h, --help   muestra esta ayuda\n")
        .arg(schema::SchemaLoader::kVersion)
        .arg(defaultDatabaseUrl());
}

int MigrateCommand::run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QString(), QStringLiteral("URL"));
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({db, helpOpt});
    if (const auto status =
            CommandLine{QStringLiteral("migrate"), help()}.parse(parser, args, helpOpt, out, err))
        return *status;
    try {
        const db::DatabaseUrl url =
            db::DatabaseUrl::parse(parser.isSet(db) ? parser.value(db) : defaultDatabaseUrl());
        db::Connection connection(url);
        const int from = schema::SchemaLoader::version(connection);
        // requireCurrent() is called for the error it raises on a mismatch. It has to come before
        // apply(), as nothing below treats a newer database separately.
        if (from > schema::SchemaLoader::kVersion) schema::SchemaLoader::requireCurrent(connection);
        // Running the command again on a current database changes nothing and answers 0.
        if (from == schema::SchemaLoader::kVersion) {
            out << "La base de datos " << url.display() << " ya está en la versión " << from
                << "; no hay pasos que aplicar.\n";
            return 0;
        }
        // A version of 0 gets no "is at version" message and goes straight on to the steps.
        if (from > 0)
            out << "La base de datos " << url.display() << " está en la versión " << from
                << "; este programa usa la versión " << schema::SchemaLoader::kVersion << ".\n";
        // Shown before the steps begin, as they may take a while.
        out.flush();
        const auto reports = schema::Migrations::apply(
            connection, schema::Migrations::steps(), [&out](const schema::StepReport& r) {
                out << "Paso " << r.version << " (" << r.name << ") aplicado: " << r.applied << " cambios";
                if (r.skipped > 0)
                    out << ", " << r.skipped << " sin efecto (ya estaban o son del otro motor)";
                out << ".\n";
                out.flush();
            });
        // Read back from the database instead of worked out from the reports, so the message
        // states what is really stored.
        const int now = schema::SchemaLoader::version(connection);
        out << "La base de datos está en la versión " << now << " (" << reports.size()
            << " pasos aplicados).\n";
        // Applying steps without an error is not enough: a version that still differs goes to
        // requireCurrent() before success is answered.
        if (now != schema::SchemaLoader::kVersion) schema::SchemaLoader::requireCurrent(connection);
        return 0;
    } catch (const Error& e) {
        // The two streams are buffered separately; flushing this one first keeps the completed
        // steps above the error on a shared terminal.
        out.flush();
        err << "Error: " << e.message() << "\n";
        return 1;
    }
}

}  // namespace veltra::server
