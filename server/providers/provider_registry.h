// The providers the server publishes, by name (matched without regard to case), and the two
// wire methods that reach them: AS_GetRecords(provider, commandText, params) and
// AS_ApplyUpdates(provider, delta, maxErrors, errorCount). The columns clients may never read
// (credentials) are given here and hidden from every client statement.
// Configure before the server starts; then read-only and safe from any thread.
#pragma once

#include "server/http/method_registry.h"
#include "server/providers/provider.h"

#include <QHash>
#include <memory>

namespace veltra::server {

class ProviderRegistry {
  public:
    Provider& add(const QString& name);  // replaces one of the same name
    const Provider* find(const QString& name) const;
    ProviderRegistry& setDeniedColumns(const db::ColumnList& columns);
    const db::ColumnList& deniedColumns() const { return denied_; }
    // The row and time limits of every reading call.
    ProviderRegistry& setLimits(const db::ReadLimits& limits);
    const db::ReadLimits& limits() const { return limits_; }
    // Completes each call from its context (the session's user, the database's reader).
    ProviderRegistry& setCallPreparer(std::function<void(const CallContext&, ProviderCall&)> preparer);

    // Registers AS_GetRecords and AS_ApplyUpdates; the registry must outlive the methods.
    void registerMethods(MethodRegistry& methods) const;

  private:
    QHash<QString, std::shared_ptr<Provider>> providers_;  // by upper-case name
    db::ColumnList denied_;
    db::ReadLimits limits_;
    std::function<void(const CallContext&, ProviderCall&)> preparer_;
};

}  // namespace veltra::server
