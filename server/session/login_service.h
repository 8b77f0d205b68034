// ProgramLogin: checks the alias (which picks the database), the user, the password against its
// salted hash, and the company, then opens a session and answers the sixteen-element output that
// the process form base reads (engine, database, server, message, blocking and password-change
// flags, has-companies, company codes and names, server version and date, the company and
// permission text, the session number, the short date format, the worker count, tracing).
// A wrong password, an unknown or inactive user all answer the same text; after repeated failures
// tries are refused at once for a while (LoginThrottle), never kept waiting. Nine elements (a process
// worker's login) open a worker session for the same user. The password never leaves this class. Thread-safe:
// each login works on the calling thread's connections.
#pragma once

#include "platform/variant.h"
#include "server/session/login_throttle.h"
#include "server/session/session_store.h"

#include <functional>
#include <optional>

namespace veltra::server {

struct DatabaseTarget {
    QString key;  // the alias key sessions keep
    QString url;
};
using AliasResolver = std::function<std::optional<DatabaseTarget>(const QString& alias)>;

struct LoginSettings {
    QString serverVersion;
    QString serverDate;
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    int workers = 4;  // worker threads a process may use
    bool trace = false;
};

class LoginService {
  public:
    static inline const QString kBadCredentials = QStringLiteral("Usuario o clave no válidos");

    LoginService(SessionStore& sessions, LoginThrottle& throttle, AliasResolver aliases,
                 LoginSettings settings);

    struct Result {
        int code = 1;  // 0: session open
        VariantArray output;
        QString error;
        QString token;
        Session session;
    };
    Result login(const Variant& loginArray, const QString& clientAddress);

    const LoginSettings& settings() const { return settings_; }

  private:
    Result refuse(const QString& user, const QString& message, bool credentialFailure,
                  const QString& clientAddress);

    SessionStore& sessions_;
    LoginThrottle& throttle_;
    AliasResolver aliases_;
    LoginSettings settings_;
};

}  // namespace veltra::server
