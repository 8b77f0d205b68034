#include "library/query_helpers.h"

#include <QRegularExpression>

namespace veltra::library::query {

namespace {

// A trailing line break of a stored statement (CRLF, LF or CR).
int withoutLineBreak(const QString& s) {
    int end = s.size();
    if (end > 0 && s.at(end - 1) == QLatin1Char('\n')) --end;
    if (end > 0 && s.at(end - 1) == QLatin1Char('\r')) --end;
    return end;
}

}  // namespace

std::optional<QStringList> orderColumns(const QString& orderList) {
    static const QRegularExpression item(QStringLiteral("^\\s*(?:[\\p{L}_][\\p{L}\\p{N}_$#]*\\.)?([\\p{L}_]["
                                                        "\\p{L}\\p{N}_$#]*)(?:\\s+(?:ASC|DESC))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList columns;
    if (orderList.trimmed().isEmpty()) return columns;
    for (const QString& part : orderList.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch()) return std::nullopt;
        columns << m.captured(1);
    }
    return columns;
}

QString missingColumn(const QStringList& wanted, const QStringList& columns) {
    for (const QString& w : wanted)
        if (!columns.contains(w, Qt::CaseInsensitive)) return w;
    return QString();
}

QStringList withOrder(const QString& statement, const QString& orderList) {
    const int order = statement.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    QString head = order >= 0 ? statement.left(order) : statement;
    head.truncate(withoutLineBreak(head));
    QStringList lines{head};
    if (!orderList.trimmed().isEmpty()) lines << QStringLiteral(" ORDER BY ") + orderList;
    return lines;
}

QString whereClause(const QString& statement) {
    const int where = statement.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (where < 0) return QString();
    int end = statement.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    if (end < 0) end = statement.indexOf(QLatin1String("GROUP BY"), 0, Qt::CaseInsensitive);
    // the clause stops short of the character before the next clause; at the end of the text,
    // short of the line break that ends a stored statement
    end = end >= 0 ? end - 1 : withoutLineBreak(statement);
    return end > where ? statement.mid(where, end - where) : QString();
}

QString orderRefusedText(const QString& orderList, const QString& queryName) {
    return QStringLiteral("La lista de orden \"%1\" no es una lista de columnas de la consulta %2")
        .arg(orderList.trimmed(), queryName);
}

}  // namespace veltra::library::query
