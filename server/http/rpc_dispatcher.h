// One call of the wire, apart from HTTP: decodes the body, checks the session of methods that
// need one, runs the handler and encodes the answer. Statuses: 200 with the response (a failing
// method answers "x"), 400 for a body that is not a request, 401 without a valid session.
// Safe to call from many request threads at once once configured.
#pragma once

#include "server/http/call_context.h"
#include "server/http/method_registry.h"

#include <QByteArray>
#include <functional>

namespace veltra::server {

// Checks the token of a call (ctx.token, ctx.clientAddress are set); false answers 401. May
// store the session in ctx.session and its database in ctx.databaseUrl.
using SessionValidator = std::function<bool(CallContext& ctx)>;

struct DispatchAnswer {
    int status = 200;
    QByteArray body;  // CBOR for 200, a short text otherwise
};

class RpcDispatcher {
  public:
    explicit RpcDispatcher(const MethodRegistry& methods) : methods_(methods) {}
    RpcDispatcher& setSessionValidator(SessionValidator v) {
        validator_ = std::move(v);
        return *this;
    }
    RpcDispatcher& setDatabaseUrl(const QString& url) {
        databaseUrl_ = url;
        return *this;
    }

    DispatchAnswer dispatch(const QByteArray& body, const QString& authorization,
                            const QString& clientAddress) const;

  private:
    const MethodRegistry& methods_;
    SessionValidator validator_;
    QString databaseUrl_;
};

}  // namespace veltra::server
