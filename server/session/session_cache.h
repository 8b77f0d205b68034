// The sessions this server validated in the last moment, by the digest of their token, so that
// the calls of a run (a worker makes many a second) do not each read SV_SESIO again. The rule: a
// session read from the database is trusted without reading it again for kTrustMs (1 s) and never
// past its own expiry; a logout or a company change made through this server forgets it at once,
// one made through another server of the same database takes effect here within kTrustMs. The
// end of a session also forgets every worker session of its database, since its workers end with it.
// Thread-safe: every request thread of the server uses the same cache under its mutex.
#pragma once

#include "server/session/session.h"

#include <QElapsedTimer>
#include <QHash>
#include <mutex>
#include <optional>

namespace veltra::server {

class SessionCache {
  public:
    static constexpr qint64 kTrustMs = 1000;

    explicit SessionCache(qint64 trustMs = kTrustMs);

    // The session of a digest read less than the trust time ago and not expired at `now`
    // (the platform's date-time).
    std::optional<Session> find(const QString& digest, double now);
    // Remembers a session just read from the database, with the expiry it had there.
    void keep(const QString& digest, const Session& s, double expires);
    // Forgets every entry of a session (logout, company change).
    void forget(const QString& databaseUrl, int number);
    // Forgets the process workers' sessions of a database (their run's session ended with them).
    void forgetWorkers(const QString& databaseUrl);

  private:
    struct Entry {
        Session session;
        double expires = 0;
        qint64 readAtMs = 0;
    };
    qint64 trustMs_;
    QElapsedTimer clock_;
    std::mutex mutex_;
    QHash<QString, Entry> entries_;
};

}  // namespace veltra::server
