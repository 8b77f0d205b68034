#include "qbe/hyperlink_condition.h"

#include <QRegularExpression>

namespace veltra::qbe {

std::optional<HyperlinkCondition> parseHyperlinkCondition(const QString& text,
                                                          const QStringList& fieldNames) {
    static const QRegularExpression term(
        QStringLiteral("\\s*AND\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(<>|<=|>=|=|<|>|LIKE(?=[\\s'\\-+0-9]))\\s*"
                       "(?:([-+]?[0-9]+(?:\\.[0-9]+)?)(?![A-Za-z0-9_.])|'((?:[^']|'')*)')"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tail(QStringLiteral("\\s*"));

    HyperlinkCondition out;
    int pos = 0;
    int n = 0;
    while (pos < text.size()) {
        if (tail.match(text, pos, QRegularExpression::NormalMatch,
                       QRegularExpression::AnchorAtOffsetMatchOption)
                .capturedEnd() == text.size())
            break;
        const QRegularExpressionMatch m = term.match(text, pos, QRegularExpression::NormalMatch,
                                                     QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) return std::nullopt;
        const int field =
            fieldNames.indexOf(QRegularExpression('^' + QRegularExpression::escape(m.captured(1)) + '$',
                                                  QRegularExpression::CaseInsensitiveOption));
        if (field < 0) return std::nullopt;

        ++n;
        data::ParamValue p;
        const QString number = m.captured(3);
        if (m.capturedStart(3) >= 0) {
            bool ok = false;
            const qint64 whole = number.toLongLong(&ok);
            if (ok && !number.contains('.')) {
                p.name = QStringLiteral("PIN_HPV%1").arg(n);
                p.dataType = whole >= INT32_MIN && whole <= INT32_MAX ? data::FieldType::Integer
                                                                      : data::FieldType::LargeInt;
                p.value = whole >= INT32_MIN && whole <= INT32_MAX ? Variant(int(whole)) : Variant(whole);
            } else {
                p.name = QStringLiteral("PFL_HPV%1").arg(n);
                p.dataType = data::FieldType::Float;
                p.value = Variant(number.toDouble());
            }
        } else {
            p.name = QStringLiteral("PST_HPV%1").arg(n);
            p.dataType = data::FieldType::String;
            p.value = Variant(m.captured(4).replace(QLatin1String("''"), QLatin1String("'")));
        }
        out.clause += " AND " + fieldNames[field] + " " + m.captured(2).toUpper() + " :" + p.name;
        out.params << p;
        pos = m.capturedEnd();
    }
    if (out.params.isEmpty()) return std::nullopt;
    return out;
}

namespace {

// A column as the statement's select list qualifies it ("A.COD_EMPR"), so a condition on it is
// not ambiguous in a join of several tables that all have it; the bare name otherwise.
QString reference(const QString& statement, const QString& column) {
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch f = from.match(statement);
    const QString selectList = f.hasMatch() ? statement.left(f.capturedStart()) : statement;
    const QRegularExpression qualified(
        QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*%1\\b").arg(QRegularExpression::escape(column)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = qualified.match(selectList);
    return m.hasMatch() ? m.captured(1) + QLatin1Char('.') + column : column;
}

}  // namespace

HyperlinkSelection hyperlinkSelection(const QString& baseStatement, int tag, int company,
                                      const QString& condition, const QStringList& fieldNames) {
    HyperlinkSelection out;
    const QString base = baseStatement.trimmed();
    out.statement = base + (tag != 0 ? " AND " : " WHERE ") + reference(base, QStringLiteral("COD_EMPR")) +
                    " = " + QString::number(company);
    if (const auto h = parseHyperlinkCondition(condition, fieldNames)) {
        static const QRegularExpression term(QStringLiteral(" AND ([A-Za-z_][A-Za-z0-9_]*) "));
        QString clause = h->clause;
        for (auto it = term.globalMatch(h->clause); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            clause.replace(" AND " + m.captured(1) + " ", " AND " + reference(base, m.captured(1)) + " ");
        }
        out.statement += clause;
        out.params = h->params;
        out.applied = true;
    }
    return out;
}

}  // namespace veltra::qbe
