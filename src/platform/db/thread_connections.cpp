#include "platform/db/thread_connections.h"

#include "platform/db/company_scope.h"
#include "platform/error.h"

#include <QDebug>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace veltra::db {

namespace {

using Clock = std::chrono::steady_clock;
using Key = std::pair<QString, int>;

struct Idle {
    std::unique_ptr<Connection> connection;
    Clock::time_point since;
};

// The read-only connections of one database for several company scopes (a login role each on
// PostgreSQL) share that database's bound: a pool belongs to a group, the bound is the group's.
struct Pool {
    int open = 0;  // lent and idle
    std::vector<Idle> idle;
    Key group;
};

struct Pools {
    std::mutex mutex;
    std::condition_variable freed;
    std::map<Key, Pool> pools;
    std::map<Key, int> groupOpen;
    PoolLimits limits;
    int waiting = 0;
};

void closedOne(Pools& p, Pool& pool) {
    --pool.open;
    --p.groupOpen[pool.group];
}

Pools& pools() {
    static Pools* p = new Pools;  // outlives the threads that return connections at exit
    return *p;
}

int limitOf(const PoolLimits& l, int access) {
    return qMax(1, access == int(Access::ReadOnly) ? l.readOnly : l.readWrite);
}

// Closes, outside the lock, what stayed idle too long.
void dropIdle(Pools& p, std::vector<std::unique_ptr<Connection>>& out, Clock::time_point now) {
    for (auto& [key, pool] : p.pools) {
        for (auto it = pool.idle.begin(); it != pool.idle.end();) {
            if (now - it->since < p.limits.idle) {
                ++it;
                continue;
            }
            out.push_back(std::move(it->connection));
            it = pool.idle.erase(it);
            closedOne(p, pool);
        }
    }
}

struct Lent {
    ~Lent();
    std::map<Key, std::unique_ptr<Connection>> connections;
};
thread_local Lent t_lent;

void giveBack(std::map<Key, std::unique_ptr<Connection>>& lent) {
    if (lent.empty()) return;
    Pools& p = pools();
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        const auto now = Clock::now();
        for (auto& [key, c] : lent) {
            Pool& pool = p.pools[key];
            if (c->inTransaction()) {
                closing.push_back(std::move(c));
                closedOne(p, pool);
            } else {
                pool.idle.push_back(Idle{std::move(c), now});
            }
        }
        dropIdle(p, closing, now);
    }
    lent.clear();
    p.freed.notify_all();
}

Lent::~Lent() {
    giveBack(connections);
}

std::unique_ptr<Connection> openNew(const QString& url, Access access, const ColumnList& denied) {
    try {
        return std::make_unique<Connection>(DatabaseUrl::parse(url), access, denied);
    } catch (const Error& e) {
        qWarning().noquote() << e.message();
        throw Error(QStringLiteral("No se pudo conectar con la base de datos; inténtelo de nuevo más tarde"));
    }
}

// An idle connection of another pool of the group, closed to make room.
bool closeIdleOfGroup(Pools& p, const Key& group, std::vector<std::unique_ptr<Connection>>& out) {
    for (auto& [key, pool] : p.pools) {
        if (pool.group != group || pool.idle.empty()) continue;
        out.push_back(std::move(pool.idle.front().connection));  // the least recently used
        pool.idle.erase(pool.idle.begin());
        closedOne(p, pool);
        return true;
    }
    return false;
}

}  // namespace

void setPoolLimits(const PoolLimits& limits) {
    Pools& p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.limits = limits;
}

PoolLimits poolLimits() {
    Pools& p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.limits;
}

Connection& threadConnection(const QString& requested, Access access, const ColumnList& deniedColumns) {
    const QString url = access == Access::ReadOnly ? scopedReaderUrl(requested) : requested;
    const Key key{url, int(access)};
    const Key group{requested, int(access)};
    auto mine = t_lent.connections.find(key);
    if (mine != t_lent.connections.end()) return *mine->second;

    Pools& p = pools();
    std::unique_ptr<Connection> got;
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        const auto deadline = Clock::now() + p.limits.wait;
        for (;;) {
            Pool& pool = p.pools[key];
            pool.group = group;
            if (!pool.idle.empty()) {
                got = std::move(pool.idle.back().connection);  // the most recently used is warm
                pool.idle.pop_back();
                break;
            }
            if (p.groupOpen[group] < limitOf(p.limits, key.second) || closeIdleOfGroup(p, group, closing)) {
                ++pool.open;
                ++p.groupOpen[group];
                break;
            }
            ++p.waiting;
            const std::cv_status waited = p.freed.wait_until(lock, deadline);
            --p.waiting;
            if (waited == std::cv_status::timeout && p.pools[key].idle.empty() &&
                p.groupOpen[group] >= limitOf(p.limits, key.second))
                throw Error(QStringLiteral(
                    "El servidor está ocupado: no hay conexiones libres con la base de datos; inténtelo "
                    "de nuevo más tarde"));
        }
        dropIdle(p, closing, Clock::now());
    }
    closing.clear();
    if (!got) {
        try {
            got = openNew(url, access, deniedColumns);
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(p.mutex);
                closedOne(p, p.pools[key]);
            }
            p.freed.notify_all();
            throw;
        }
    }
    return *t_lent.connections.emplace(key, std::move(got)).first->second;
}

void releaseThreadConnections() {
    giveBack(t_lent.connections);
}

void closeThreadConnections() {
    giveBack(t_lent.connections);
}

int openConnections(const QString& url, Access access) {
    Pools& p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.groupOpen.find(Key{url, int(access)});
    return it == p.groupOpen.end() ? 0 : it->second;
}

PoolUse poolUse() {
    Pools& p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    PoolUse u;
    u.waiting = p.waiting;
    for (const auto& [key, pool] : p.pools) u.inUse += pool.open - int(pool.idle.size());
    return u;
}

}  // namespace veltra::db
