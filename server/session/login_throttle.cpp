#include "server/session/login_throttle.h"

#include "platform/db/connection.h"

#include <QDateTime>
#include <atomic>
#include <optional>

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

struct Row {
    qint64 count = 0, last = 0, until = 0, checking = 0, checkingSince = 0;
};

// A check that never finished (its server stopped) is not waited for longer than this.
constexpr qint64 kStaleCheckMs = 60000;

std::optional<Row> readRow(db::Connection& c, const QString& key) {
    const data::Packet p =
        c.select(QStringLiteral("SELECT NUM_FALL, ULT_FALL, HAS_CERR, NUM_CURS, ULT_CURS FROM SV_INTEN "
                                "WHERE CLA_INTE = :K"),
                 keyParam(key));
    if (p.rows.isEmpty()) return std::nullopt;
    const VariantArray& v = p.rows[0];
    return Row{v[0].toInt64(), v[1].toInt64(), v[2].toInt64(), v[3].toInt64(), v[4].toInt64()};
}

// Sets the row to `to` if it still is `from`.
bool swapRow(db::Connection& c, const QString& key, const Row& from, const Row& to) {
    return c.execute(
               QStringLiteral("UPDATE SV_INTEN SET NUM_FALL = :C2, ULT_FALL = :L2, HAS_CERR = :U2, "
                              "NUM_CURS = :P2, ULT_CURS = :S2, ACT_HORA = CURRENT_TIMESTAMP, ACT_ESTA = 'M' "
                              "WHERE CLA_INTE = :K AND NUM_FALL = :C AND ULT_FALL = :L AND HAS_CERR = :U AND "
                              "NUM_CURS = :P AND ULT_CURS = :S"),
               {{QStringLiteral("C2"), FieldType::LargeInt, to.count},
                {QStringLiteral("L2"), FieldType::LargeInt, to.last},
                {QStringLiteral("U2"), FieldType::LargeInt, to.until},
                {QStringLiteral("P2"), FieldType::LargeInt, to.checking},
                {QStringLiteral("S2"), FieldType::LargeInt, to.checkingSince},
                {QStringLiteral("K"), FieldType::String, key},
                {QStringLiteral("C"), FieldType::LargeInt, from.count},
                {QStringLiteral("L"), FieldType::LargeInt, from.last},
                {QStringLiteral("U"), FieldType::LargeInt, from.until},
                {QStringLiteral("P"), FieldType::LargeInt, from.checking},
                {QStringLiteral("S"), FieldType::LargeInt, from.checkingSince}}) == 1;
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

LoginThrottle::Reservation LoginThrottle::reserve(db::Connection& c, const QString& user,
                                                  const QString& address) const {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 forget = duration_cast<milliseconds>(policy_.forgetAfter).count();
    // A guesser could grow the table with made-up names: now and then the old counts go.
    static std::atomic<unsigned> tries{0};
    if (++tries % 512 == 0)
        c.execute(QStringLiteral("DELETE FROM SV_INTEN WHERE ULT_FALL < :OLD AND HAS_CERR < :AHORA AND "
                                 "ULT_CURS < :OLD"),
                  {{QStringLiteral("OLD"), FieldType::LargeInt, now - forget},
                   {QStringLiteral("AHORA"), FieldType::LargeInt, now}});
    const QString u = shortUser(user);
    QList<QPair<QString, int>> keys{{pairKey(u, address), policy_.freeFailures},
                                    {addressKey(address), policy_.freeAddressFailures}};
    if (!u.isEmpty()) keys.append({userKey(u), policy_.freeUserFailures});

    Reservation r;
    const auto refuse = [&](qint64 waitMs) {
        finish(c, r, Outcome::Withdrawn);
        r.taken.clear();
        r.wait = milliseconds(qMax<qint64>(1, waitMs));
        return r;
    };
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const auto& [key, free] = keys.at(k);
        bool taken = false;
        // Tries that meet on a count set it one after another; one that finds it changed reads again.
        for (int round = 0; round < 100 && !taken; ++round) {
            std::optional<Row> row;
            try {
                row = readRow(c, key);
            } catch (const Error&) {
                if (round == 99) throw;
                continue;  // a database busy with the others' counts: once more
            }
            if (!row) {
                c.execute(
                    QStringLiteral("INSERT INTO SV_INTEN (CLA_INTE, NUM_FALL, ULT_FALL, HAS_CERR, NUM_CURS, "
                                   "ULT_CURS, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:K, 0, 0, 0, 0, 0, "
                                   "'SERVIDOR', CURRENT_TIMESTAMP, 'I') ON CONFLICT (CLA_INTE) DO NOTHING"),
                    keyParam(key));
                continue;
            }
            if (row->until > now) return refuse(row->until - now);
            Row to = *row;
            if (to.count > 0 && now - to.last > forget) to.count = 0;
            // checks under way for this long without a pause: counts of checks that never ended
            if (to.checking > 0 && now - to.checkingSince > kStaleCheckMs) to.checking = 0;
            if (to.count >= free) {
                // The next failure closes the door: this try closes it now, and one at a time.
                if (to.checking > 0) return refuse(policy_.firstDelay.count());
                to.until = now + delayFor(policy_, int(qMin<qint64>(to.count + 1, 1 << 20)), free).count();
            } else if (k == 0 && to.checking >= kMaxChecking) {
                // many people share an address, and a user may log in from many: only the user
                // from one address is held to it
                return refuse(policy_.firstDelay.count());
            }
            if (to.checking++ == 0) to.checkingSince = now;
            try {
                taken = swapRow(c, key, *row, to);
            } catch (const Error&) {
                if (round == 99) throw;
            }
            if (taken) r.taken << Reservation::Count{key, free, row->until, to.until};
        }
        if (!taken) return refuse(policy_.firstDelay.count());
    }
    return r;
}

void LoginThrottle::finish(db::Connection& c, const Reservation& r, Outcome outcome) const {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 forget = duration_cast<milliseconds>(policy_.forgetAfter).count();
    for (int i = 0; i < r.taken.size(); ++i) {
        const Reservation::Count& t = r.taken[i];
        for (int round = 0; round < 100; ++round) {
            std::optional<Row> row;
            try {
                row = readRow(c, t.key);
            } catch (const Error&) {
                continue;
            }
            if (!row) break;
            Row to = *row;
            to.checking = qMax<qint64>(0, to.checking - 1);
            if (outcome == Outcome::Failed) {
                to.count = to.count > 0 && now - to.last > forget ? 1 : to.count + 1;
                to.last = now;
                // A free failure closes no door: were it marked closed until now, a try under way
                // that read the clock a moment earlier would be refused.
                const qint64 delay = delayFor(policy_, int(qMin<qint64>(to.count, 1 << 20)), t.free).count();
                if (delay > 0) to.until = qMax(to.until, now + delay);
            } else {
                if (to.until == t.untilTaken) to.until = t.untilBefore;
                if (i == 0 && outcome == Outcome::Succeeded) to.count = 0;  // the user from that address
            }
            try {
                if (swapRow(c, t.key, *row, to)) break;
            } catch (const Error&) {
                // a database busy with the others' counts: once more
            }
        }
    }
}

int LoginThrottle::failures(const QString& user, const QString& address) const {
    QMutexLocker lock(&mutex_);
    return entries_.value(pairKey(user, address)).count;
}

}  // namespace veltra::server
