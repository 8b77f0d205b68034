#include "qbe/criteria_tokens.h"

#include "platform/datetime.h"
#include "platform/fmt.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace veltra::qbe::criteria {

namespace {

bool isWordStart(QChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isWordChar(QChar c) {
    return isWordStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(QChar c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// The tokens of a criterion. Quotes must close; comments, statement separators and every other
// character outside a quoted value end the criterion's chances.
QList<Token> tokenize(const QString& s) {
    QList<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == '\'') {
            QString value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == '\'') {
                    if (i + 1 < n && s[i + 1] == '\'') {
                        value += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            if (!closed) throw Refused{};
            out << Token{Tok::Text, value};
            continue;
        }
        const bool negative = c == '-' && i + 1 < n && isDigit(s[i + 1]);
        if (isDigit(c) || negative) {
            // numbers and unquoted dates: 12, -3.5, 31/12/2020, 2020-12-31, 2020/dic/31
            int j = i + 1;
            while (j < n) {
                const QChar d = s[j];
                if (isWordChar(d) || d == '.' || d == '/' || d == ':') {
                    ++j;
                } else if (d == '-' && j + 1 < n && isWordChar(s[j + 1])) {
                    ++j;
                } else {
                    break;
                }
            }
            out << Token{Tok::Literal, s.mid(i, j - i)};
            i = j;
            continue;
        }
        if (isWordStart(c)) {
            int j = i + 1;
            while (j < n && isWordChar(s[j])) ++j;
            // one qualifier: A.COD_EMPL
            if (j + 1 < n && s[j] == '.' && isWordStart(s[j + 1])) {
                j += 2;
                while (j < n && isWordChar(s[j])) ++j;
            }
            out << Token{Tok::Word, s.mid(i, j - i)};
            i = j;
            continue;
        }
        // arithmetic, for EXPR; "--" and "/*" open comments and are refused
        if (c == '+' || c == '*' || (c == '/' && !(i + 1 < n && s[i + 1] == '*')) ||
            (c == '-' && !(i + 1 < n && s[i + 1] == '-'))) {
            out << Token{Tok::Arith, QString(c)};
            ++i;
            continue;
        }
        if (c == '(' || c == ')' || c == ',') {
            out << Token{c == '(' ? Tok::Open : c == ')' ? Tok::Close : Tok::Comma, QString(c)};
            ++i;
            continue;
        }
        if (c == '=' || c == '<' || c == '>' || c == '!') {
            QString op(c);
            if (i + 1 < n) {
                const QChar d = s[i + 1];
                if ((c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') || (c == '!' && d == '='))
                    op += d;
            }
            if (op == QLatin1String("!")) throw Refused{};
            i += int(op.size());
            out << Token{Tok::Op, op == QLatin1String("!=") ? QStringLiteral("<>") : op};
            continue;
        }
        throw Refused{};
    }
    out << Token{Tok::End, QString()};
    return out;
}

bool parseNumber(const QString& text, Variant& out) {
    static const QRegularExpression shape(QStringLiteral("^-?[0-9]+(?:[.,][0-9]+)?$"));
    if (!shape.match(text).hasMatch()) return false;
    QString t = text;
    const QChar decimal = fmt::settings().decimalSeparator;
    if (t.contains(',')) {
        if (decimal != ',') return false;
        t.replace(',', '.');
    }
    bool ok = false;
    if (!t.contains('.')) {
        const qlonglong n = t.toLongLong(&ok);
        if (ok) {
            out = Variant(std::int64_t(n));
            return true;
        }
    }
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok) return false;
    out = Variant(d);
    return true;
}

// A date as the session writes it, as the dialog's chosen format writes it, or in ISO form.
bool parseDate(const QString& text, Variant& out, const QString& dialogFormat) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    dt::TDateTime d = 0;
    if (fmt::tryStrToDateTime(t, d) || fmt::tryStrToDate(t, d)) {
        out = Variant::date(d);
        return true;
    }
    if (!dialogFormat.trimmed().isEmpty()) {
        fmt::FormatSettings s = fmt::settings();
        s.shortDateFormat = dialogFormat.trimmed();
        for (const QChar c : dialogFormat)
            if (!c.isLetter()) {
                s.dateSeparator = c;
                break;
            }
        if (fmt::tryStrToDate(t, d, s)) {
            out = Variant::date(d);
            return true;
        }
    }
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime q = QDateTime::fromString(t, QLatin1String(f));
        if (q.isValid()) {
            out = Variant::date(dt::fromQDateTime(q));
            return true;
        }
    }
    return false;
}

}  // namespace veltra::qbe::criteria
