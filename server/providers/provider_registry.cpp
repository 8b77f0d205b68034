/*
 * Holds the providers by name and exposes them as two remote methods, one reading records and one
 * applying a delta. Each request looks up its provider, gets a ProviderCall built from the
 * request's context and the registry's settings, and receives packets through the context and row
 * failures as the method's result.
 */
#include "server/providers/provider_registry.h"

#include "platform/error.h"
#include "platform/rpc/remote_provider.h"
#include "protocol/remote_names.h"

namespace veltra::server {

// Names are keyed in upper case, so lookups ignore case and adding a name again replaces the
// provider stored under it.
Provider& ProviderRegistry::add(const QString& name) {
    auto p = std::make_shared<Provider>(name);
    providers_.insert(name.toUpper(), p);
    return *p;
}

const Provider* ProviderRegistry::find(const QString& name) const {
    auto it = providers_.constFind(name.toUpper());
    return it == providers_.constEnd() ? nullptr : it.value().get();
}

ProviderRegistry& ProviderRegistry::setDeniedColumns(const db::ColumnList& columns) {
    denied_ = columns;
    return *this;
}

ProviderRegistry& ProviderRegistry::setLimits(const db::ReadLimits& limits) {
    limits_ = limits;
    return *this;
}

ProviderRegistry& ProviderRegistry::setCallPreparer(
    std::function<void(const CallContext&, ProviderCall&)> preparer) {
    preparer_ = std::move(preparer);
    return *this;
}

// The handlers capture this registry and read its providers and settings at call time, so it must
// outlive the methods registered here.
void ProviderRegistry::registerMethods(MethodRegistry& methods) const {
    auto providerOf = [this](const VariantArray& args, int needed) -> const Provider& {
        if (args.size() < needed || !args[0].isString())
            throw Error(QStringLiteral("Argumentos no válidos para el proveedor"));
        const Provider* p = find(args[0].toString());
        if (!p) throw Error(QStringLiteral("El proveedor \"%1\" no existe").arg(args[0].toString()));
        return *p;
    };
    auto callOf = [this](const CallContext& ctx) {
        ProviderCall call;
        call.databaseUrl = ctx.databaseUrl;
        call.deniedColumns = denied_;
        call.limits = limits_;
        // Runs last, so it can override the defaults above; the user, companies and permissions
        // that applyRow checks enter the call here.
        if (preparer_) preparer_(ctx, call);
        return call;
    };
    methods.add(protocol::method::AS_GetRecords, [providerOf, callOf](CallContext& ctx, VariantArray& args) {
        const Provider& p = providerOf(args, 2);
        const QString commandText = args[1].isEmptyOrNull() ? QString() : args[1].toString();
        // The parameters are optional: value(2) gives an empty Variant when the caller sent two
        // arguments.
        const db::Params params = rpc::RemoteProvider::paramsFromVariant(args.value(2));
        ctx.packetResult = p.getRecords(callOf(ctx), commandText, params);
        return Variant();
    });
    methods.add(
        protocol::method::AS_ApplyUpdates, [providerOf, callOf](CallContext& ctx, VariantArray& args) {
            const Provider& p = providerOf(args, 3);
            if (!ctx.packetArgs.contains(1))
                throw Error(QStringLiteral("AS_ApplyUpdates espera el paquete de cambios"));
            if (!args[2].isOrdinal())
                throw Error(QStringLiteral("AS_ApplyUpdates espera el máximo de errores"));
            const data::ApplyResult r = p.applyUpdates(callOf(ctx), ctx.packetArgs.value(1), args[2].toInt());
            // The error count goes back through a fourth argument when the caller sent one.
            if (args.size() > 3) args[3] = r.errorCount;
            args[1] = Variant();
            return rpc::RemoteProvider::failuresToVariant(r.failures);
        });
}

}  // namespace veltra::server
