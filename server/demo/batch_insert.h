// Inserts many rows into one table fast: rows are gathered and sent in batches with bound values.
// SQLite gets multi-row INSERT statements prepared once; PostgreSQL gets one array value per
// column unnested by the server (parsing thousands of single values per statement is what makes
// it slow there).
// Belongs to the thread of its connection; flush() before the transaction commits.
#pragma once

#include "platform/db/connection.h"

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
    void sendArrays();
    QStringList columnTypes();  // PostgreSQL: each column's array type

    db::Connection& connection_;
    QString table_;
    QStringList columns_;
    int rowsPerStatement_;
    QVariantList pending_;           // values of the pending rows, row after row
    std::optional<QSqlQuery> full_;  // the prepared statement of a full batch
    QStringList arrayTypes_;
    qint64 count_ = 0;
};

}  // namespace veltra::demo
