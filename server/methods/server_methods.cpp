#include "server/methods/server_methods.h"

#include "platform/datetime.h"
#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "protocol/packed_params.h"
#include "protocol/parameter_tags.h"
#include "protocol/remote_names.h"
#include "server/generic/run_state.h"
#include "server/http/server_metrics.h"
#include "server/methods/divipol.h"
#include "server/methods/ejecutar_sql.h"
#include "server/session/company_access.h"
#include "server/session/run_owner.h"

#include <QDebug>
#include <QScopeGuard>
#include <chrono>

namespace veltra::server {

namespace {

using data::FieldType;

void ensureSize(VariantArray& args, int n) {
    while (args.size() < n) args << Variant();
}

// Runs a function for a call: the run it belongs to is checked and registered first.
GenericResult runFunction(const ServerMethodsSetup& setup, const Session& caller, const QString& name,
                          const VariantArray& input) {
    GenericContext g;
    g.session = caller;
    g.runNumber = caller.number;
    g.folders = setup.folders;
    if (const std::optional<QString> id = protocol::SpecialParams::value(input, ParamTag::SessionId)) {
        bool ok = false;
        const int run = id->toInt(&ok);
        if (!ok || !RunOwner::sameUserAndCompany(setup.sessions, caller, run))
            return GenericResult::failed(
                QStringLiteral("La sesión %1 no corresponde a un proceso del usuario %2 en la empresa %3")
                    .arg(*id, caller.user)
                    .arg(caller.company));
        g.runNumber = run;
        setup.sessions.attachToRun(caller, run);
        try {
            if (setup.generic.contains(name)) RunState::registerRun(g.connection(), caller, run);
        } catch (const Error& e) {
            return GenericResult::failed(QStringLiteral("No se pudo registrar el proceso: ") + e.message());
        }
    }
    // a run's own calls; the control functions ("&...") around it are not runs
    if (name.startsWith(QLatin1Char('&')) || !setup.generic.contains(name))
        return setup.generic.dispatch(g, name, input);
    metrics::runStarted();
    const auto started = std::chrono::steady_clock::now();
    GenericResult r;
    {
        bool ok = false;
        const auto ended = qScopeGuard([&] {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            metrics::runEnded(ok, seconds);
            // the event for the log: which function of which run, how it ended, how long it took
            qInfo().noquote() << QStringLiteral("%1 del proceso %2: %3 en %4 s")
                                     .arg(name)
                                     .arg(g.runNumber)
                                     .arg(ok ? QStringLiteral("terminó") : QStringLiteral("falló"))
                                     .arg(seconds, 0, 'f', 2);
        });
        r = setup.generic.dispatch(g, name, input);
        ok = r.code == 0;
    }
    return r;
}

int intOf(const Variant& v) {
    const Variant& x = v.isArray() && v.arrayLength() > 0 ? v[0] : v;
    if (x.isEmptyOrNull()) throw Error(QStringLiteral("Falta el código de la empresa"));
    return x.toInt();
}

}  // namespace

const Session& ServerMethods::sessionOf(const CallContext& ctx) {
    const Session* s = std::any_cast<Session>(&ctx.session);
    if (!s) throw Error(QStringLiteral("Se requiere una sesión"));
    return *s;
}

void ServerMethods::registerAll(MethodRegistry& methods, const ServerMethodsSetup& setup) {
    // ProgramLogin(var login, var output, var error)
    methods.add(
        QStringLiteral("ProgramLogin"),
        [setup](CallContext& ctx, VariantArray& args) {
            ensureSize(args, 3);
            LoginService::Result r = setup.login.login(args[0], ctx.clientAddress);
            args[1] = Variant(r.output);
            args[2] = Variant(r.error);
            if (r.code == 0) ctx.newToken = r.token;
            // the password goes back to no one
            args[0] = Variant();
            return Variant(r.code);
        },
        Access::Public);

    // The bridge answers this itself; a client that calls it on the server directly is told yes.
    methods.add(
        QStringLiteral("Set_Appserver"), [](CallContext&, VariantArray&) { return Variant(0); },
        Access::Public);

    methods.add(protocol::method::BuscarFechaServidor,
                [](CallContext&, VariantArray&) { return Variant::date(dt::now()); });

    methods.add(protocol::method::AsignaEmpresa, [setup](CallContext& ctx, VariantArray& args) {
        const Session& s = sessionOf(ctx);
        ensureSize(args, 1);
        const int company = intOf(args[0]);
        const std::optional<CompanyAccess> access =
            CompanyAccessList::find(db::threadConnection(s.databaseUrl), s.user, company);
        if (!access)
            throw Error(
                QStringLiteral("El usuario %1 no tiene acceso a la empresa %2").arg(s.user).arg(company));
        setup.sessions.setCompany(s, company, access->userType);
        return Variant(0);
    });

    // The program ends: its session and token go.
    methods.add(protocol::method::ActualizarSalidas, [setup](CallContext& ctx, VariantArray&) {
        setup.sessions.close(sessionOf(ctx));
        return Variant(0);
    });

    methods.add(protocol::method::EjecutarSQL, [setup](CallContext& ctx, VariantArray& args) {
        ensureSize(args, 3);
        return Variant(EjecutarSql::run(setup.sessions, sessionOf(ctx), args));
    });

    registerDiviPol(methods);

    // BuscarPathProgramaArreglo(var programs): each program code becomes its name in the program
    // master (empty when unknown), the text the permission labels show.
    methods.add(protocol::method::BuscarPathProgramaArreglo, [](CallContext& ctx, VariantArray& args) {
        ensureSize(args, 1);
        const Session& s = sessionOf(ctx);
        const VariantArray codes = args[0].isArray() ? args[0].toArray() : VariantArray{args[0]};
        db::Connection& c = db::threadConnection(s.databaseUrl);
        VariantArray names;
        for (const Variant& code : codes) {
            const QString text = code.isEmptyOrNull() ? QString() : code.toString().trimmed().toUpper();
            const Variant name =
                c.scalar(QStringLiteral("SELECT NOM_PROG FROM GN_PROGR WHERE UPPER(RTRIM(COD_PROG)) = :PROG"),
                         {{QStringLiteral("PROG"), FieldType::String, text}});
            names << Variant(name.isEmptyOrNull() ? QString() : name.toString().trimmed());
        }
        args[0] = Variant(names);
        return Variant(0);
    });

    // Procesar(var input, var output, var error): the default process function.
    methods.add(protocol::method::Procesar, [setup](CallContext& ctx, VariantArray& args) {
        ensureSize(args, 3);
        const VariantArray input = args[0].isArray() ? args[0].toArray() : VariantArray();
        const GenericResult r = runFunction(setup, sessionOf(ctx), QStringLiteral("Procesar"), input);
        args[1] = Variant(r.output);
        args[2] = Variant(r.error);
        return Variant(r.code);
    });

    // Generic(var request, var answer): request [name, input...], answer [error, output...].
    methods.add(protocol::method::Generic, [setup](CallContext& ctx, VariantArray& args) {
        ensureSize(args, 2);
        const Session& s = sessionOf(ctx);
        if (!args[0].isArray() || args[0].arrayLength() < 1 || !args[0][0].isString()) {
            args[1] =
                Variant(VariantArray{Variant(QStringLiteral("Generic espera el nombre de la función"))});
            return Variant(1);
        }
        const VariantArray& request = args[0].toArray();
        const QString name = request[0].toString();
        const GenericResult r = runFunction(setup, s, name, request.mid(1));
        VariantArray answer{Variant(r.error)};
        answer += r.output;
        args[1] = Variant(answer);
        return Variant(r.code);
    });
}

}  // namespace veltra::server
