#include "server/http/rpc_dispatcher.h"

#include "platform/db/company_scope.h"
#include "platform/rpc/wire_message.h"

namespace veltra::server {

namespace {

DispatchAnswer failed(const QString& message) {
    rpc::Response r;
    r.failed = true;
    r.error = message;
    return {200, rpc::encodeResponse(r)};
}

QString bearerToken(const QString& authorization) {
    static const QString prefix = QStringLiteral("Bearer ");
    if (!authorization.startsWith(prefix, Qt::CaseInsensitive)) return QString();
    return authorization.mid(prefix.size()).trimmed();
}

}  // namespace

Admission RpcDispatcher::admit(const QString& authorization, const QString& clientAddress) const {
    Admission a;
    a.ctx.clientAddress = clientAddress;
    a.ctx.token = bearerToken(authorization);
    a.ctx.databaseUrl = databaseUrl_;
    a.hasToken = !a.ctx.token.isEmpty();
    if (!a.hasToken || !validator_) return a;
    try {
        a.valid = validator_(a.ctx);
    } catch (const std::exception&) {
        a.valid = false;
        a.unavailable = true;
    }
    return a;
}

DispatchAnswer RpcDispatcher::dispatch(const QByteArray& body, Admission admission) const {
    rpc::Request request;
    try {
        request = rpc::decodeRequest(body);
    } catch (const std::exception& e) {
        return {400, QByteArray("solicitud mal formada: ") + e.what()};
    }
    CallContext ctx = std::move(admission.ctx);
    ctx.method = request.method;
    ctx.packetArgs = std::move(request.packetArgs);

    const MethodRegistry::Entry* entry = methods_.find(request.method);
    // Unknown names are not told apart from known ones until a session exists.
    if ((!entry || entry->access == Access::Session) && !admission.valid)
        return admission.unavailable ? DispatchAnswer{503, QByteArray(kDatabaseUnavailable)}
                                     : DispatchAnswer{401, QByteArray("se requiere una sesión válida")};
    if (!entry) return failed(QStringLiteral("El servidor no tiene el método '%1'").arg(request.method));

    rpc::Response response;
    const db::CompanyScope scope(ctx.companies);
    try {
        response.result = entry->handler(ctx, request.args);
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    } catch (...) {
        return failed(QStringLiteral("Error desconocido en el método '%1'").arg(request.method));
    }
    response.args = std::move(request.args);
    response.packetResult = std::move(ctx.packetResult);
    response.token = ctx.newToken;
    try {
        return {200, rpc::encodeResponse(response)};
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
}

}  // namespace veltra::server
