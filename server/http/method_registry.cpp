/*
 * Keeps the handlers in a hash by exact name; a second add() of a name raises and leaves the first
 * entry in place, and find() answers null for an unknown one.
 */
#include "server/http/method_registry.h"

#include "platform/error.h"

namespace veltra::server {

MethodRegistry& MethodRegistry::add(const QString& name, MethodHandler handler, Access access) {
    if (methods_.contains(name))
        throw Error(QStringLiteral("El método remoto \"%1\" ya está registrado").arg(name));
    methods_.insert(name, Entry{std::move(handler), access});
    return *this;
}

// The pointer leads into the hash itself, so a later add() may invalidate it.
const MethodRegistry::Entry* MethodRegistry::find(const QString& name) const {
    auto it = methods_.constFind(name);
    return it == methods_.constEnd() ? nullptr : &it.value();
}

QStringList MethodRegistry::names() const {
    return methods_.keys();
}

}  // namespace veltra::server
