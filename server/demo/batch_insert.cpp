#include "server/demo/batch_insert.h"

#include "platform/error.h"

#include <algorithm>

namespace veltra::demo {

namespace {

// An element of a PostgreSQL array literal.
QString arrayElement(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("NULL");
    QString text = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

BatchInsert::BatchInsert(db::Connection& connection, QString table, QStringList columns, int rowsPerStatement)
    : connection_(connection),
      table_(std::move(table)),
      columns_(std::move(columns)),
      rowsPerStatement_(rowsPerStatement) {
    if (connection_.engine() == db::Engine::PostgreSQL) rowsPerStatement_ = std::max(rowsPerStatement_, 5000);
    pending_.reserve(columns_.size() * rowsPerStatement_);
}

void BatchInsert::add(const QVariantList& row) {
    if (row.size() != columns_.size())
        throw Error(QStringLiteral("Fila de %1 con %2 valores; se esperaban %3")
                        .arg(table_)
                        .arg(row.size())
                        .arg(columns_.size()));
    pending_.append(row);
    if (pending_.size() == columns_.size() * rowsPerStatement_) {
        if (connection_.engine() == db::Engine::PostgreSQL) return sendArrays();
        if (!full_) full_ = connection_.prepare(statement(rowsPerStatement_));
        send(*full_, rowsPerStatement_);
    }
}

void BatchInsert::flush() {
    if (pending_.isEmpty()) return;
    if (connection_.engine() == db::Engine::PostgreSQL) return sendArrays();
    const int rows = int(pending_.size() / columns_.size());
    QSqlQuery rest = connection_.prepare(statement(rows));
    send(rest, rows);
}

QString BatchInsert::statement(int rows) const {
    QString one = QStringLiteral("(") +
                  QStringList(QList<QString>(columns_.size(), QStringLiteral("?"))).join(QLatin1Char(',')) +
                  QLatin1Char(')');
    QStringList all(QList<QString>(rows, one));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table_, columns_.join(QLatin1Char(',')), all.join(QLatin1Char(',')));
}

QStringList BatchInsert::columnTypes() {
    QStringList types;
    for (const QString& column : columns_) {
        QString type =
            connection_
                .scalar(
                    QStringLiteral(
                        "SELECT data_type FROM information_schema.columns WHERE table_schema = "
                        "current_schema() AND table_name = lower(:TABLA) AND column_name = lower(:COLUMNA)"),
                    {{QStringLiteral("TABLA"), data::FieldType::String, Variant(table_)},
                     {QStringLiteral("COLUMNA"), data::FieldType::String, Variant(column)}})
                .toString();
        if (type.isEmpty())
            throw Error(QStringLiteral("La tabla %1 no tiene la columna %2").arg(table_, column));
        // texts travel as text[]: a character[] cast would cut every element to one letter
        if (type.startsWith(QLatin1String("character")) || type == QLatin1String("text"))
            type = QStringLiteral("text");
        types << type + QStringLiteral("[]");
    }
    return types;
}

void BatchInsert::sendArrays() {
    if (arrayTypes_.isEmpty()) arrayTypes_ = columnTypes();
    const qsizetype width = columns_.size();
    const qsizetype rows = pending_.size() / width;
    QStringList casts;
    for (const QString& type : arrayTypes_) casts << QStringLiteral("?::") + type;
    QSqlQuery q =
        connection_.prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                                .arg(table_, columns_.join(QLatin1Char(',')), casts.join(QLatin1Char(','))));
    for (qsizetype c = 0; c < width; ++c) {
        QStringList elements;
        elements.reserve(rows);
        for (qsizetype r = 0; r < rows; ++r) elements << arrayElement(pending_.at(r * width + c));
        q.addBindValue(QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    db::Connection::exec(q, table_);
    count_ += rows;
    pending_.clear();
}

void BatchInsert::send(QSqlQuery& query, int rows) {
    for (int i = 0; i < pending_.size(); ++i) query.bindValue(i, pending_.at(i));
    db::Connection::exec(query, table_);
    count_ += rows;
    pending_.clear();
}

}  // namespace veltra::demo
