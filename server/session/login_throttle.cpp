#include "server/session/login_throttle.h"

#include "platform/db/connection.h"

#include <QDateTime>
#include <atomic>

namespace veltra::server {

using namespace std::chrono;

namespace {

QString pairKey(const QString& user, const QString& address) {
    return QStringLiteral("P|") + user.trimmed().toUpper() + QLatin1Char('|') + address;
}
QString addressKey(const QString& address) {
    return QStringLiteral("A|") + address;
}
QString userKey(const QString& user) {
    return QStringLiteral("U|") + user.trimmed().toUpper();
}

// A made-up name of any length must still fit its key.
QString shortUser(const QString& user) {
    return user.trimmed().left(100);
}

using data::FieldType;

db::Params keyParam(const QString& key) {
    return {{QStringLiteral("K"), FieldType::String, key}};
}

// Puts the counts back as they were before the try, unless another try changed them since: then
// only the try is taken off.
void giveBack(db::Connection& c, const LoginThrottle::Reservation::Count& t) {
    const qint64 n =
        c.execute(QStringLiteral("UPDATE SV_INTEN SET NUM_FALL = :C, ULT_FALL = :L, HAS_CERR = :U "
                                 "WHERE CLA_INTE = :K AND NUM_FALL = :TC AND HAS_CERR = :TU"),
                  {{QStringLiteral("C"), FieldType::Integer, t.count},
                   {QStringLiteral("L"), FieldType::LargeInt, t.last},
                   {QStringLiteral("U"), FieldType::LargeInt, t.until},
                   {QStringLiteral("K"), FieldType::String, t.key},
                   {QStringLiteral("TC"), FieldType::Integer, t.takenCount},
                   {QStringLiteral("TU"), FieldType::LargeInt, t.takenUntil}});
    if (n == 0)
        c.execute(QStringLiteral(
                      "UPDATE SV_INTEN SET NUM_FALL = NUM_FALL - 1 WHERE CLA_INTE = :K AND NUM_FALL > 0"),
                  keyParam(t.key));
}

}  // namespace

milliseconds LoginThrottle::delayFor(const Policy& policy, int failures, int free) {
    const int over = failures - free;
    if (over <= 0) return milliseconds(0);
    milliseconds d = policy.firstDelay;
    for (int i = 1; i < over && d < policy.maxDelay; ++i) d *= 2;
    return std::min(d, policy.maxDelay);
}

milliseconds LoginThrottle::refusedFor(const QString& user, const QString& address) const {
    const auto now = steady_clock::now();
    QMutexLocker lock(&mutex_);
    milliseconds longest(0);
    for (const QString& key : {pairKey(user, address), addressKey(address), userKey(user)}) {
        auto it = entries_.constFind(key);
        if (it != entries_.constEnd() && it->until > now)
            longest = std::max(longest, duration_cast<milliseconds>(it->until - now) + milliseconds(1));
    }
    return longest;
}

void LoginThrottle::count(const QString& key, int free, steady_clock::time_point now) {
    Entry& e = entries_[key];
    if (e.count > 0 && now - e.last > policy_.forgetAfter) e.count = 0;
    ++e.count;
    e.last = now;
    e.until = now + delayFor(policy_, e.count, free);
}

void LoginThrottle::failed(const QString& user, const QString& address) {
    const auto now = steady_clock::now();
    QMutexLocker lock(&mutex_);
    count(pairKey(user, address), policy_.freeFailures, now);
    count(addressKey(address), policy_.freeAddressFailures, now);
    if (!user.trimmed().isEmpty()) count(userKey(user), policy_.freeUserFailures, now);
    // A guesser could grow this table with made-up names; old entries go when it gets large.
    if (entries_.size() > 30000) {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = now - it->last > policy_.forgetAfter ? entries_.erase(it) : std::next(it);
    }
}

void LoginThrottle::succeeded(const QString& user, const QString& address) {
    QMutexLocker lock(&mutex_);
    entries_.remove(pairKey(user, address));
}

void LoginThrottle::createTable(db::Connection& c) {
    c.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS SV_INTEN (CLA_INTE VARCHAR(300) NOT NULL PRIMARY KEY, "
                       "NUM_FALL INTEGER NOT NULL, ULT_FALL BIGINT NOT NULL, HAS_CERR BIGINT NOT NULL)"));
}

