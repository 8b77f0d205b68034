/*
 * Keeps the known server classes in one list behind a mutex and searches it linearly by either
 * identifier. The single instance is built on first use, and its constructor enters the built-in
 * classes through the same add() that later callers use. Lookups return copies, so no result
 * refers into the list after the lock is released, and an unknown identifier gives nullopt.
 */
#include "platform/rpc/server_registry.h"

#include <QList>
#include <QMutex>

namespace veltra::rpc {

struct ServerRegistry::Entry {
    QUuid classId;
    QString progId;
    ServerKind kind;
};

struct ServerRegistry::State {
    mutable QMutex mutex;
    QList<Entry> entries;
};

ServerRegistry& ServerRegistry::instance() {
    // Initialisation of a local static runs once, even when several threads make the first call
    // together.
    static ServerRegistry r;
    return r;
}

ServerRegistry::ServerRegistry() : state_(new State) {
    add(QUuid::fromString(QLatin1String(kModuleClassId)), QString::fromLatin1(kModuleProgId),
        ServerKind::AppServer);
    add(QUuid::fromString(QLatin1String(kBridgeClassId)), QString::fromLatin1(kBridgeProgId),
        ServerKind::Bridge);
}

void ServerRegistry::add(const QUuid& classId, const QString& progId, ServerKind kind) {
    QMutexLocker lock(&state_->mutex);
    // An entry sharing either identifier goes, so each identifier leads to one entry at most.
    // Adding A's class with B's programmatic identifier removes both A and B.
    state_->entries.removeIf([&](const Entry& e) {
        return e.classId == classId || e.progId.compare(progId, Qt::CaseInsensitive) == 0;
    });
    state_->entries << Entry{classId, progId, kind};
}

std::optional<QString> ServerRegistry::progIdOf(const QUuid& classId) const {
    QMutexLocker lock(&state_->mutex);
    for (const Entry& e : state_->entries)
        if (e.classId == classId) return e.progId;
    return std::nullopt;
}

std::optional<QUuid> ServerRegistry::classIdOf(const QString& progId) const {
    QMutexLocker lock(&state_->mutex);
    for (const Entry& e : state_->entries)
        if (e.progId.compare(progId, Qt::CaseInsensitive) == 0) return e.classId;
    return std::nullopt;
}

std::optional<ServerKind> ServerRegistry::kindOf(const QUuid& classId) const {
    QMutexLocker lock(&state_->mutex);
    for (const Entry& e : state_->entries)
        if (e.classId == classId) return e.kind;
    return std::nullopt;
}

QString guidText(const QUuid& id) {
    return id.toString(QUuid::WithBraces).toUpper();
}

}  // namespace veltra::rpc
