#include "server/demo/batch_insert.h"

#include "platform/error.h"

namespace veltra::demo {

BatchInsert::BatchInsert(schema::Connection& connection, QString table, QStringList columns, int rowsPerStatement)
    : connection_(connection), table_(std::move(table)), columns_(std::move(columns)), rowsPerStatement_(rowsPerStatement) {
    pending_.reserve(columns_.size() * rowsPerStatement_);
}

void BatchInsert::add(const QVariantList& row) {
    if (row.size() != columns_.size())
        throw Error(QStringLiteral("Fila de %1 con %2 valores; se esperaban %3").arg(table_).arg(row.size()).arg(columns_.size()));
    pending_.append(row);
    if (pending_.size() == columns_.size() * rowsPerStatement_) {
        if (!full_) full_ = connection_.prepare(statement(rowsPerStatement_));
        send(*full_, rowsPerStatement_);
    }
}

void BatchInsert::flush() {
    if (pending_.isEmpty()) return;
    const int rows = int(pending_.size() / columns_.size());
    QSqlQuery rest = connection_.prepare(statement(rows));
    send(rest, rows);
}

QString BatchInsert::statement(int rows) const {
    QString one = QStringLiteral("(") + QStringList(QList<QString>(columns_.size(), QStringLiteral("?"))).join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList all(QList<QString>(rows, one));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table_, columns_.join(QLatin1Char(',')), all.join(QLatin1Char(',')));
}

void BatchInsert::send(QSqlQuery& query, int rows) {
    for (int i = 0; i < pending_.size(); ++i) query.bindValue(i, pending_.at(i));
    schema::Connection::exec(query, table_);
    count_ += rows;
    pending_.clear();
}

}  // namespace veltra::demo
