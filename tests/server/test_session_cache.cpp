// The short trust in a validated session: found again within the trust time and before its own
// expiry, forgotten on logout or company change, never trusted with a zero trust time.
#include "server/session/session_cache.h"

#include <gtest/gtest.h>

namespace veltra::server {
namespace {

Session session(int number, const QString& url = QStringLiteral("sqlite:/a.db")) {
    Session s;
    s.number = number;
    s.user = QStringLiteral("SUPERVIS");
    s.company = 1;
    s.databaseUrl = url;
    return s;
}

// Points in time are doubles counted in days, so a minute is 1/1440 and adding kMinute moves a
// time by 60 seconds. The trust time given to SessionCache is in milliseconds instead, and the two
// units must not be mixed.
constexpr double kNow = 46000.5;
constexpr double kMinute = 1.0 / (24 * 60);

TEST(SessionCacheTest, AnswersOnlyWhatIsTrustedStillAndNotExpired) {
    struct Case {
        const char* name;
        qint64 trustMs;
        double expires;
        double at;
        bool found;
    };
    const Case cases[] = {
        {"within the trust time", 60000, kNow + kMinute, kNow, true},
        {"past the session's own expiry", 60000, kNow + kMinute, kNow + 2 * kMinute, false},
        {"no trust at all", 0, kNow + kMinute, kNow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trust time is fixed at construction, so a case needs its own cache; this also keeps
        // an entry of one case out of the next.
        SessionCache cache(c.trustMs);
        cache.keep(QStringLiteral("d1"), session(7), c.expires);
        const auto s = cache.find(QStringLiteral("d1"), c.at);
        EXPECT_EQ(s.has_value(), c.found);
        if (s) {
            EXPECT_EQ(s->number, 7);
        }
        // A key that was not kept finds nothing, even while another entry is still trusted.
        EXPECT_FALSE(cache.find(QStringLiteral("other"), kNow));
    }
}

TEST(SessionCacheTest, ForgetsASessionOfItsDatabaseAtOnce) {
    SessionCache cache(60000);
    cache.keep(QStringLiteral("d1"), session(7), kNow + kMinute);
    cache.keep(QStringLiteral("d2"), session(7, QStringLiteral("sqlite:/b.db")), kNow + kMinute);
    cache.keep(QStringLiteral("d3"), session(8), kNow + kMinute);
    // Forgetting goes by database and session number together, not by the key: d1 matches both, d2
    // shares just the number 7 and d3 just the database.
    cache.forget(QStringLiteral("sqlite:/a.db"), 7);
    EXPECT_FALSE(cache.find(QStringLiteral("d1"), kNow));
    EXPECT_TRUE(cache.find(QStringLiteral("d2"), kNow));  // the same number on another database
    EXPECT_TRUE(cache.find(QStringLiteral("d3"), kNow));

    Session worker = session(9);
    worker.worker = true;
    cache.keep(QStringLiteral("w"), worker, kNow + kMinute);
    // No number is passed here: the worker flag decides, so w goes while d3, an ordinary session
    // of the same database, stays.
    cache.forgetWorkers(QStringLiteral("sqlite:/a.db"));
    EXPECT_FALSE(cache.find(QStringLiteral("w"), kNow));
    EXPECT_TRUE(cache.find(QStringLiteral("d3"), kNow));
}

}  // namespace
}  // namespace veltra::server
