#include "server/session/session_cache.h"

namespace veltra::server {

namespace {
// Past this many entries the stale ones are swept before a new one is kept.
constexpr qsizetype kSweepAbove = 1024;
}  // namespace

SessionCache::SessionCache(qint64 trustMs) : trustMs_(trustMs) {
    clock_.start();
}

std::optional<Session> SessionCache::find(const QString& digest, double now) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(digest);
    if (it == entries_.cend()) return std::nullopt;
    if (clock_.elapsed() - it->readAtMs >= trustMs_ || it->expires <= now) {
        entries_.erase(it);
        return std::nullopt;
    }
    return it->session;
}

void SessionCache::keep(const QString& digest, const Session& s, double expires) {
    std::lock_guard lock(mutex_);
    const qint64 at = clock_.elapsed();
    if (entries_.size() > kSweepAbove)
        entries_.removeIf([&](const auto& e) { return at - e.value().readAtMs >= trustMs_; });
    entries_.insert(digest, Entry{s, expires, at});
}

void SessionCache::forget(const QString& databaseUrl, int number) {
    std::lock_guard lock(mutex_);
    entries_.removeIf([&](const auto& e) {
        return e.value().session.number == number && e.value().session.databaseUrl == databaseUrl;
    });
}

void SessionCache::forgetWorkers(const QString& databaseUrl) {
    std::lock_guard lock(mutex_);
    entries_.removeIf([&](const auto& e) {
        return e.value().session.worker && e.value().session.databaseUrl == databaseUrl;
    });
}

}  // namespace veltra::server
