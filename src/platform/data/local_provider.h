// LocalProvider: an in-process provider for tests and local tables. Each provider name holds a
// table (a packet) or a handler that answers the command; applied deltas change the table, rows
// matched by the key fields (all fields of the original row when none are set), and a validator
// may refuse rows with an error text as a database would.
// Threading: every call takes the provider's lock, so worker threads may share one instance.
#pragma once

#include "platform/data/provider_interface.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <functional>

namespace veltra::data {

class LocalProvider : public IProvider {
  public:
    using Handler = std::function<Packet(const QString& commandText, const QList<ParamValue>& params)>;
    // Answers an error text for a row of the delta that must fail, empty text to apply it.
    using Validator = std::function<QString(const Packet& delta, int row)>;

    LocalProvider& setTable(const QString& providerName, const Packet& table);
    LocalProvider& setHandler(const QString& providerName, Handler handler);
    LocalProvider& setKeyFields(const QString& providerName, const QString& keyFields);  // ";"-separated
    LocalProvider& setValidator(const QString& providerName, Validator validator);
    Packet table(const QString& providerName) const;
    int getRecordsCalls() const;
    int applyCalls() const;
    Packet lastDelta() const;
    QList<ParamValue> lastParams() const;
    QString lastCommandText() const;

    // Raises "Provider 'X' not found" for an unknown name.
    Packet getRecords(const QString& providerName, const QString& commandText,
                      const QList<ParamValue>& params) override;
    ApplyResult applyUpdates(const QString& providerName, const Packet& delta, int maxErrors) override;

  private:
    struct Entry {
        Packet table;
        Handler handler;
        QStringList keyFields;
        Validator validator;
    };
    mutable QMutex mutex_;
    QHash<QString, Entry> entries_;  // by upper-cased provider name
    int getCalls_ = 0;
    int applyCalls_ = 0;
    Packet lastDelta_;
    QList<ParamValue> lastParams_;
    QString lastCommand_;
};

}  // namespace veltra::data
