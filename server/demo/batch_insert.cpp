#include "server/demo/batch_insert.h"

#include "platform/error.h"

#include <libpq-fe.h>
#include <QSqlDriver>
#include <algorithm>

namespace veltra::demo {

namespace {

constexpr qsizetype kCopyBytes = 4 * 1024 * 1024;

// A value in COPY's text form: \N for null, backslash escapes for the separators.
void appendCopyValue(QByteArray& out, const QVariant& v) {
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
        case QMetaType::Int:
            out += QByteArray::number(v.toInt());
            return;
        case QMetaType::LongLong:
            out += QByteArray::number(v.toLongLong());
            return;
        case QMetaType::Double:
            out += QByteArray::number(v.toDouble(), 'g', 17);
            return;
        default:
            break;
    }
    const QByteArray text = v.toString().toUtf8();
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

PGconn* libpqOf(db::Connection& connection) {
    const QVariant h = connection.database().driver()->handle();
    // PGconn is a typedef of struct pg_conn; the type's name follows the struct
    if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn* const*>(h.constData());
    throw Error(QStringLiteral("El controlador de PostgreSQL no da acceso a su conexión"));
}

}  // namespace

BatchInsert::BatchInsert(db::Connection& connection, QString table, QStringList columns, int rowsPerStatement)
    : connection_(connection),
      table_(std::move(table)),
      columns_(std::move(columns)),
      rowsPerStatement_(rowsPerStatement),
      copy_(connection_.engine() == db::Engine::PostgreSQL) {
    if (copy_)
        copyText_.reserve(kCopyBytes + 4096);
    else
        pending_.reserve(columns_.size() * rowsPerStatement_);
}

void BatchInsert::add(const QVariantList& row) {
    if (row.size() != columns_.size())
        throw Error(QStringLiteral("Fila de %1 con %2 valores; se esperaban %3")
                        .arg(table_)
                        .arg(row.size())
                        .arg(columns_.size()));
    if (copy_) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0) copyText_ += '\t';
            appendCopyValue(copyText_, row.at(i));
        }
        copyText_ += '\n';
        ++copyRows_;
        if (copyText_.size() >= kCopyBytes) sendCopy();
        return;
    }
    pending_.append(row);
    if (pending_.size() == columns_.size() * rowsPerStatement_) {
        if (!full_) full_ = connection_.prepare(statement(rowsPerStatement_));
        send(*full_, rowsPerStatement_);
    }
}

void BatchInsert::flush() {
    if (copy_) {
        if (copyRows_ > 0) sendCopy();
        return;
    }
    if (pending_.isEmpty()) return;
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

void BatchInsert::sendCopy() {
    PGconn* pg = libpqOf(connection_);
    const auto failure = [&](const QString& what) {
        return Error(QStringLiteral("No se pudieron cargar las filas de %1 (%2): %3")
                         .arg(table_, what, QString::fromUtf8(PQerrorMessage(pg)).trimmed()));
    };
    // the table and column names are the generator's own
    const QByteArray sql =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table_, columns_.join(QLatin1Char(','))).toUtf8();
    PGresult* started = PQexec(pg, sql.constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying) throw failure(QStringLiteral("COPY"));
    const bool sent = PQputCopyData(pg, copyText_.constData(), int(copyText_.size())) == 1;
    const bool ended = PQputCopyEnd(pg, sent ? nullptr : "envío incompleto") == 1;
    bool ok = sent && ended;
    QString message;
    while (PGresult* r = PQgetResult(pg)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            ok = false;
            message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
        PQclear(r);
    }
    if (!ok)
        throw Error(
            QStringLiteral("No se pudieron cargar las filas de %1: %2")
                .arg(table_, message.isEmpty() ? QString::fromUtf8(PQerrorMessage(pg)).trimmed() : message));
    count_ += copyRows_;
    copyRows_ = 0;
    copyText_.resize(0);
}

void BatchInsert::send(QSqlQuery& query, int rows) {
    for (int i = 0; i < pending_.size(); ++i) query.bindValue(i, pending_.at(i));
    db::Connection::exec(query, table_);
    count_ += rows;
    pending_.clear();
}

}  // namespace veltra::demo