LoginThrottle::Reservation LoginThrottle::reserve(db::Connection& c, const QString& user,
                                                  const QString& address) const {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 forget = duration_cast<milliseconds>(policy_.forgetAfter).count();
    // A guesser could grow the table with made-up names: now and then the old counts go.
    static std::atomic<unsigned> tries{0};
    if (++tries % 512 == 0)
        c.execute(QStringLiteral("DELETE FROM SV_INTEN WHERE ULT_FALL < :OLD AND HAS_CERR < :AHORA"),
                  {{QStringLiteral("OLD"), FieldType::LargeInt, now - forget},
                   {QStringLiteral("AHORA"), FieldType::LargeInt, now}});
    const QString u = shortUser(user);
    QList<QPair<QString, int>> keys{{pairKey(u, address), policy_.freeFailures},
                                    {addressKey(address), policy_.freeAddressFailures}};
    if (!u.isEmpty()) keys.append({userKey(u), policy_.freeUserFailures});

    Reservation r;
    const auto undo = [&] {
        for (const Reservation::Count& t : std::as_const(r.taken)) giveBack(c, t);
        r.taken.clear();
    };
    for (const auto& [key, free] : keys) {
        bool taken = false;
        // Tries that meet on a count set it one after another; one that finds it changed reads again.
        for (int round = 0; round < 100 && !taken; ++round) {
            const data::Packet p = c.select(
                QStringLiteral("SELECT NUM_FALL, ULT_FALL, HAS_CERR FROM SV_INTEN WHERE CLA_INTE = :K"),
                keyParam(key));
            if (p.rows.isEmpty()) {
                c.execute(QStringLiteral("INSERT INTO SV_INTEN (CLA_INTE, NUM_FALL, ULT_FALL, HAS_CERR) "
                                         "VALUES (:K, 0, 0, 0) ON CONFLICT (CLA_INTE) DO NOTHING"),
                          keyParam(key));
                continue;
            }
            Reservation::Count t;
            t.key = key;
            t.count = p.rows[0][0].toInt64();
            t.last = p.rows[0][1].toInt64();
            t.until = p.rows[0][2].toInt64();
            if (t.until > now) {
                undo();
                r.wait = milliseconds(t.until - now + 1);
                return r;
            }
            t.takenCount = t.count > 0 && now - t.last > forget ? 1 : t.count + 1;
            t.takenUntil = now + delayFor(policy_, int(qMin<qint64>(t.takenCount, 1 << 20)), free).count();
            taken = c.execute(
                        QStringLiteral("UPDATE SV_INTEN SET NUM_FALL = :N, ULT_FALL = :AHORA, HAS_CERR = :H "
                                       "WHERE CLA_INTE = :K AND NUM_FALL = :C AND ULT_FALL = :L AND "
                                       "HAS_CERR = :U"),
                        {{QStringLiteral("N"), FieldType::Integer, t.takenCount},
                         {QStringLiteral("AHORA"), FieldType::LargeInt, now},
                         {QStringLiteral("H"), FieldType::LargeInt, t.takenUntil},
                         {QStringLiteral("K"), FieldType::String, key},
                         {QStringLiteral("C"), FieldType::Integer, t.count},
                         {QStringLiteral("L"), FieldType::LargeInt, t.last},
                         {QStringLiteral("U"), FieldType::LargeInt, t.until}}) == 1;
            if (taken) r.taken << t;
        }
        if (!taken) {
            undo();
            r.wait = policy_.firstDelay;
            return r;
        }
    }
    return r;
}

void LoginThrottle::succeeded(db::Connection& c, const Reservation& r) const {
    for (int i = 0; i < r.taken.size(); ++i) {
        if (i == 0)
            c.execute(QStringLiteral("DELETE FROM SV_INTEN WHERE CLA_INTE = :K"), keyParam(r.taken[i].key));
        else
            giveBack(c, r.taken[i]);
    }
}

int LoginThrottle::failures(const QString& user, const QString& address) const {
    QMutexLocker lock(&mutex_);
    return entries_.value(pairKey(user, address)).count;
}

}  // namespace veltra::server
