#include "platform/db/sql_values.h"

#include <QRegularExpression>

namespace veltra::db {

using data::FieldType;

QString dateTimeText(dt::TDateTime v) {
    const dt::DateParts d = dt::decodeDate(v);
    dt::TimeParts t = dt::decodeTime(v);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

namespace {

// The stored form, read without a regular expression: most date columns hold exactly this.
bool parseCanonical(const QString& t, dt::TDateTime& out) {
    const qsizetype n = t.size();
    if (n != 10 && n != 19) return false;
    auto digits = [&](qsizetype from, qsizetype count, int& v) {
        v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!digits(0, 4, y) || t[4] != QLatin1Char('-') || !digits(5, 2, mo) || t[7] != QLatin1Char('-') ||
        !digits(8, 2, d))
        return false;
    if (n == 19 &&
        ((t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T')) || !digits(11, 2, h) ||
         t[13] != QLatin1Char(':') || !digits(14, 2, mi) || t[16] != QLatin1Char(':') || !digits(17, 2, sec)))
        return false;
    dt::TDateTime date = 0, time = 0;
    if (!dt::tryEncodeDate(y, mo, d, date) || !dt::tryEncodeTime(h, mi, sec, 0, time)) return false;
    out = date < 0 ? date - time : date + time;
    return true;
}

}  // namespace

bool parseDateTimeText(const QString& text, dt::TDateTime& out) {
    if (parseCanonical(text, out)) return true;
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:(?:^|[ T])\s*(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,6}))?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0)) return false;
    dt::TDateTime date = 0, time = 0;
    if (m.capturedLength(1) &&
        !dt::tryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date))
        return false;
    if (m.capturedLength(4)) {
        const int ms =
            m.capturedLength(7) ? int(m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt()) : 0;
        if (!dt::tryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms, time))
            return false;
    }
    out = date < 0 ? date - time : date + time;
    return true;
}

FieldType sqliteFieldType(const QString& declaredType, int& size) {
    size = 0;
    const QString t = declaredType.trimmed().toUpper();
    static const QRegularExpression sizeRe(QStringLiteral(R"(\(\s*(\d+))"));
    const auto m = sizeRe.match(t);
    const int declaredSize = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (t.contains(QLatin1String("INT"))) {
        if (t.startsWith(QLatin1String("SMALLINT")) || t.startsWith(QLatin1String("TINYINT")))
            return FieldType::SmallInt;
        if (t.startsWith(QLatin1String("BIGINT")) || t.startsWith(QLatin1String("INT8")))
            return FieldType::LargeInt;
        return FieldType::Integer;
    }
    if (t.startsWith(QLatin1String("TIMESTAMP")) || t.startsWith(QLatin1String("DATETIME")))
        return FieldType::DateTime;
    if (t.startsWith(QLatin1String("DATE"))) return FieldType::Date;
    if (t.startsWith(QLatin1String("TIME"))) return FieldType::Time;
    if (t.startsWith(QLatin1String("BOOL"))) return FieldType::Boolean;
    if (t.contains(QLatin1String("BLOB")) || t.startsWith(QLatin1String("BYTEA"))) return FieldType::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")) || t.startsWith(QLatin1String("NUMERIC")) ||
        t.startsWith(QLatin1String("DECIMAL")))
        return FieldType::Float;
    if (t.startsWith(QLatin1String("CHAR")) || t.startsWith(QLatin1String("CHARACTER("))) {
        size = declaredSize;
        return FieldType::FixedChar;
    }
    if (t.contains(QLatin1String("CHAR"))) {
        size = declaredSize;
        return FieldType::String;
    }
    return FieldType::Memo;  // TEXT, CLOB
}

FieldType postgresFieldType(int oid) {
    switch (oid) {
        case 16:
            return FieldType::Boolean;
        case 17:
            return FieldType::Blob;
        case 20:
            return FieldType::LargeInt;
        case 21:
            return FieldType::SmallInt;
        case 23:
        case 26:
            return FieldType::Integer;
        case 25:
            return FieldType::Memo;
        case 18:
        case 1042:
            return FieldType::FixedChar;
        case 700:
        case 701:
        case 1700:
            return FieldType::Float;
        case 1082:
            return FieldType::Date;
        case 1083:
            return FieldType::Time;
        case 1114:
        case 1184:
            return FieldType::DateTime;
        default:
            return FieldType::String;
    }
}

}  // namespace veltra::db
