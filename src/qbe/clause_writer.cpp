#include "qbe/clause_writer.h"

#include "platform/fmt.h"
#include "qbe/filter_condition.h"

#include <QRegularExpression>

namespace veltra::qbe {

QString columnPrefix(const QString& tabla) {
    const QString t = tabla.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) return {};
    if (tabla.contains('.')) return tabla;
    return tabla + '.';
}

bool holdsDateMask(const QString& text, QChar dateSeparator) {
    const QString u = text.toUpper();
    for (int i = 0; i < u.size(); ++i) {
        if (u[i] != dateSeparator) continue;
        auto isMask = [&](int j) {
            return j >= 0 && j < u.size() && (u[j] == 'Y' || u[j] == 'M' || u[j] == 'D');
        };
        if (isMask(i - 1) || isMask(i + 1)) return true;
    }
    return false;
}

bool holdsStatementWord(const QString& text) {
    static const char* const words[] = {"SELECT", "INSERT", "DELETE", "UPDATE", "CREATE",
                                        "ALTER",  "MODIFY", "DROP",   "ORDER",  "GRANT"};
    const QString u = text.toUpper();
    for (const char* w : words)
        if (u.contains(QLatin1String(w))) return true;
    return false;
}

QString criterionCondition(const CriteriaRow& row, const QString& prefix, const QString& placeholder) {
    const QString& e = row.expresion;
    const QString t = row.tipo.trimmed().toUpper();
    if (holdsStatementWord(e)) return {};
    // A cell of blanks is as empty as an empty one (it would write "(COL )").
    if (e.trimmed().isEmpty() || e.compare(placeholder, Qt::CaseInsensitive) == 0) return {};
    if (t == QLatin1String("D") && holdsDateMask(e, fmt::settings().dateSeparator)) return {};
    if (t == QLatin1String("S") && e.contains(QLatin1String("''")) &&
        !e.toUpper().contains(QLatin1String("EXPR")))
        return {};

    const QString k = row.campo.contains('.') ? row.campo : prefix + row.campo;
    const QString trimmed = e.trimmed();

    static const QRegularExpression exprCall(
        QStringLiteral("\\bexpr\\b\\s*\\(.*\\)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression exprWord(QStringLiteral("\\bexpr\\b\\s*"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (exprCall.match(trimmed).hasMatch()) return QString(trimmed).remove(exprWord);

    if (t == QLatin1String("S") || t == QLatin1String("M")) {
        if (e.contains(QLatin1String("NULL")))
            return t == QLatin1String("M") ? "(" + k + " " + e + ")" : "(UPPER(" + k + ") " + e + ")";
        if (t == QLatin1String("M")) {
            if (trimmed.toUpper().startsWith(QLatin1String("IN "))) return {};
            return "(" + k + " like " + quotedSql(e) + ")";
        }
        // "in" counts as the operator only as a word of its own: names such as INES are texts.
        static const QRegularExpression operatorLed(
            QStringLiteral("^\\s*(?:in(?=[\\s(])|=|<>)+\\s*.*$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        if (operatorLed.match(trimmed).hasMatch()) return "(" + k + " " + e + ")";
        double number = 0;
        if (fmt::tryStrToFloat(e, number)) return "(" + k + " = " + quotedSql(e) + ")";
        return "(UPPER(" + k + ") like UPPER(" + quotedSql(e) + "))";
    }

    if (trimmed[0] >= '0' && trimmed[0] <= '9')
        return t == QLatin1String("D") ? "(" + k + " = " + quotedSql(trimmed) + ")"
                                       : "(" + k + "=" + trimmed + ")";
    return "(" + k + " " + trimmed + ")";
}

QString orderByClause(const QStringList& sortEntries, const QString& prefix) {
    QStringList items;
    for (const QString& entry : sortEntries) {
        QString column;
        QString direction;
        if (entry.contains(QLatin1String("- ASC"))) {
            column = entry.left(entry.size() - 6);
            direction = QStringLiteral(" ASC");
        } else if (entry.contains(QLatin1String("- DESC"))) {
            column = entry.left(entry.size() - 7);
            direction = QStringLiteral(" DESC");
        } else {
            continue;
        }
        items << (column.contains('.') ? column : prefix + column) + direction;
    }
    if (items.isEmpty()) return {};
    return QStringLiteral(" order by ") + items.join(',');
}

QString writeClause(const QList<CriteriaRow>& rows, int cantCampos, const QStringList& sortEntries,
                    const ClauseOptions& options) {
    const QString prefix = columnPrefix(options.tabla);
    QString sql;
    bool written = false;
    const int n = std::min<int>(cantCampos, rows.size());
    for (int r = 0; r < n; ++r) {
        const QString condition = criterionCondition(rows[r], prefix, options.placeholder);
        if (condition.isEmpty()) continue;
        // The connector goes in with its condition, so a dropped row never leaves it dangling.
        if (options.clauswhere == 1 && !written)
            sql += QStringLiteral(" where ") + " " + condition;
        else
            sql += QStringLiteral(" and ") + condition;
        written = true;
    }
    return sql + orderByClause(sortEntries, prefix);
}

}  // namespace veltra::qbe
