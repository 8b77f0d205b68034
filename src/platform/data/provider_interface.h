// What a client dataset reaches its records through: a provider by name that runs a command and
// answers a packet, and resolves a delta of applied changes. The wire's connection implements it
// against the application server; local tables and tests use an in-process implementation.
// Implementations document their own threading; a dataset calls its provider from its own thread.
#pragma once

#include "platform/data/packet.h"

#include <QList>
#include <QString>

namespace veltra::data {

// A parameter as it travels: [name, dataType, value].
struct ParamValue {
    QString name;
    FieldType dataType = FieldType::String;
    Variant value;
};

// One row of a delta that the provider could not apply.
struct ApplyFailure {
    int row = 0;      // index of the row in the delta (the Modified row of a modification)
    QString message;  // the database's error text
};

struct ApplyResult {
    int errorCount = 0;
    QList<ApplyFailure> failures;
};

class IProvider {
  public:
    virtual ~IProvider() = default;
    // Raises veltra::Error with the provider's or the connection's error text.
    virtual Packet getRecords(const QString& providerName, const QString& commandText,
                              const QList<ParamValue>& params) = 0;
    // Applies up to the first maxErrors failures (-1: all); the rest is rolled back by the provider
    // when maxErrors is exceeded.
    virtual ApplyResult applyUpdates(const QString& providerName, const Packet& delta, int maxErrors) = 0;
};

}  // namespace veltra::data
