#include "platform/text.h"

#include "platform/fmt.h"

namespace veltra::text {

namespace {

bool isBlank(QChar c) {
    return c.unicode() <= ' ';
}

}  // namespace

QString trim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return b == 0 && e == s.size() ? s : s.mid(b, e - b);
}

QString trimLeft(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && isBlank(s[b])) ++b;
    return b == 0 ? s : s.mid(b);
}

QString trimRight(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && isBlank(s[e - 1])) --e;
    return e == s.size() ? s : s.left(e);
}

QString upper(const QString& s) {
    return s.toUpper();
}

QString lower(const QString& s) {
    return s.toLower();
}

QString asciiUpper(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
    return r;
}

QString asciiLower(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
    return r;
}

bool sameText(const QString& a, const QString& b) {
    return a.size() == b.size() && asciiUpper(a) == asciiUpper(b);
}

bool ansiSameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int pos(const QString& sub, const QString& s) {
    return posEx(sub, s, 1);
}

int posEx(const QString& sub, const QString& s, int offset) {
    if (sub.isEmpty() || offset < 1 || offset > s.size()) return 0;
    return int(s.indexOf(sub, offset - 1, Qt::CaseSensitive)) + 1;
}

QString copy(const QString& s, int index, int count) {
    const qsizetype length = s.size();
    qsizetype start = index < 1 ? 0 : qMin<qsizetype>(index - 1, length);
    qsizetype n = count < 0 ? 0 : qMin<qsizetype>(count, length - start);
    return s.mid(start, n);
}

QString stringReplace(const QString& s, const QString& from, const QString& to, int flags) {
    if (from.isEmpty()) return s;
    const Qt::CaseSensitivity cs = (flags & IgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags & ReplaceAll) return QString(s).replace(from, to, cs);
    const qsizetype at = s.indexOf(from, 0, cs);
    if (at < 0) return s;
    return s.left(at) + to + s.mid(at + from.size());
}

QString quotedStr(const QString& s) {
    return '\'' + QString(s).replace('\'', QStringLiteral("''")) + '\'';
}

QString dequotedStr(const QString& s, QChar quote) {
    if (s.isEmpty() || s[0] != quote) return s;
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out += quote;
                ++i;
                continue;
            }
            break;
        }
        out += s[i];
    }
    return out;
}

QString padLeft(const QString& s, int length, QChar ch) {
    return s.rightJustified(length, ch, false);
}

QString padRight(const QString& s, int length, QChar ch) {
    return s.leftJustified(length, ch, false);
}

QString stringOfChar(QChar ch, int n) {
    return n > 0 ? QString(n, ch) : QString();
}

QStringList splitString(const QString& s, const QString& delimiters) {
    QStringList parts;
    if (s.isEmpty()) return parts;
    QString cur;
    for (QChar c : s) {
        if (delimiters.contains(c)) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

bool isNumeric(const QString& s) {
    qint64 i = 0;
    double d = 0;
    return fmt::tryStrToInt64(s, i) || fmt::tryStrToFloat(s, d);
}

}  // namespace veltra::text
