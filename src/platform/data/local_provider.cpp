/*
 * Serves datasets from packets held in memory and applies their deltas to those packets, with one
 * mutex guarding the entries and the record of past calls. The setters fill an entry per provider
 * name in any order, each creating it when needed. getRecords answers from the entry's handler or
 * else its table, while applyUpdates always changes the table and puts the old one back when there
 * are too many errors.
 */
#include "platform/data/local_provider.h"

#include "platform/error.h"

#include <QMutexLocker>

namespace veltra::data {

namespace {

// Setters and lookups all go through this key, so " Orders " and "ORDERS" name the same entry.
QString keyOf(const QString& providerName) {
    return providerName.trimmed().toUpper();
}

// Two empty or Null values count as equal here, unlike in a filter; otherwise a row with a Null
// column could not be found again by its original values. Values that cannot be compared count as
// different.
bool sameValue(const Variant& a, const Variant& b) {
    if (a.isEmptyOrNull() || b.isEmptyOrNull()) return a.isEmptyOrNull() && b.isEmptyOrNull();
    try {
        return a == b;
    } catch (const Error&) {
        return false;
    }
}

// The row of the table that the delta's original values name; -1 when none does.
int findRow(const Packet& table, const VariantArray& original, const QList<PacketField>& deltaFields,
            const QStringList& keys) {
    QList<QPair<int, int>> cols;  // table column, delta column
    // Without key fields, all columns the delta shares with the table must still hold their
    // original values, so a row changed in the meantime is not found. With keys only those columns
    // are compared, and changes to other columns go unnoticed.
    if (keys.isEmpty()) {
        for (int c = 0; c < deltaFields.size(); ++c) {
            const int t = table.fieldIndex(deltaFields[c].name);
            if (t >= 0) cols.push_back({t, c});
        }
    } else {
        for (const QString& k : keys) {
            int c = -1;
            for (int i = 0; i < deltaFields.size() && c < 0; ++i)
                if (deltaFields[i].name.compare(k, Qt::CaseInsensitive) == 0) c = i;
            const int t = table.fieldIndex(k);
            if (t >= 0 && c >= 0) cols.push_back({t, c});
        }
    }
    for (int r = 0; r < table.rows.size(); ++r) {
        bool all = true;
        for (const auto& [t, c] : cols)
            if (!sameValue(table.rows[r][t], original[c])) {
                all = false;
                break;
            }
        if (all) return r;
    }
    return -1;
}

}  // namespace

LocalProvider& LocalProvider::setTable(const QString& providerName, const Packet& table) {
    QMutexLocker lock(&mutex_);
    entries_[keyOf(providerName)].table = table;
    return *this;
}

LocalProvider& LocalProvider::setHandler(const QString& providerName, Handler handler) {
    QMutexLocker lock(&mutex_);
    entries_[keyOf(providerName)].handler = std::move(handler);
    return *this;
}

LocalProvider& LocalProvider::setKeyFields(const QString& providerName, const QString& keyFields) {
    QMutexLocker lock(&mutex_);
    QStringList keys;
    for (const QString& k : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) keys << k.trimmed();
    entries_[keyOf(providerName)].keyFields = keys;
    return *this;
}

LocalProvider& LocalProvider::setValidator(const QString& providerName, Validator validator) {
    QMutexLocker lock(&mutex_);
    entries_[keyOf(providerName)].validator = std::move(validator);
    return *this;
}

// An unknown name gives a default packet here, whereas getRecords and applyUpdates raise an error.
Packet LocalProvider::table(const QString& providerName) const {
    QMutexLocker lock(&mutex_);
    return entries_.value(keyOf(providerName)).table;
}

int LocalProvider::getRecordsCalls() const {
    QMutexLocker lock(&mutex_);
    return getCalls_;
}
int LocalProvider::applyCalls() const {
    QMutexLocker lock(&mutex_);
    return applyCalls_;
}
Packet LocalProvider::lastDelta() const {
    QMutexLocker lock(&mutex_);
    return lastDelta_;
}
QList<ParamValue> LocalProvider::lastParams() const {
    QMutexLocker lock(&mutex_);
    return lastParams_;
}
QString LocalProvider::lastCommandText() const {
    QMutexLocker lock(&mutex_);
    return lastCommand_;
}

Packet LocalProvider::getRecords(const QString& providerName, const QString& commandText,
                                 const QList<ParamValue>& params) {
    Handler handler;
    Packet table;
    {
        QMutexLocker lock(&mutex_);
        const auto it = entries_.constFind(keyOf(providerName));
        if (it == entries_.constEnd())
            throw Error(QStringLiteral("Provider '%1' not found").arg(providerName));
        // Counted and recorded only once the provider is found, and before the handler runs, so a
        // call whose handler throws is still recorded.
        ++getCalls_;
        lastCommand_ = commandText;
        lastParams_ = params;
        handler = it->handler;
        table = it->table;
    }
    // the handler runs unlocked: it may call back into this provider
    return handler ? handler(commandText, params) : table;
}

// The mutex is held throughout, the validator calls included, so other calls wait until the whole
// delta is done.
ApplyResult LocalProvider::applyUpdates(const QString& providerName, const Packet& delta, int maxErrors) {
    QMutexLocker lock(&mutex_);
    const auto it = entries_.find(keyOf(providerName));
    if (it == entries_.end()) throw Error(QStringLiteral("Provider '%1' not found").arg(providerName));
    ++applyCalls_;
    lastDelta_ = delta;
    Entry& entry = *it;
    // Copied before the field list may be filled in below, so that restoring it undoes that step
    // too.
    const Packet before = entry.table;
    Packet& table = entry.table;
    if (table.fields.isEmpty()) table.fields = delta.fields;
    ApplyResult result;
    auto fail = [&](int row, const QString& message) {
        result.failures.push_back({row, message});
        ++result.errorCount;
    };
    const QString notFound = QStringLiteral("Record not found or changed by another user");
    for (int i = 0; i < delta.rows.size(); ++i) {
        // A row without a status counts as inserted. Original rows do nothing by themselves; they
        // serve the modified row that follows them.
        const RowStatus st = delta.rowStatus.value(i, RowStatus::Inserted);
        if (st == RowStatus::Original || st == RowStatus::Unmodified) continue;
        if (entry.validator) {
            const QString why = entry.validator(delta, i);
            if (!why.isEmpty()) {
                fail(i, why);
                // A negative limit means no limit. With 0 the first failure ends the loop, with 2
                // the third does.
                if (maxErrors >= 0 && result.errorCount > maxErrors) break;
                continue;
            }
        }
        if (st == RowStatus::Inserted) {
            // Built in the table's column order: columns the delta lacks stay Null, and delta
            // columns unknown to the table are dropped.
            VariantArray row(table.fields.size(), Variant::null());
            for (int c = 0; c < delta.fields.size(); ++c) {
                const int t = table.fieldIndex(delta.fields[c].name);
                if (t >= 0) row[t] = delta.rows[i][c];
            }
            table.rows.push_back(row);
        } else if (st == RowStatus::Deleted) {
            // A deleted row carries its own original values. The search starts anew for each delta
            // row, so positions shifted by earlier removals do no harm.
            const int r = findRow(table, delta.rows[i], delta.fields, entry.keyFields);
            if (r < 0)
                fail(i, notFound);
            else
                table.rows.removeAt(r);
        } else if (st == RowStatus::Modified) {
            // The original must come directly before: with statuses Original, Modified, row 1 is
            // located by the values of row 0.
            if (i == 0 || delta.rowStatus.value(i - 1) != RowStatus::Original) {
                fail(i, QStringLiteral("A modified row without its original"));
                continue;
            }
            const int r = findRow(table, delta.rows[i - 1], delta.fields, entry.keyFields);
            if (r < 0) {
                fail(i, notFound);
            } else {
                for (int c = 0; c < delta.fields.size(); ++c) {
                    // Unassigned marks a column that was not changed and keeps the table's value;
                    // Null is a real new value and is written.
                    if (delta.rows[i][c].isUnassigned()) continue;
                    const int t = table.fieldIndex(delta.fields[c].name);
                    if (t >= 0) table.rows[r][t] = delta.rows[i][c];
                }
            }
        }
        if (maxErrors >= 0 && result.errorCount > maxErrors) break;
    }
    // Rows applied before the limit was passed are undone as well. The failures are still
    // returned, and the recorded delta and call count remain.
    if (maxErrors >= 0 && result.errorCount > maxErrors) table = before;  // over the limit nothing is applied
    return result;
}

}  // namespace veltra::data
