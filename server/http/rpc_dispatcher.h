// One call of the wire, apart from HTTP: checks the session of the token, decodes the body, runs
// the handler and encodes the answer. Statuses: 200 with the response (a failing method answers
// "x"), 400 for a body that is not a request, 401 without a valid session where the method needs
// one, 503 when the session could not be checked (its database does not answer: the session
// stays, and the same token works once the database is back). The token can be checked on its own first
// (admit), before a large body is read. Safe to call from many request threads at once once configured.
#pragma once

#include "server/http/call_context.h"
#include "server/http/method_registry.h"

#include <QByteArray>
#include <functional>

namespace veltra::server {

// Checks the token of a call (ctx.token, ctx.clientAddress are set); false answers 401. May
// store the session in ctx.session and its database in ctx.databaseUrl.
using SessionValidator = std::function<bool(CallContext& ctx)>;

inline const char* const kDatabaseUnavailable = "La base de datos no está disponible";

struct DispatchAnswer {
    int status = 200;
    QByteArray body;  // CBOR for 200, a short text otherwise
};

// What the token of a call was found to be: the context its handler starts from.
struct Admission {
    bool hasToken = false;
    bool valid = false;        // a session was found for the token
    bool unavailable = false;  // the check failed: the database did not answer
    CallContext ctx;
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

    // Runs the validator once for the token of the header (none: not valid).
    Admission admit(const QString& authorization, const QString& clientAddress) const;
    DispatchAnswer dispatch(const QByteArray& body, Admission admission) const;
    DispatchAnswer dispatch(const QByteArray& body, const QString& authorization,
                            const QString& clientAddress) const {
        return dispatch(body, admit(authorization, clientAddress));
    }

  private:
    const MethodRegistry& methods_;
    SessionValidator validator_;
    QString databaseUrl_;
};

}  // namespace veltra::server
