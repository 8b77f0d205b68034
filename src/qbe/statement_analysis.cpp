#include "qbe/statement_analysis.h"

#include <QRegularExpression>

namespace veltra::qbe {

namespace {

// The separators of the original scanner: NUL, LF, CR and blank.
bool isSeparator(QChar c) {
    return c == QChar(0) || c == '\n' || c == '\r' || c == ' ';
}

// Words that end a table reference in a FROM list, so they are never taken for an alias.
bool isJoinKeyword(const QString& word) {
    static const QStringList k = {"ON",    "JOIN",  "INNER", "LEFT",  "RIGHT", "FULL",    "CROSS", "OUTER",
                                  "WHERE", "GROUP", "ORDER", "UNION", "USING", "NATURAL", "HAVING"};
    return k.contains(word.toUpper());
}

QStringList wordsOf(const QString& text) {
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    return text.split(ws, Qt::SkipEmptyParts);
}

// The first word of `text` is skipped, as the original scanner skips the keyword.
int afterKeyword(const QString& text, int from, int end) {
    int i = from;
    while (i < end && !isSeparator(text[i])) ++i;
    return i;
}

}  // namespace

QString fromPart(const QString& commandText) {
    const int from = commandText.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive);
    if (from < 0) return {};
    QString part = commandText.mid(from);
    const int where = part.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (where >= 0) part.truncate(where);
    return part;
}

StatementAnalysis CalificarQry(const QString& commandText) {
    StatementAnalysis a;
    const QString fp = fromPart(commandText);
    const QString upper = fp.toUpper();
    a.biEmple = upper.contains(QLatin1String("BI_EMPLE"));
    a.nmContr = upper.contains(QLatin1String("NM_CONTR"));
    a.exJoin = fp.contains(',');

    // The last word before the first comma: the alias when the first table has one.
    int end = fp.indexOf(',');
    if (end < 0) end = fp.size();
    bool separated = false;
    for (int i = afterKeyword(fp, 0, end); i < end; ++i) {
        const QChar c = fp[i];
        if (isSeparator(c)) {
            if (!a.tabEmpr.isEmpty()) separated = true;
            continue;
        }
        if (separated) {
            a.exAlias = true;
            a.tabEmpr = c;
            separated = false;
        } else {
            a.tabEmpr += c;
        }
    }

    if (a.exJoin) {
        int selEnd = commandText.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive);
        if (selEnd < 0) selEnd = commandText.size();
        QString item;
        separated = false;
        auto add = [&a](const QString& it) {
            if (!it.toUpper().contains(QLatin1String("DISTINCT"))) a.campos << it;
        };
        for (int i = afterKeyword(commandText, 0, selEnd); i < selEnd; ++i) {
            const QChar c = commandText[i];
            if (c == ',') {
                add(item);
                item.clear();
                separated = false;
            } else if (isSeparator(c)) {
                if (!item.isEmpty()) separated = true;
            } else if (separated) {
                item = c;
                separated = false;
            } else {
                item += c;
            }
        }
        add(item);
    }
    return a;
}

StatementPieces splitStatement(const QString& commandText) {
    StatementPieces p;
    const int from = commandText.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive);
    if (from < 0) return p;
    QString select = commandText.left(from).trimmed();
    if (select.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) select = select.mid(6);
    p.selectList = select.trimmed();
    QString rest = commandText.mid(from + 4);
    const int where = rest.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (where >= 0) {
        p.where = rest.mid(where + 5).trimmed();
        rest.truncate(where);
    }
    p.fromList = rest.trimmed();
    return p;
}

QString qualifierOf(const QString& fromList, const QString& table) {
    const QRegularExpression re(
        QStringLiteral("(?<![A-Za-z0-9_])%1(?![A-Za-z0-9_])(?:\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*))?")
            .arg(QRegularExpression::escape(table)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(fromList);
    if (!m.hasMatch()) return {};
    const QString alias = m.captured(1);
    if (alias.isEmpty() || isJoinKeyword(alias)) return table.toUpper();
    return alias;
}

QString firstTableName(const QString& fromList) {
    const QStringList w = wordsOf(fromList.section(',', 0, 0));
    return w.isEmpty() ? QString() : w.first();
}

QString firstTableQualifier(const QString& fromList) {
    QStringList w = wordsOf(fromList.section(',', 0, 0));
    if (w.isEmpty()) return {};
    if (w.size() >= 2 && w[1].compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) w.removeAt(1);
    if (w.size() >= 2 && !isJoinKeyword(w[1])) return w[1];
    return w[0];
}

}  // namespace veltra::qbe
