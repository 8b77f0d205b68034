#include "server/session/login_throttle.h"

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

int LoginThrottle::failures(const QString& user, const QString& address) const {
    QMutexLocker lock(&mutex_);
    return entries_.value(pairKey(user, address)).count;
}

}  // namespace veltra::server
