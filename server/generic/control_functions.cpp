#include "platform/datetime.h"
#include "platform/error.h"
#include "protocol/packed_params.h"
#include "protocol/remote_names.h"
#include "server/generic/builtin_functions.h"
#include "server/generic/run_state.h"
#include "server/session/run_owner.h"

#include <QDateTime>

namespace veltra::server {

namespace {

int runOf(const Variant& v) {
    if (v.isEmptyOrNull()) return 0;
    try {
        return v.toInt();
    } catch (const Error&) {
        return 0;
    }
}

}  // namespace

void registerControlFunctions(GenericRegistry& registry, SessionStore& sessions,
                              const QString& serverVersion) {
    registry.add(QStringLiteral("&Ping"), [serverVersion](GenericContext& ctx, const VariantArray&) {
        ctx.connection().scalar(QStringLiteral("SELECT 1"));
        return GenericResult{
            0,
            QStringLiteral("Servidor de aplicaciones Veltra %1 activo. Fecha del servidor: %2")
                .arg(serverVersion,
                     QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
            {}};
    });

    // The input is a parameter list with "gInSesionID"; only that run's own user may cancel it.
    registry.add(
        QStringLiteral("&SolicitarCancelacion"), [&sessions](GenericContext& ctx, const VariantArray& input) {
            const std::optional<Variant> id =
                protocol::SpecialParams::named(input, QStringLiteral("gInSesionID"));
            const int run = id ? runOf(*id) : 0;
            if (run <= 0)
                return GenericResult::failed(QStringLiteral("No se indicó la sesión del proceso a cancelar"));
            if (!RunOwner::sameUser(sessions, ctx.session, run))
                return GenericResult::failed(QStringLiteral("El proceso de la sesión %1 no es del usuario %2")
                                                 .arg(run)
                                                 .arg(ctx.session.user));
            RunState::requestCancel(ctx.connection(), run, ctx.session.user);
            return GenericResult::ok();
        });

    // [session]: the run has ended; its cancellation mark goes, then the close hooks run.
    registry.add(protocol::function::CerrarProceso,
                 [&sessions, &registry](GenericContext& ctx, const VariantArray& input) {
                     const int run = input.isEmpty() ? 0 : runOf(input[0]);
                     if (run <= 0 || !RunOwner::sameUser(sessions, ctx.session, run))
                         return GenericResult::failed(
                             QStringLiteral("La sesión %1 no es un proceso del usuario").arg(run));
                     RunState::clearCancel(ctx.connection(), run);
                     for (const RunCloseHook& hook : registry.runCloseHooks()) {
                         GenericResult r = hook(ctx, run);
                         if (r.code != 0) return r;
                     }
                     return GenericResult::ok();
                 });
}

}  // namespace veltra::server
