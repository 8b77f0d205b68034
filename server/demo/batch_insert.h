// Inserts many rows into one table fast: rows are gathered and sent in batches.
// SQLite gets multi-row INSERT statements with bound values, prepared once; PostgreSQL gets the
// rows in COPY's text form, one COPY FROM STDIN per few megabytes (a bound statement of thousands
// of values is parsed value by value there, and was most of a big database's load).
// Belongs to the thread of its connection; flush() before the transaction commits.
#pragma once

#include "platform/db/connection.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace veltra::demo {

class BatchInsert {
  public:
    BatchInsert(db::Connection& connection, QString table, QStringList columns, int rowsPerStatement = 200);
    ~BatchInsert() = default;

    // One row, its values in the order of the columns; sends a batch when one is full.
    void add(const QVariantList& row);
    void flush();
    qint64 count() const { return count_; }

  private:
    QString statement(int rows) const;
    void send(QSqlQuery& query, int rows);
    void sendCopy();

    db::Connection& connection_;
    QString table_;
    QStringList columns_;
    int rowsPerStatement_;
    bool copy_ = false;
    QVariantList pending_;           // SQLite: values of the pending rows, row after row
    std::optional<QSqlQuery> full_;  // the prepared statement of a full batch
    QByteArray copyText_;            // PostgreSQL: the pending rows in COPY's text form
    qint64 copyRows_ = 0;
    qint64 count_ = 0;
};

}  // namespace veltra::demo
