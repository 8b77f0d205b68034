// The sessions of the application server, kept in the database of their alias (SV_SESIO) so that
// several servers on one database share them. A token is the alias key, "~" and 256 random bits;
// the table keeps only the SHA-256 of the whole text. A session expires after an idle time; every
// validated call moves its expiry forward (written at most once a minute or a quarter of the idle
// time, whichever is shorter). A validated session is trusted for a second without reading it
// again (session_cache.h).
// Thread-safe: each call works on the calling thread's own database connection.
#pragma once

#include "platform/db/connection.h"
#include "server/session/session.h"
#include "server/session/session_cache.h"

#include <QString>
#include <functional>
#include <optional>

namespace veltra::server {

class SessionStore {
  public:
    // The database URL of an alias key; nothing for a key the server does not know.
    using UrlOfKey = std::function<std::optional<QString>(const QString& key)>;

    SessionStore(UrlOfKey urlOfKey, int idleMinutes);

    struct Opened {
        Session session;
        QString token;
    };
    // Inserts the session (its number comes from the database) and answers it with its token.
    Opened open(Session session);
    // The session of a token that is known and not expired.
    std::optional<Session> validate(const QString& token);
    // A session by number on a database, expired or not; nothing when it is gone.
    std::optional<Session> byNumber(const QString& databaseUrl, int number);
    // Ends the session and the worker sessions that served its runs.
    void close(const Session& session);
    // A worker session serves the run of a form's session: it ends when that session ends.
    void attachToRun(const Session& worker, int run);
    void setCompany(const Session& session, int company, const QString& userType);
    // Removes the expired sessions of a database; answers how many.
    int purgeExpired(const QString& databaseUrl);
    long long activeCount(const QString& databaseUrl);  // sessions not yet expired

    int idleMinutes() const { return idleMinutes_; }

  private:
    UrlOfKey urlOfKey_;
    int idleMinutes_;
    SessionCache cache_;
};

}  // namespace veltra::server
