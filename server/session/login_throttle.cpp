#include "server/session/login_throttle.h"

namespace veltra::server {

using namespace std::chrono;

milliseconds LoginThrottle::delayFor(const Policy& policy, int failures) {
    const int over = failures - policy.freeFailures;
    if (over <= 0) return milliseconds(0);
    milliseconds d = policy.firstDelay;
    for (int i = 1; i < over && d < policy.maxDelay; ++i) d *= 2;
    return std::min(d, policy.maxDelay);
}

milliseconds LoginThrottle::failed(const QString& user) {
    const QString key = user.trimmed().toUpper();
    const auto now = steady_clock::now();
    QMutexLocker lock(&mutex_);
    Entry& e = entries_[key];
    if (e.count > 0 && now - e.last > policy_.forgetAfter) e.count = 0;
    ++e.count;
    e.last = now;
    // A guesser could grow this table with made-up names; old entries go when it gets large.
    if (entries_.size() > 10000) {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = now - it->last > policy_.forgetAfter ? entries_.erase(it) : std::next(it);
    }
    return delayFor(policy_, e.count);
}

void LoginThrottle::succeeded(const QString& user) {
    QMutexLocker lock(&mutex_);
    entries_.remove(user.trimmed().toUpper());
}

int LoginThrottle::failures(const QString& user) const {
    QMutexLocker lock(&mutex_);
    return entries_.value(user.trimmed().toUpper()).count;
}

}  // namespace veltra::server
