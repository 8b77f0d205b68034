// The server object's methods by name: each handler takes the call's context and the argument
// array, writes by-reference arguments back into the array and returns the method's result.
// A handler reports failure by raising (veltra::Error or any std::exception): the caller gets its
// message as "x". Methods registered as public (ProgramLogin, Set_Appserver) need no session.
// Register everything before the server starts; lookups are then read-only and thread-safe.
#pragma once

#include "platform/variant.h"
#include "server/http/call_context.h"

#include <QHash>
#include <functional>

namespace veltra::server {

using MethodHandler = std::function<Variant(CallContext& ctx, VariantArray& args)>;

enum class Access { Session, Public };

class MethodRegistry {
  public:
    struct Entry {
        MethodHandler handler;
        Access access = Access::Session;
    };

    // Replaces a method of the same name. Names are matched exactly, as late binding did.
    MethodRegistry& add(const QString& name, MethodHandler handler, Access access = Access::Session);
    const Entry* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    QStringList names() const;

  private:
    QHash<QString, Entry> methods_;
};

}  // namespace veltra::server
