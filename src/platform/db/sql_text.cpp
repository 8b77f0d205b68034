#include "platform/db/sql_text.h"

namespace veltra::db {

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool isTagStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

// Whether a character carries on a run of name characters and "$" that began with a letter (so a
// "$" there continues a name: PostgreSQL lets names hold "$"); after a number, a parameter or
// anything else a "$" opens a quote. The scanners keep it as they go, one character at a time.
bool nameGoesOn(bool inName, bool inRun, QChar c) {
    if (!isNameChar(c) && c != QLatin1Char('$')) return false;
    return inRun ? inName : isTagStart(c);
}

// PostgreSQL's dollar quote opening at i ("$$" or "$tag$"); empty when none opens there.
QStringView dollarTag(const QString& s, qsizetype i, bool afterName) {
    if (s[i] != QLatin1Char('$') || afterName) return {};
    qsizetype j = i + 1;
    if (j < s.size() && isTagStart(s[j]))
        while (j < s.size() && isNameChar(s[j])) ++j;
    if (j >= s.size() || s[j] != QLatin1Char('$')) return {};
    return QStringView(s).mid(i, j - i + 1);
}

// Index just past a quoted run or comment starting at i, or i when none starts there.
// PostgreSQL's escape strings (E'..\'..') and dollar quotes count as quoted runs: read as plain
// text they would let a second statement pass for the inside of a quote.
qsizetype skipQuotedOrComment(const QString& s, qsizetype i, bool afterName) {
    const qsizetype n = s.size();
    const QChar c = s[i];
    if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n && s[i + 1] == QLatin1Char('\'') &&
        (i == 0 || !isNameChar(s[i - 1]))) {
        qsizetype j = i + 2;
        while (j < n) {
            if (s[j] == QLatin1Char('\\')) {
                j += 2;
                continue;
            }
            if (s[j] == QLatin1Char('\'')) {
                if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (const QStringView tag = dollarTag(s, i, afterName); !tag.isEmpty()) {
        const qsizetype e = QStringView(s).indexOf(tag, i + tag.size());
        return e < 0 ? n : e + tag.size();
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) {  // doubled quote inside
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        const qsizetype e = s.indexOf(QLatin1Char('\n'), i);
        return e < 0 ? n : e + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
        return e < 0 ? n : e + 2;
    }
    return i;
}

}  // namespace

namespace {

PositionalSql positional(const QString& sql, bool numbered) {
    PositionalSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    bool inRun = false, inName = false;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(sql, i, inName);
        if (skipped != i) {
            out.sql += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            inRun = inName = false;
            continue;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && (sql[i + 1] == QLatin1Char(':') || sql[i + 1] == QLatin1Char('='))) {
                out.sql += QStringView(sql).mid(i, 2);  // a cast or an assignment, not a parameter
                i += 2;
                inRun = inName = false;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            if (j > i + 1) {
                out.names << sql.mid(i + 1, j - i - 1);
                out.sql += numbered ? QStringLiteral("$%1").arg(out.names.size()) : QStringLiteral("?");
                i = j;
                // what follows a marker reads as it does after "$1" (or "?"): not as part of a name
                inRun = numbered;
                inName = false;
                continue;
            }
        }
        inName = nameGoesOn(inName, inRun, c);
        inRun = isNameChar(c) || c == QLatin1Char('$');
        out.sql += c;
        ++i;
    }
    return out;
}

}  // namespace

PositionalSql toPositional(const QString& sql) {
    return positional(sql, false);
}

PositionalSql toNumbered(const QString& sql) {
    return positional(sql, true);
}

bool hasSeveralStatements(const QString& sql) {
    const qsizetype n = sql.size();
    bool ended = false;
    bool inRun = false, inName = false;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(sql, i, inName);
        const bool comment = skipped != i && (sql[i] == QLatin1Char('-') || sql[i] == QLatin1Char('/'));
        if (skipped != i) {
            if (ended && !comment) return true;
            i = skipped;
            inRun = inName = false;
            continue;
        }
        const QChar c = sql[i];
        inName = nameGoesOn(inName, inRun, c);
        inRun = isNameChar(c) || c == QLatin1Char('$');
        if (c == QLatin1Char(';'))
            ended = true;
        else if (!c.isSpace() && ended)
            return true;
        ++i;
    }
    return false;
}

}  // namespace veltra::db
