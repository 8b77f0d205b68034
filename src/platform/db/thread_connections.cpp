#include "platform/db/thread_connections.h"

#include <map>
#include <memory>

namespace veltra::db {

namespace {

using Key = std::pair<QString, int>;
thread_local std::map<Key, std::unique_ptr<Connection>> t_connections;

}  // namespace

Connection& threadConnection(const QString& url, Access access, const ColumnList& deniedColumns) {
    const Key key{url, int(access)};
    auto it = t_connections.find(key);
    if (it == t_connections.end())
        it = t_connections
                 .emplace(key, std::make_unique<Connection>(DatabaseUrl::parse(url), access, deniedColumns))
                 .first;
    return *it->second;
}

void closeThreadConnections() {
    t_connections.clear();
}

}  // namespace veltra::db
