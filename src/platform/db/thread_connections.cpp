#include "platform/db/thread_connections.h"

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

struct Pool {
    int open = 0;  // lent and idle
    std::vector<Idle> idle;
};

struct Pools {
    std::mutex mutex;
    std::condition_variable freed;
    std::map<Key, Pool> pools;
    PoolLimits limits;
    int waiting = 0;
};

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
            --pool.open;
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
                --pool.open;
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

Connection& threadConnection(const QString& url, Access access, const ColumnList& deniedColumns) {
    const Key key{url, int(access)};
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
            if (!pool.idle.empty()) {
                got = std::move(pool.idle.back().connection);  // the most recently used is warm
                pool.idle.pop_back();
                break;
            }
            if (pool.open < limitOf(p.limits, key.second)) {
                ++pool.open;
                break;
            }
            ++p.waiting;
            const std::cv_status waited = p.freed.wait_until(lock, deadline);
            --p.waiting;
            if (waited == std::cv_status::timeout && p.pools[key].idle.empty() &&
                p.pools[key].open >= limitOf(p.limits, key.second))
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
                --p.pools[key].open;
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
    auto it = p.pools.find(Key{url, int(access)});
    return it == p.pools.end() ? 0 : it->second.open;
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
