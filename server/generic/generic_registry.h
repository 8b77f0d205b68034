// The functions of the server's Generic dispatch, by name (matched exactly, as late binding did).
// A handler receives its context and the input array (the request without the function name) and
// answers a result code (0 success), an error text and the output array; Generic sends back
// [error text, output...]. A handler may raise: the dispatch answers 1 with the message.
// Unknown names answer 1 and "Función remota no encontrada: " + the name. A name has one handler:
// registering it again raises. Work that follows a run's close (&CerrarProceso) registers as a
// close hook, run in registration order after the close itself has been accepted.
// Register everything before the server starts; dispatching is then read-only and thread-safe.
#pragma once

#include "platform/variant.h"
#include "server/generic/generic_context.h"

#include <QHash>
#include <functional>
#include <vector>

namespace veltra::server {

struct GenericResult {
    int code = 0;
    QString error;
    VariantArray output;

    static GenericResult ok(VariantArray output = {}) { return {0, QString(), std::move(output)}; }
    static GenericResult failed(const QString& error, VariantArray output = {}) {
        return {1, error, std::move(output)};
    }
};

using GenericHandler = std::function<GenericResult(GenericContext& ctx, const VariantArray& input)>;
// After a close of run `run` was accepted; a failure answers the close with its text.
using RunCloseHook = std::function<GenericResult(GenericContext& ctx, int run)>;

class GenericRegistry {
  public:
    static inline const QString kNotFound = QStringLiteral("Función remota no encontrada: ");

    GenericRegistry& add(const QString& name, GenericHandler handler);  // raises for a name it has
    GenericRegistry& onRunClose(RunCloseHook hook);
    const std::vector<RunCloseHook>& runCloseHooks() const { return closeHooks_; }
    bool contains(const QString& name) const { return handlers_.contains(name); }
    QStringList names() const { return handlers_.keys(); }

    // Never raises.
    GenericResult dispatch(GenericContext& ctx, const QString& name, const VariantArray& input) const;

  private:
    QHash<QString, GenericHandler> handlers_;
    std::vector<RunCloseHook> closeHooks_;
};

}  // namespace veltra::server
