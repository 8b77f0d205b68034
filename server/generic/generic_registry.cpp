#include "server/generic/generic_registry.h"

#include "platform/error.h"

namespace veltra::server {

GenericRegistry& GenericRegistry::add(const QString& name, GenericHandler handler) {
    if (handlers_.contains(name))
        throw Error(QStringLiteral("La función remota \"%1\" ya está registrada").arg(name));
    handlers_.insert(name, std::move(handler));
    return *this;
}

GenericRegistry& GenericRegistry::onRunClose(RunCloseHook hook) {
    closeHooks_.push_back(std::move(hook));
    return *this;
}

GenericResult GenericRegistry::dispatch(GenericContext& ctx, const QString& name,
                                        const VariantArray& input) const {
    const auto it = handlers_.constFind(name);
    if (it == handlers_.constEnd()) return GenericResult::failed(kNotFound + name);
    ctx.function = name;
    try {
        return it.value()(ctx, input);
    } catch (const Error& e) {
        return GenericResult::failed(e.message());
    } catch (const std::exception& e) {
        return GenericResult::failed(QString::fromUtf8(e.what()));
    } catch (...) {
        return GenericResult::failed(QStringLiteral("Error desconocido en la función remota ") + name);
    }
}

}  // namespace veltra::server
